/* Player slots: the player record, its initial state, diplomatic states,
 * who may see which unit, and the small player queries (including the
 * computer players' handicaps and fuzziness).  The 32 slots themselves are
 * game.players (game.h). */
#pragma once

#include <cstdint>

#include "city.h" /* struct city_list */
#include "conn_list.h"
#include "improvement.h" /* Impr_Status, B_LAST */
#include "shared.h"
#include "spaceship.h"
#include "tech.h" /* enum tech_state, A_LAST, TF_LAST */
#include "unit.h" /* struct unit_list */
#include "worklist.h"

/* 32 player slots: at most 30 normal players, the rest barbarians. */
#ifndef MAX_NUM_PLAYERS
#define MAX_NUM_PLAYERS 30
#endif
#ifndef MAX_NUM_BARBARIANS
#define MAX_NUM_BARBARIANS 2
#endif
#define MAX_NUM_PLAYER_SLOTS (MAX_NUM_PLAYERS + MAX_NUM_BARBARIANS)

/* A player's nation before one is chosen. */
#define NO_NATION_SELECTED (-1)

/* Computer-player handicaps (bit values). */
enum handicap_type : int {
  H_NONE = 0,
  H_DIPLOMAT = 1,
  H_AWAY = 2,
  H_LIMITEDHUTS = 4,
  H_DEFENSIVE = 8,
  H_EXPERIMENTAL = 16,
  H_RATES = 32,
  H_TARGETS = 64,
  H_HUTS = 128,
  H_FOG = 256,
  H_NOPLANES = 512,
  H_MAP = 1024
};

/* Numbers from packets and saved games are held in these types and then
 * checked, so their base type is int. */
enum barbarian_type : int {
  NOT_A_BARBARIAN = 0,
  LAND_BARBARIAN = 1,
  SEA_BARBARIAN = 2
};

enum diplstate_type : int {
  DS_NEUTRAL = 0,
  DS_WAR = 1,
  DS_CEASEFIRE = 2,
  DS_PEACE = 3,
  DS_ALLIANCE = 4,
  DS_NO_CONTACT = 5,
  DS_LAST = 6 /* not a state: the number of states */
};

struct player_economic {
  int gold;
  int tax;
  int science;
  int luxury;
};

/* Set of advance ids. */
BV_DEFINE(tech_vector, A_LAST);

struct player_invention {
  enum tech_state state;
  tech_vector required_techs; /* advances still to learn, itself included */
  int num_required_techs;
  int bulbs_required;
};

struct player_research {
  int bulbs_researched;
  int techs_researched;
  int researching;  /* advance id */
  int changed_from; /* advance before a change, -1 none */
  int bulbs_researched_before;
  struct player_invention inventions[A_LAST];
  int num_known_tech_with_flag[TF_LAST];
};

struct player_score {
  int happy;
  int content;
  int unhappy;
  int angry;
  int taxmen;
  int scientists;
  int elvis;
  int wonders;
  int techs;
  int techout;
  int landarea;
  int settledarea;
  int population;
  int cities;
  int units;
  int pollution;
  int literacy;
  int bnp;
  int mfg;
  int spaceship;
};

struct player_ai {
  bool control; /* computer controlled */
  int tech_goal;
  int prev_gold;
  int maxbuycost;
  int est_upkeep;
  int tech_want[A_LAST + 1];
  int handicap; /* bits of enum handicap_type */
  int skill_level;
  int fuzzy;        /* per thousand */
  int expand;       /* percent */
  int science_cost; /* percent */
  int warmth;
  enum barbarian_type barbarian_type;
};

struct player_diplstate {
  enum diplstate_type type;
  int turns_left; /* cease-fire countdown */
  int has_reason_to_cancel;
  int contact_turns_left;
};

/* Opaque client data kept on the server; bytes owned by the player. */
struct attribute_block_s {
  int length;
  void *data;
};

struct player_tile; /* the server's memory of one tile */

