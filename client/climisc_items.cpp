/* Production item ids, collectors and their names and order. */
#include "climisc_items.h"

#include <algorithm>
#include <cstring>

#include "city.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "shared.h"
#include "spaceship.h"
#include "support.h"
#include "unit.h"
#include "unittype.h"
#include "worklist.h"

// Packs improvements, unit types and worklists into single integers, then uses those ids to fill,
// name and sort production menus. A cid holds improvements below B_LAST and unit types from B_LAST
// up; a wid adds a third range for worklists from B_LAST + U_LAST. The collectors write ids into a
// caller's array and return how many they wrote; name_and_sort_items turns such an array into
// sorted entries, and collect_wids1 chains the two steps. The remaining functions answer per-city
// questions about production and units, and choose the embassy and vision texts for a pair of
// players.
cid cid_encode(bool is_unit, int id)
{
  return id + (is_unit ? B_LAST : 0);
}

// The number in currently_building is ambiguous without is_building_unit: improvement 3 and unit
// type 3 share it, and the flag moves the second to B_LAST + 3.
cid cid_encode_from_city(const struct city *pcity)
{
  return cid_encode(pcity->is_building_unit, pcity->currently_building);
}

void cid_decode(cid cid_, bool *is_unit, int *id)
{
  *is_unit = cid_is_unit(cid_);
  *id = cid_id(cid_);
}

// Pass only cids: WORKLIST_END is not checked for here, and a worklist wid would count as a unit.
bool cid_is_unit(cid cid_)
{
  return cid_ >= B_LAST;
}

int cid_id(cid cid_)
{
  return cid_is_unit(cid_) ? cid_ - B_LAST : cid_;
}

// With id 5 the result is 5 for an improvement, B_LAST + 5 for a unit type and B_LAST + U_LAST + 5
// for a worklist. The id must stay below the size of its own range, or it decodes as the next
// kind.
wid wid_encode(bool is_unit, bool is_worklist, int id)
{
  qv_assert(!is_unit || !is_worklist);
  if (is_unit) {
    return id + B_LAST;
  }
  if (is_worklist) {
    return id + B_LAST + U_LAST;
  }
  return id;
}

bool wid_is_unit(wid wid_)
{
  // The end marker lies below all three ranges and is no entry, so callers test for it before they
  // decode.
  qv_assert(wid_ != WORKLIST_END);
  return wid_ >= B_LAST && wid_ < B_LAST + U_LAST;
}

bool wid_is_worklist(wid wid_)
{
  qv_assert(wid_ != WORKLIST_END);
  return wid_ >= B_LAST + U_LAST;
}

int wid_id(wid wid_)
{
  qv_assert(wid_ != WORKLIST_END);
  // The highest range is tested first: a worklist wid also passes the B_LAST test below and would
  // come back U_LAST too large.
  if (wid_ >= B_LAST + U_LAST) {
    return wid_ - (B_LAST + U_LAST);
  }
  if (wid_ >= B_LAST) {
    return wid_ - B_LAST;
  }
  return wid_;
}

bool city_can_build_impr_or_unit(struct city *pcity, cid cid_)
{
  return cid_is_unit(cid_) ? can_build_unit(pcity, cid_id(cid_))
                           : can_build_improvement(pcity, cid_id(cid_));
}

bool city_unit_supported(struct city *pcity, cid cid_)
{
  if (!cid_is_unit(cid_)) {
    return false;
  }

  const int unit_type = cid_id(cid_);

  unit_list_iterate(&pcity->units_supported, punit) {
    if (punit->type == unit_type) {
      return true;
    }
  } unit_list_iterate_end;
  return false;
}

// Looks at the units standing on the city's tile, whichever city supports them. An improvement cid
// gives false.
bool city_unit_present(struct city *pcity, cid cid_)
{
  if (!cid_is_unit(cid_)) {
    return false;
  }

  const int unit_type = cid_id(cid_);

  unit_list_iterate(&map_get_tile(pcity->x, pcity->y)->units, punit) {
    if (punit->type == unit_type) {
      return true;
    }
  } unit_list_iterate_end;
  return false;
}

