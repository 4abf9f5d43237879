/* Governments: the government table, ruler titles, flags and hints. */
#pragma once

#include "city.h" /* city_owner */
#include "game.h" /* game.government_count */
#include "log.h"

struct player;
struct city;
struct Sprite;

/* A player's or the game's government id when none is set yet. */
#ifndef G_MAGIC
#define G_MAGIC 127
#endif

/* Nation id of the ruler title that applies to every nation. */
#define DEFAULT_TITLE 200

#define MAX_LEN_GOV_NAME 32
#ifndef MAX_NUM_TECH_LIST
#define MAX_NUM_TECH_LIST 10
#endif

enum government_flag_id {
  G_BUILD_VETERAN_DIPLOMAT = 0,
  G_REVOLUTION_WHEN_UNHAPPY = 1,
  G_HAS_SENATE = 2,
  G_UNBRIBABLE = 3,
  G_INSPIRES_PARTISANS = 4,
  G_RAPTURE_CITY_GROWTH = 5,
  G_FANATIC_TROOPS = 6,
  G_NO_UNHAPPY_CITIZENS = 7,
  G_CONVERT_TITHES_TO_MONEY = 8,
  G_REDUCED_RESEARCH = 9,
  G_LAST_FLAG = 10
};

enum government_hint_id {
  G_IS_NICE = 0,
  G_FAVORS_GROWTH = 1,
  G_LAST_HINT = 2
};

struct ruler_title {
  int nation; /* nation id, or DEFAULT_TITLE */
  char male_title[MAX_LEN_GOV_NAME];
  char female_title[MAX_LEN_GOV_NAME];
  char male_title_orig[MAX_LEN_GOV_NAME];
  char female_title_orig[MAX_LEN_GOV_NAME];
};

struct government {
  int index; /* its position in the table */
  char name[MAX_LEN_GOV_NAME];
  char name_orig[MAX_LEN_GOV_NAME];
  char graphic_str[MAX_LEN_GOV_NAME];
  char graphic_alt[MAX_LEN_GOV_NAME];
  int required_tech;
  int subgoal; /* advance the computer players research towards it */

  struct ruler_title *ruler_titles; /* owned, num_ruler_titles entries */
  int num_ruler_titles;

  int max_rate;
  int civil_war;
  int martial_law_max;
  int martial_law_per;
  int empire_size_mod;
  int empire_size_inc;
  int rapture_size;

  int unit_happy_cost_factor;
  int unit_shield_cost_factor;
  int unit_food_cost_factor;
  int unit_gold_cost_factor;

  int free_happy;
  int free_shield;
  int free_food;
  int free_gold;

  int trade_before_penalty;
  int shields_before_penalty;
  int food_before_penalty;
  int celeb_trade_before_penalty;
  int celeb_shields_before_penalty;
  int celeb_food_before_penalty;

  int trade_bonus;
  int shield_bonus;
  int food_bonus;
  int celeb_trade_bonus;
  int celeb_shield_bonus;
  int celeb_food_bonus;

  int corruption_level;
  int corruption_modifier;
  int fixed_corruption_distance;
  int corruption_distance_factor;
  int extra_corruption_distance;
  int corruption_max_distance_cap;

  int waste_level;
  int waste_modifier;
  int fixed_waste_distance;
  int waste_distance_factor;
  int extra_waste_distance;
  int waste_max_distance_cap;

  unsigned int flags; /* bits of enum government_flag_id */
  unsigned int hints; /* bits of enum government_hint_id */

  struct Sprite *sprite; /* client only */
  char *helptext;        /* owned */
};

struct ai_gov_tech_hint {
  int tech; /* A_LAST ends the list */
  int turns_factor;
  int const_factor;
  bool get_first;
  bool done;
};

extern struct government *governments;
extern struct ai_gov_tech_hint ai_gov_tech_hints[MAX_NUM_TECH_LIST];

void governments_alloc(int num);
/* The government of an id of this ruleset (fatal for any other). */
inline struct government *get_government(int gov)
{
  qv_assert(game.government_count > 0 && governments != nullptr);
  qv_assert(gov >= 0 && gov < game.government_count);
  qv_assert(governments[gov].index == gov);
  return &governments[gov];
}
inline struct government *get_gov_pplayer(const struct player *pplayer)
{
  qv_assert(pplayer != nullptr);
  return get_government(pplayer->government);
}
inline struct government *get_gov_pcity(const struct city *pcity)
{
  qv_assert(pcity != nullptr);
  return get_gov_pplayer(city_owner(pcity));
}
struct government *find_government_by_name(const char *name);
const char *get_government_name(int gov);
int get_government_max_rate(int gov);
int get_government_civil_war_prob(int gov);

bool government_has_flag(const struct government *gov,
                         enum government_flag_id flag);
bool government_has_hint(const struct government *gov,
                         enum government_hint_id hint);
enum government_flag_id government_flag_from_str(const char *s);
enum government_hint_id government_hint_from_str(const char *s);

bool can_change_to_government(const struct player *pplayer, int gov);

const char *get_ruler_title(int gov, bool male, int nation);
void set_ruler_title(struct government *gov, int nation, const char *male,
                     const char *female);

void government_free(struct government *gov);
void governments_free();
