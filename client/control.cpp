/* Unit focus.  The focus unit is held by id, so that a removed unit can
 * never be returned.  Choosing the next unit, blinking and the arrival
 * queues are not written yet. */
#include "control.h"

#include "game.h"
#include "map.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "menu_g.h"
#include "unit.h"

bool non_ai_unit_focus = false;

namespace {

int focus_unit_id = 0;

}  // namespace

struct unit *get_unit_in_focus(void)
{
  if (focus_unit_id == 0) {
    return nullptr;
  }

  struct unit *punit = find_unit_by_id(focus_unit_id);

  if (!punit || !game.player_ptr || punit->owner != game.player_ptr->player_no) {
    focus_unit_id = 0;
    return nullptr;
  }
  return punit;
}

void set_unit_focus(struct unit *punit)
{
  focus_unit_id = punit ? punit->id : 0;
  update_unit_info_label(punit);
  update_menus();
}

/* PLACEHOLDER: the next unit is not chosen yet; a focus unit that is gone
 * is dropped. */
void update_unit_focus(void)
{
  (void) get_unit_in_focus();
}

/* PLACEHOLDER: the map view does not follow the focus yet. */
void auto_center_on_focus_unit(void)
{
}

/* PLACEHOLDER: no blinking yet. */
void blink_active_unit(void)
{
}

/* PLACEHOLDER: combat is not drawn yet. */
void set_units_in_combat(struct unit *pattacker, struct unit *pdefender)
{
  (void) pattacker;
  (void) pdefender;
}

/* PLACEHOLDER: the caravan dialog queue is not written yet. */
void process_caravan_arrival(struct unit *punit)
{
  (void) punit;
}

/* PLACEHOLDER: the diplomat dialog queue is not written yet. */
void process_diplomat_arrival(struct unit *pdiplomat, int victim_id)
{
  (void) pdiplomat;
  (void) victim_id;
}

/* PLACEHOLDER: the move is not animated yet; the unit changes tiles and
 * both tiles are redrawn. */
void do_move_unit(struct unit *punit, struct unit *target_unit, bool carried)
{
  const int x = punit->x, y = punit->y;

  (void) carried;
  unit_list_unlink(&map_get_tile(x, y)->units, punit);
  punit->x = target_unit->x;
  punit->y = target_unit->y;
  unit_list_insert(&map_get_tile(punit->x, punit->y)->units, punit);
  refresh_tile_mapcanvas(x, y, false);
  refresh_tile_mapcanvas(punit->x, punit->y, false);
}
