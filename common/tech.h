/* Technologies (advances), research state and research cost. */
#pragma once

struct player;
struct Sprite;

/* Fixed advance ids.  Ids 1 .. game.num_tech_types - 1 are ruleset
 * advances; 200 ends a list and means "no such advance". */
#define TECH_ID_NONE 0      /* "None": known by everybody, never costed */
#define TECH_ID_UNKNOWN 197 /* identity hidden from the receiver */
#define TECH_ID_FUTURE 198  /* a future advance */
#define TECH_ID_UNSET 199   /* no advance chosen */
#define TECH_ID_COUNT 200   /* end of list, no such advance */

#define A_NONE TECH_ID_NONE
#define A_FIRST 1
#define A_UNKNOWN TECH_ID_UNKNOWN
#define A_FUTURE TECH_ID_FUTURE
#define A_UNSET TECH_ID_UNSET
#define A_LAST TECH_ID_COUNT /* size of the advance tables */

enum tech_state {
  TECH_UNKNOWN = 0,
  TECH_KNOWN = 1,
  TECH_REACHABLE = 2 /* not known, both requirements known */
};

enum tech_flag_id {
  TF_BONUS_TECH = 0,
  TF_BOAT_FAST = 1,
  TF_BRIDGE = 2,
  TF_RAILROAD = 3,
  TF_FORTRESS = 4,
  TF_WATCHTOWER = 5,
  TF_POPULATION_POLLUTION_INC = 6,
  TF_TRADE_REVENUE_REDUCE = 7,
  TF_AIRBASE = 8,
  TF_FARMLAND = 9,
  TF_REDUCE_TRIREME_LOSS1 = 10,
  TF_REDUCE_TRIREME_LOSS2 = 11,
  TF_BUILD_AIRBORNE = 12,
  TF_LAST = 13
};

#define MAX_LEN_TECH_NAME 32

struct advance {
  char name[MAX_LEN_TECH_NAME];
  char name_orig[MAX_LEN_TECH_NAME];
  char graphic_str[MAX_LEN_TECH_NAME];
  char graphic_alt[MAX_LEN_TECH_NAME];
  int req[2];         /* 0 unused slot; 200 in either: not in this ruleset */
  int root_req;       /* must be known before researching this (0: none) */
  unsigned int flags; /* bits of enum tech_flag_id */
  char *helptext;     /* owned */
  struct Sprite *sprite; /* client only */
  char *bonus_message;   /* owned */
  int preset_cost;       /* cost for cost style 2, -1 none */
  int num_reqs; /* distinct advances to reach this one, itself included */
};

extern struct advance advances[A_LAST];
extern const char *const tech_flag_names[TF_LAST];

enum tech_state get_invention(const struct player *pplayer, int tech);
void set_invention(struct player *pplayer, int tech, enum tech_state value);
bool tech_exists(int id);
bool tech_is_available(const struct player *pplayer, int id);
void update_research(struct player *pplayer);
void build_required_techs(struct player *pplayer, int goal);

bool is_tech_a_req_for_goal(const struct player *pplayer, int tech, int goal);
int num_unknown_techs_for_goal(const struct player *pplayer, int goal);
int total_bulbs_required_for_goal(const struct player *pplayer, int goal);
int get_next_tech(const struct player *pplayer, int goal);

int base_total_bulbs_required(const struct player *pplayer, int tech);
int total_bulbs_required(const struct player *pplayer);
int tech_turns_to_advance(const struct player *pplayer);
bool techs_have_fixed_costs();

int find_tech_by_name(const char *s);
int find_tech_by_flag(int index, enum tech_flag_id flag);
bool tech_flag(int tech, enum tech_flag_id flag);
enum tech_flag_id tech_flag_from_str(const char *s);
bool is_future_tech(int tech);
const char *get_tech_name(const struct player *pplayer, int tech);

void precalc_tech_data();
void tech_free(int tech);
void techs_free();