// Collects the ids that at least one city accepts through test_func. With change_prod the cities
// asked are the selected ones, otherwise the player's own, and then no player means no ids. One
// call yields one kind: units, wonders or other improvements; append_wonders has no effect when
// append_units is set. No array size is passed, so dest_cids must have room for every match.
int collect_cids1(cid *dest_cids, struct city **selected_cities,
                  int num_selected_cities, bool append_units,
                  bool append_wonders, bool change_prod,
                  bool (*test_func)(struct city *, int))
{
  int items_used = 0;
  const int first = append_units ? B_LAST : 0;
  const int last = append_units ? B_LAST + game.num_unit_types : B_LAST;

  for (cid id = first; id < last; id++) {
    if (!append_units && is_wonder(id) != append_wonders) {
      continue;
    }

    bool append = false;

    if (change_prod) {
      for (int i = 0; i < num_selected_cities && !append; i++) {
        append = test_func(selected_cities[i], id);
      }
    } else if (game.player_ptr) {
      city_list_iterate(&game.player_ptr->cities, pcity) {
        // The loop runs on over the remaining cities, but the flag spares them the test after the
        // first match.
        if (!append && test_func(pcity, id)) {
          append = true;
        }
      } city_list_iterate_end;
    }
    if (append) {
      dest_cids[items_used++] = id;
    }
  }
  return items_used;
}

// Marks what each city is building in a table indexed by cid, then reads the table upwards. This
// removes duplicates and sorts in one go: three cities on cid 7 and one on cid 2 give 2, 7. Needs
// game.player_ptr to be set.
int collect_cids2(cid *dest_cids)
{
  bool mapping[B_LAST + U_LAST] = {};
  int cids_used = 0;

  city_list_iterate(&game.player_ptr->cities, pcity) {
    mapping[cid_encode_from_city(pcity)] = true;
  } city_list_iterate_end;
  for (cid id = 0; id < B_LAST + U_LAST; id++) {
    if (mapping[id]) {
      dest_cids[cids_used++] = id;
    }
  }
  return cids_used;
}

// Asks only what the player can build, not whether a given city can. Improvements are written
// before units, so the ids ascend.
int collect_cids3(cid *dest_cids)
{
  int cids_used = 0;

  for (int id = 0; id < game.num_impr_types; id++) {
    if (can_player_build_improvement(game.player_ptr, id)) {
      dest_cids[cids_used++] = cid_encode(false, id);
    }
  }
  for (int id = 0; id < game.num_unit_types; id++) {
    if (can_player_build_unit(game.player_ptr, id)) {
      dest_cids[cids_used++] = cid_encode(true, id);
    }
  }
  return cids_used;
}

// An id must pass the player's test and, when pcity is given, the city's test too; a null pcity
// leaves the player's test alone. advanced_tech switches both from what can be built now to what
// can be built eventually.
int collect_cids4(cid *dest_cids, struct city *pcity, bool advanced_tech)
{
  int cids_used = 0;
  const struct player *me = game.player_ptr;

  for (int id = 0; id < game.num_impr_types; id++) {
    const bool can_build = can_player_build_improvement(me, id);
    const bool can_eventually =
        could_player_eventually_build_improvement(me, id);

    if ((advanced_tech && can_eventually
         && (!pcity || can_eventually_build_improvement(pcity, id)))
        || (!advanced_tech && can_build
            && (!pcity || can_build_improvement(pcity, id)))) {
      dest_cids[cids_used++] = cid_encode(false, id);
    }
  }
  for (int id = 0; id < game.num_unit_types; id++) {
    const bool can_build = can_player_build_unit(me, id);
    const bool can_eventually = can_player_eventually_build_unit(me, id);

    if ((advanced_tech && can_eventually
         && (!pcity || can_eventually_build_unit(pcity, id)))
        || (!advanced_tech && can_build
            && (!pcity || can_build_unit(pcity, id)))) {
      dest_cids[cids_used++] = cid_encode(true, id);
    }
  }
  return cids_used;
}

int collect_cids5(cid *dest_cids, struct city *pcity)
{
  int cids_used = 0;

  qv_assert(pcity != nullptr);
  for (int id = 0; id < game.num_impr_types; id++) {
    if (city_got_building(pcity, id)) {
      dest_cids[cids_used++] = cid_encode(false, id);
    }
  }
  return cids_used;
}

