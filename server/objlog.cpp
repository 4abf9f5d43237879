/*
 * objlog: prefixed log lines of cities and units.
 */
#include "objlog.h"

#include <cstdarg>

#include "city.h"
#include "game.h"
#include "player.h"
#include "support.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* Writes a finished line.  The line of a flagged object comes at the
 * normal level even when the log threshold is below it: the threshold is
 * lifted for that one line, since following the object is the point of
 * the flag. */
void emit_line(int level, const char *line)
{
  // The saved threshold, not the global, decides the restore below: by then the level in force may
  // be the lifted one, and the caller's own threshold has to come back.
  const int threshold = qv_log_level;

  if (level > threshold) {
    log_set_level(level);
  }
  // The finished line is passed as an argument, never as the format, so a percent sign in a city
  // or player name is printed as it stands.
  real_freelog(level, "%s", line);
  if (level > threshold) {
    log_set_level(threshold);
  }
}

} // namespace

void finish_line(int level, const char *prefix, const char *msg, va_list ap)
{
  char buffer[AI_LOG_BUFFER];
  char message[AI_LOG_BUFFER];

  // The prefix goes in first, so a long line loses the end of its message. A prefix of 60
  // characters leaves room for 439 of the message, plus the terminating zero.
  mystrlcpy(buffer, prefix, sizeof(buffer));
  // This uses up ap. The caller keeps ownership of it and pairs its own va_start and va_end around
  // the call.
  my_vsnprintf(message, sizeof(message), msg, ap);
  mystrlcat(buffer, message, sizeof(buffer));
  emit_line(level, buffer);
}

int ai_log_effective_level(int level, bool debug_flag)
{
  // Levels beyond LOG_DEBUG count as LOG_DEBUG, so that the dispatch macro, which compares for
  // equality, still applies the file's debug filter to them.
  if (level > LOG_DEBUG) {
    level = LOG_DEBUG;
  }
  if (debug_flag) {
    return LOG_NORMAL;
  }
  return level > qv_log_level ? -1 : level;
}

void real_city_log(int level, const struct city *pcity, const char *msg, ...)
{
  char prefix[AI_LOG_BUFFER];

  my_snprintf(prefix, sizeof(prefix), "%s's %s(%d,%d) [s%d d%d u%d g%d] ",
              get_player(pcity->owner)->name, pcity->name, pcity->x, pcity->y,
              pcity->size, pcity->ai.danger, pcity->ai.urgency,
              pcity->ai.grave_danger);

  va_list ap;

  va_start(ap, msg);
  finish_line(level, prefix, msg, ap);
  va_end(ap);
}

void real_unit_log(int level, const struct unit *punit, const char *msg, ...)
{
  char prefix[AI_LOG_BUFFER];
  int gx = punit->goto_dest.x, gy = punit->goto_dest.y;

  // Half a destination would look like a real position in the log, so one missing coordinate makes
  // both -1.
  if (gx == -1 || gy == -1) {
    gx = -1;
    gy = -1;
  }
  my_snprintf(prefix, sizeof(prefix), "%s's %s[%d] (%d,%d)->(%d,%d){%d,%d} ",
              unit_owner(punit)->name, unit_type(punit)->name, punit->id,
              punit->x, punit->y, gx, gy, punit->ai.bodyguard,
              punit->ai.ferryboat);

  va_list ap;

  va_start(ap, msg);
  finish_line(level, prefix, msg, ap);
  va_end(ap);
}

void real_bodyguard_log(int level, const struct unit *punit, const char *msg)
{
  char buffer[AI_LOG_BUFFER];
  const char *name = "none";
  int id = -1, x = -1, y = -1;
  // The charge is a bare id that may belong to a unit or a city. Units are looked up first; when
  // neither lookup finds it, the line shows {none:-1@-1,-1}.
  const struct unit *charge_unit = find_unit_by_id(punit->ai.charge);
  const struct city *charge_city = nullptr;

  if (charge_unit) {
    name = unit_type(charge_unit)->name;
    id = charge_unit->id;
    x = charge_unit->x;
    y = charge_unit->y;
  } else if ((charge_city = find_city_by_id(punit->ai.charge))) {
    name = charge_city->name;
    id = charge_city->id;
    x = charge_city->x;
    y = charge_city->y;
  }
  my_snprintf(buffer, sizeof(buffer),
              "%s's bodyguard %s[%d] (%d,%d){%s:%d@%d,%d} ",
              unit_owner(punit)->name, unit_type(punit)->name, punit->id,
              punit->x, punit->y, name, id, x, y);
  // The message is plain text here, not a format, so it is appended unchanged and cut at the
  // buffer's end.
  mystrlcat(buffer, msg, sizeof(buffer));
  emit_line(level, buffer);
}
