/* Unit focus and hover state. */
#ifndef ZYR_CLIENT_CONTROL_H
#define ZYR_CLIENT_CONTROL_H

struct unit;

/* Set at a new turn when the focus went to a unit of a human player. */
extern bool non_ai_unit_focus;

struct unit *get_unit_in_focus(void);
void set_unit_focus(struct unit *punit);
void update_unit_focus(void);
void auto_center_on_focus_unit(void);
void blink_active_unit(void);
void set_units_in_combat(struct unit *pattacker, struct unit *pdefender);
void process_caravan_arrival(struct unit *punit);
void process_diplomat_arrival(struct unit *pdiplomat, int victim_id);


/* Moves our copy of punit to the position of target_unit (a unit record
 * the server sent) and redraws both tiles. */
void do_move_unit(struct unit *punit, struct unit *target_unit,
                  bool carried);

#endif
