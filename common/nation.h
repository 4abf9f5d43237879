/* Nations: the ruleset table `nations`, its look-ups and release. */
#pragma once

#include "log.h"
#include "shared.h"
#include "terrain.h" /* T_COUNT */

struct player;
struct Sprite;

/* Length of the advance lists of nations and rulesets, ended by A_LAST. */
#ifndef MAX_NUM_TECH_LIST
#define MAX_NUM_TECH_LIST 10
#endif

#define MAX_LEN_NATION_NAME MAX_LEN_NAME

struct leader {
  char *name; /* owned */
  bool is_male;
};

/* One entry of a nation's city-name list; the list ends with an entry whose
 * name is none.  The preferences are read by city naming. */
struct city_name {
  char *name; /* owned */
  int river;
  int terrain[T_COUNT];
};

struct nation_goals {
  int tech[MAX_NUM_TECH_LIST];
  int wonder;
  int government;
};

struct nation_type {
  char name[MAX_LEN_NATION_NAME];
  char name_plural[MAX_LEN_NATION_NAME];
  char flag_graphic_str[MAX_LEN_NATION_NAME];
  char flag_graphic_alt[MAX_LEN_NATION_NAME];
  int leader_count;
  struct leader *leaders; /* owned, leader_count entries */
  int city_style;
  struct city_name *city_names; /* owned */
  struct Sprite *flag_sprite;   /* client only */
  char *class_;                 /* owned; the ruleset's "class" */
  char *legend;                 /* owned */
  int *civilwar_nations;        /* owned, ended by -1 */
  char name_orig[MAX_LEN_NATION_NAME];
  char name_plural_orig[MAX_LEN_NATION_NAME];
  int init_techs[MAX_NUM_TECH_LIST]; /* ended by A_LAST */
  struct nation_goals goals;
};

/* nation_count entries (game.nation_count), barbarians last. */
extern struct nation_type *nations;

bool bounds_check_nation_id(int nation, int loglevel, const char *func_name);
const char *get_nation_name(int nation);
const char *get_nation_name_plural(int nation);
const char *get_nation_name_orig(int nation);
int find_nation_by_name(const char *name);
int find_nation_by_name_orig(const char *name);
struct nation_type *get_nation_by_idx(int nation);
struct nation_type *get_nation_by_plr(const struct player *plr);
struct leader *get_nation_leaders(int nation, int *dim);
bool get_nation_leader_sex(int nation, const char *name);
bool check_nation_leader_name(int nation, const char *name);
int *get_nation_civilwar(int nation);
int get_nation_city_style(int nation);

void nations_alloc(int num);
void nation_free(int nation);
void nations_free();
void nation_city_names_free(struct city_name *city_names);