struct player {
  int player_no;
  char name[MAX_LEN_NAME];
  char username[MAX_LEN_NAME];
  bool is_male;
  int government;
  int nation;
  int team;
  bool turn_done;
  int nturns_idle;
  bool is_alive;
  bool is_dying;
  bool got_tech;
  int revolution;
  bool capital;
  std::uint32_t embassy; /* bit per player slot */
  int reputation;
  struct player_diplstate diplstates[MAX_NUM_PLAYER_SLOTS];
  int city_style;
  struct unit_list units;
  struct city_list cities;
  struct player_score score;
  struct player_economic economic;
  struct player_research research;
  struct player_spaceship spaceship;
  int future_tech;
  struct player_ai ai;
  bool was_created;
  bool is_connected;
  struct connection *current_conn;
  struct conn_list connections;
  struct worklist worklists[MAX_NUM_WORKLISTS];
  struct player_tile *private_map; /* server */
  std::uint16_t *private_seen; /* server: sighting counters, see maphand.h */
  std::uint32_t gives_shared_vision; /* bit per player slot */
  std::uint32_t really_gives_vision;
  Impr_Status improvements[B_LAST];
  Impr_Status *island_improv; /* (num_continents + 1) * num_impr_types */
  struct attribute_block_s attribute_block;
  bool debug;
};

/* The used player slots, barbarians included, in slot order (needs game.h). */
#define players_iterate(PI_player)                                            \
  {                                                                           \
    struct player *PI_player;                                                 \
    for (int PI_player##_slot = 0; PI_player##_slot < game.nplayers;          \
         PI_player##_slot++) {                                                \
      PI_player = get_player(PI_player##_slot);

#define players_iterate_end                                                   \
  }                                                                           \
  }

/* Set-up. */
void player_init(struct player *plr);
void player_limit_to_government_rates(struct player *pplayer);

/* Look-ups. */
struct player *find_player_by_name(const char *name);
struct player *find_player_by_name_prefix(const char *name,
                                          enum m_pre_result *result);
struct player *find_player_by_user(const char *name);
struct city *player_find_city_by_id(const struct player *pplayer, int city_id);
struct unit *player_find_unit_by_id(const struct player *pplayer, int unit_id);
bool player_owns_city(const struct player *pplayer, const struct city *pcity);
bool player_in_city_radius(const struct player *pplayer, int x, int y);
struct city *find_palace(const struct player *pplayer);
void player_set_unit_focus_status(struct player *pplayer);
const char *player_addr_hack(const struct player *pplayer);
int num_known_tech_with_flag(const struct player *pplayer,
                             enum tech_flag_id flag);
bool player_knows_techs_with_flag(const struct player *pplayer,
                                  enum tech_flag_id flag);
bool player_knows_improvement_tech(const struct player *pplayer, int id);
bool player_owns_active_wonder(const struct player *pplayer, int id);
bool player_owns_active_govchange_wonder(const struct player *pplayer);
bool player_has_embassy(const struct player *pplayer,
                        const struct player *pplayer2);
bool gives_shared_vision(const struct player *me, const struct player *them);
int player_get_expected_income(const struct player *pplayer);
bool is_barbarian(const struct player *pplayer);
bool ai_handicap(const struct player *pplayer, enum handicap_type htype);
bool ai_fuzzy(const struct player *pplayer, bool normal_decision);

/* Texts. */
const char *reputation_text(int rep);
const char *diplstate_text(enum diplstate_type type);

/* Diplomatic relations. */
const struct player_diplstate *
pplayer_get_diplstate(const struct player *pplayer,
                      const struct player *pplayer2);
bool pplayers_at_war(const struct player *pplayer,
                     const struct player *pplayer2);
bool pplayers_allied(const struct player *pplayer,
                     const struct player *pplayer2);
bool pplayers_in_peace(const struct player *pplayer,
                       const struct player *pplayer2);
bool pplayers_non_attack(const struct player *pplayer,
                         const struct player *pplayer2);
bool pplayer_can_ally(const struct player *p1, const struct player *p2);

/* Checks for values that come from packets or files. */
bool is_valid_diplstate(int type);

/* Seeing units. */
bool player_can_see_unit_at_location(const struct player *pplayer,
                                     const struct unit *punit, int x, int y);
bool player_can_see_unit(const struct player *pplayer,
                         const struct unit *punit);
bool can_player_see_unit_at(const struct player *pplayer,
                            const struct unit *punit, int x, int y);
