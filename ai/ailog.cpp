/*
 * ailog: prefixed log lines of the computer players.
 */
#include "ailog.h"

#include <cstdarg>

#include "aidata.h"
#include "player.h"
#include "support.h"

// Builds the prefix from the player's name and diplomatic state, then hands it with the caller's
// format and arguments to finish_line.
void real_player_log(int level, const struct player *pplayer,
                     const struct ai_data *ai, const char *msg, ...)
{
  char prefix[AI_LOG_BUFFER];
  char diplo[250] = "";

  // Without a target there is no player number to index player_intel with, so this part stays
  // empty.
  if (ai->diplomacy.target) {
    const struct player *target = ai->diplomacy.target;

    my_snprintf(diplo, sizeof(diplo), "[ti%d co%d lo%d %s] ",
                ai->diplomacy.timer, ai->diplomacy.countdown,
                ai->diplomacy.player_intel[target->player_no].love,
                target->name);
  }
  my_snprintf(prefix, sizeof(prefix), "%s %s%s%s ", pplayer->name, diplo,
              ai->diplomacy.spacerace_leader == pplayer ? "(spacelead) " : "",
              ai->diplomacy.alliance_leader == pplayer ? "(*)" : "");

  // The argument list is started and ended here, around its single use.
  va_list ap;

  va_start(ap, msg);
  finish_line(level, prefix, msg, ap);
  va_end(ap);
}
