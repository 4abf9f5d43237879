/* Report dialogs model. */
#include "repodlgs_common.h"

#include "city.h"
#include "freeze.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "player.h"
#include "repodlgs_g.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Gathers the rows and totals of the economy report from the player's own cities, and holds report
// updates back with one freeze counter. Both data functions walk the cities for each type that
// qualifies and append a row only when something was found, so rows come out in type order. The
// improvement function clears its outputs first; the unit function adds to what it is given, so
// the caller must set those counters beforehand.
struct freeze_counter frozen;

} // namespace

void report_dialogs_freeze(void)
{
  frozen.freeze();
}

void report_dialogs_thaw(void)
{
  frozen.thaw(update_report_dialogs);
}

void report_dialogs_force_thaw(void)
{
  frozen.force_thaw(update_report_dialogs);
}

bool is_report_dialogs_frozen(void)
{
  return frozen.frozen();
}

void get_economy_report_data(struct improvement_entry *entries,
                             int *num_entries_used, int *total_cost,
                             int *total_income)
{
  *num_entries_used = 0;
  *total_cost = 0;
  *total_income = 0;

  const struct player *me = game.player_ptr;

  if (!me) {
    return;
  }
  for (int impr = 0; impr < game.num_impr_types && impr < B_LAST; impr++) {
    if (is_wonder(impr)) {
      continue;
    }
    int count = 0, cost = 0;

    city_list_iterate(me->cities, pcity) {
      if (city_got_building(pcity, impr)) {
        count++;
        cost += improvement_upkeep(pcity, impr);
      }
    } city_list_iterate_end;

    // A type no city has gets no row, which also keeps the division below from dividing by zero.
    if (count == 0) {
      continue;
    }
    // The single cost is an average rounded down: upkeeps of 1, 1 and 2 give count 3, cost 1 and
    // total 4.
    entries[*num_entries_used] = {impr, count, cost / count, cost};
    (*num_entries_used)++;
    // Under anarchy the row still shows its upkeep; only the grand total leaves it out.
    if (me->government != game.government_when_anarchy) {
      *total_cost += cost;
    }
  }

  city_list_iterate(me->cities, pcity) {
    *total_income += pcity->tax_total;
    // A city set to B_CAPITAL adds its shield surplus to the income one for one; a negative
    // surplus is not subtracted.
    if (!pcity->is_building_unit && pcity->currently_building == B_CAPITAL
        && pcity->shield_surplus >= 0) {
      *total_income += pcity->shield_surplus;
    }
  } city_list_iterate_end;
}

void get_economy_report_units_data(struct unit_entry *entries,
                                   int *num_entries_used, int *total_cost)
{
  const struct player *me = game.player_ptr;

  if (!me) {
    return;
  }
  const struct government *gov = get_gov_pplayer(me);

  for (int type = 0; type < game.num_unit_types && type < U_LAST; type++) {
    const int cost = utype_gold_cost(get_unit_type(type), gov);

    if (cost <= 0) {
      continue;
    }
    int count = 0, partial_cost = 0;

    city_list_iterate(me->cities, pcity) {
      unit_list_iterate(pcity->units_supported, punit) {
        if (punit->type == type) {
          count++;
          partial_cost += punit->upkeep_gold;
        }
      } unit_list_iterate_end;
    } city_list_iterate_end;

    if (count == 0) {
      continue;
    }
    *total_cost += partial_cost;
    // The single cost is the type's figure under this government, while the total sums each unit's
    // own upkeep_gold, so it may differ from count * cost.
    entries[*num_entries_used] = {type, count, cost, partial_cost};
    (*num_entries_used)++;
  }
}
