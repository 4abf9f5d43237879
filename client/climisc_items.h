/* Production item ids (cid), worklist-entry ids (wid), the collectors of
 * production menus, their names and order, and the embassy and vision
 * texts of the players dialog, and the spaceship figures. */
#pragma once

#include <cstddef>

/* Declares integer ids for production choices and the functions that collect, name and sort them.
   A caller hands a collector an array, passes the ids and their count to name_and_sort_items, and
   reads the sorted struct item entries; collect_wids1 runs these steps itself and returns wids. */
struct city;
struct player;

typedef int cid;
typedef int wid;

/* Negative, so it cannot equal an encoded entry, whose numbers start at 0. */
#define WORKLIST_END (-1)
/* Sizes the local arrays of collect_wids1. The collectors are given no limit, so this must cover
   improvements and unit types together. */
#define MAX_NUM_PRODUCTION_TARGETS (200 + 200)

cid cid_encode(bool is_unit, int id);
cid cid_encode_from_city(const struct city *pcity);
void cid_decode(cid cid_, bool *is_unit, int *id);
bool cid_is_unit(cid cid_);
int cid_id(cid cid_);

wid wid_encode(bool is_unit, bool is_worklist, int id);
bool wid_is_unit(wid wid_);
bool wid_is_worklist(wid wid_);
int wid_id(wid wid_);

bool city_can_build_impr_or_unit(struct city *pcity, cid cid_);
bool city_unit_supported(struct city *pcity, cid cid_);
bool city_unit_present(struct city *pcity, cid cid_);

struct item {
  cid cid_;
  /* Name and optional cost; name_and_sort_items cuts longer text to fit. */
  char descr[72];
  int section; /* 0 improvement, 1 coinage, 2 non-military, 3 military, 4 wonder */
};

int collect_cids1(cid *dest_cids, struct city **selected_cities,
                  int num_selected_cities, bool append_units,
                  bool append_wonders, bool change_prod,
                  bool (*test_func)(struct city *, int));
int collect_cids2(cid *dest_cids);
int collect_cids3(cid *dest_cids);
int collect_cids4(cid *dest_cids, struct city *pcity, bool advanced_tech);
int collect_cids5(cid *dest_cids, struct city *pcity);
int collect_wids1(wid *dest_wids, struct city *pcity, bool wl_first,
                  bool advanced_tech);
void name_and_sort_items(int *pcids, int num_cids, struct item *items,
                         bool show_cost, struct city *pcity);

int num_supported_units_in_city(struct city *pcity);
int num_present_units_in_city(struct city *pcity);

const char *get_embassy_status(const struct player *me,
                               const struct player *them);
const char *get_vision_status(const struct player *me,
                              const struct player *them);