// Writes the sorted targets as wids, with the player's worklists as one block before or after
// them. Worklists appear only when a city is given and slot 0 is valid; after that each slot is
// tested, so gaps are skipped. dest_wids needs room for the targets and MAX_NUM_WORKLISTS more.
int collect_wids1(wid *dest_wids, struct city *pcity, bool wl_first,
                  bool advanced_tech)
{
  int wids_used = 0;
  const bool with_worklists =
      pcity && game.player_ptr && game.player_ptr->worklists[0].is_valid;

  auto add_worklists = [&]() {
    for (int i = 0; i < MAX_NUM_WORKLISTS; i++) {
      if (game.player_ptr->worklists[i].is_valid) {
        dest_wids[wids_used++] = wid_encode(false, true, i);
      }
    }
  };

  if (with_worklists && wl_first) {
    add_worklists();
  }

  cid cids[MAX_NUM_PRODUCTION_TARGETS];
  struct item items[MAX_NUM_PRODUCTION_TARGETS];
  const int num_cids = collect_cids4(cids, pcity, advanced_tech);

  name_and_sort_items(cids, num_cids, items, false, pcity);
  // Read from items, not cids: the sort reorders items and leaves cids in collection order.
  for (int i = 0; i < num_cids; i++) {
    dest_wids[wids_used++] =
        wid_encode(cid_is_unit(items[i].cid_), false, cid_id(items[i].cid_));
  }

  if (with_worklists && !wl_first) {
    add_worklists();
  }
  return wids_used;
}

// Fills items[i] from pcids[i], then sorts by section and, inside a section, by descr without
// regard to case. A shown cost is part of descr and so takes part in the comparison.
void name_and_sort_items(int *pcids, int num_cids, struct item *items,
                         bool show_cost, struct city *pcity)
{
  for (int i = 0; i < num_cids; i++) {
    const bool is_unit = cid_is_unit(pcids[i]);
    const int id = cid_id(pcids[i]);
    struct item *pitem = &items[i];
    const char *name;
    int cost;

    pitem->cid_ = pcids[i];
    if (is_unit) {
      name = get_unit_name(id);
      cost = get_unit_type(id)->build_cost;
      pitem->section = unit_type_flag(id, F_NONMIL) ? 2 : 3;
    } else {
      name = get_impr_name_ex(pcity, id);
      // The cost of -1 is only a marker, which the text step below turns into "(XX)".
      if (id == B_CAPITAL) {
        cost = -1;
        pitem->section = 1;
      } else {
        cost = get_improvement_type(id)->build_cost;
        pitem->section = is_wonder(id) ? 4 : 0;
      }
    }
    if (!show_cost) {
      my_snprintf(pitem->descr, sizeof(pitem->descr), "%s", name);
    } else if (cost < 0) {
      my_snprintf(pitem->descr, sizeof(pitem->descr), "%s (XX)", name);
    } else {
      my_snprintf(pitem->descr, sizeof(pitem->descr), "%s (%d)", name, cost);
    }
  }
  std::sort(items, items + num_cids,
            [](const struct item &a, const struct item &b) {
              if (a.section != b.section) {
                return a.section < b.section;
              }
              return mystrcasecmp(a.descr, b.descr) < 0;
            });
}

// For the player's own city this counts the real unit list; for another's, or without a player, it
// counts the separate info list.
int num_supported_units_in_city(struct city *pcity)
{
  if (game.player_ptr && pcity->owner == game.player_idx) {
    return unit_list_size(&pcity->units_supported);
  }
  return unit_list_size(&pcity->info_units_supported);
}

int num_present_units_in_city(struct city *pcity)
{
  if (game.player_ptr && pcity->owner == game.player_idx) {
    return unit_list_size(&map_get_tile(pcity->x, pcity->y)->units);
  }
  return unit_list_size(&pcity->info_units_present);
}

// The answer is seen from me: an embassy held only by me gives Yes, one held only by them gives
// With Us. Contact is reached only when neither side has one and either side has contact turns
// left. The "?embassy:" qualifier is stripped before the text is returned.
const char *get_embassy_status(const struct player *me,
                               const struct player *them)
{
  if (me == them || !me->is_alive || !them->is_alive) {
    return "-";
  }
  if (player_has_embassy(me, them)) {
    return player_has_embassy(them, me)
               ? skip_intl_qualifier_prefix("?embassy:Both")
               : skip_intl_qualifier_prefix("?embassy:Yes");
  }
  if (player_has_embassy(them, me)) {
    return skip_intl_qualifier_prefix("?embassy:With Us");
  }
  if (me->diplstates[them->player_no].contact_turns_left > 0
      || them->diplstates[me->player_no].contact_turns_left > 0) {
    return skip_intl_qualifier_prefix("?embassy:Contact");
  }
  return "";
}

// The direction is that of the giver: if only me shares vision the text is To Them, if only them
// does it is To Us.
const char *get_vision_status(const struct player *me,
                              const struct player *them)
{
  if (gives_shared_vision(me, them)) {
    return gives_shared_vision(them, me)
               ? skip_intl_qualifier_prefix("?vision:Both")
               : skip_intl_qualifier_prefix("?vision:To Them");
  }
  if (gives_shared_vision(them, me)) {
    return skip_intl_qualifier_prefix("?vision:To Us");
  }
  return "";
}
