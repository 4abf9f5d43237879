/* Agents framework.  No agent is registered yet, so the notices only keep
 * the freeze depth; nothing is queued and nothing runs. */
#include "agents.h"

#include "log.h"

namespace {

int frozen_level = 0;

void freeze(void)
{
  frozen_level++;
}

void thaw(void)
{
  if (frozen_level > 0) {
    frozen_level--;
  } else {
    freelog(LOG_ERROR, "agents: thaw without freeze");
  }
}

}  // namespace

void agents_init(void)
{
  frozen_level = 0;
}

void agents_free(void)
{
  frozen_level = 0;
}

/* PLACEHOLDER: without agents nothing is ever busy. */
bool agents_busy(void)
{
  return false;
}

void agents_disconnect(void)
{
  frozen_level = 0;
}

void agents_processing_started(void) { freeze(); }
void agents_processing_finished(void) { thaw(); }
void agents_freeze_hint(void) { freeze(); }
void agents_thaw_hint(void) { thaw(); }

/* PLACEHOLDER: no agent to tell. */
void agents_game_joined(void) {}
void agents_game_start(void) {}
void agents_before_new_turn(void) {}
void agents_start_turn(void) {}
void agents_new_turn(void) {}
void agents_unit_changed(struct unit *) {}
void agents_unit_new(struct unit *) {}
void agents_unit_remove(struct unit *) {}
void agents_city_changed(struct city *) {}
void agents_city_new(struct city *) {}
void agents_city_remove(struct city *) {}

int agents_frozen_level(void)
{
  return frozen_level;
}
