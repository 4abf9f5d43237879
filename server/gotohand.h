/*
 * gotohand: moving a unit along its goto, and the goto questions other
 * rules ask.
 *
 * PLACEHOLDER until goto is written: a unit on goto does not move.
 */
#ifndef ZYR_GOTOHAND_H
#define ZYR_GOTOHAND_H

struct player;
struct unit;

enum goto_move_restriction {
  GOTO_MOVE_ANY = 0,
  GOTO_MOVE_CARDINAL_ONLY = 1, /* north, west, east and south only */
  GOTO_MOVE_STRAIGHTEST = 2
};

enum goto_result {
  GR_DIED = 0,
  GR_ARRIVED = 1,
  GR_OUT_OF_MOVEPOINTS = 2,
  GR_WAITING = 3,
  GR_FOUGHT = 4,
  GR_FAILED = 5
};

/* PLACEHOLDER: the goto fails where the unit stands; the unit becomes
 * idle. */
enum goto_result do_unit_goto(struct unit *punit,
                              enum goto_move_restriction restriction,
                              bool trigger_special_ability);
/* Tiles an air unit has left on arriving, or -1.  PLACEHOLDER: -1 (no
 * flight is found). */
int air_can_move_between(int moves, int src_x, int src_y, int dest_x,
                         int dest_y, struct player *pplayer);

#endif /* ZYR_GOTOHAND_H */
