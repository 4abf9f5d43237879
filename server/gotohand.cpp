/*
 * gotohand: PLACEHOLDER bodies until goto is written.
 */
#include "gotohand.h"

#include "unit.h"
#include "unittools.h"

enum goto_result do_unit_goto(struct unit *punit,
                              enum goto_move_restriction restriction,
                              bool trigger_special_ability)
{
  (void) restriction;
  (void) trigger_special_ability;

  set_unit_activity(punit, ACTIVITY_IDLE);
  send_unit_info(nullptr, punit);
  return GR_FAILED;
}

int air_can_move_between(int moves, int src_x, int src_y, int dest_x,
                         int dest_y, struct player *pplayer)
{
  (void) moves;
  (void) src_x;
  (void) src_y;
  (void) dest_x;
  (void) dest_y;
  (void) pplayer;
  return -1;
}
