/*
 * srv_ai: what the server asks of the computer players.
 *
 * The computer players sit above the server: the server reaches them only
 * through this table of services, which the program installs at start-up
 * (srv_ai_install_hooks) before the first game.  A service left unset
 * gets the answer the server would get without computer players: nothing
 * is done, nothing is moved, no goal is chosen, the city weights are
 * those of a fresh record (all 0).
 */
#pragma once

#include "unit.h" /* enum ai_unit_task */

struct ai_choice;
struct city;
struct player;
struct Treaty;

/* The weights with which the computer players judge cities; the worker
 * arrangement of every player's cities reads them. */
struct srv_ai_city_weights {
  int food;
  int shield;
  int gold;
  int luxury;
  int science;
  int happy;
};

struct srv_ai_hooks {
  /* A player slot comes into use (again: its record is re-sized), and
   * the player is removed. */
  void (*data_init)(struct player *pplayer);
  void (*data_done)(struct player *pplayer);
  /* The per-turn part of the player's record, rebuilt and freed. */
  void (*data_turn_init)(struct player *pplayer);
  void (*data_turn_done)(struct player *pplayer);
  /* The player's city weights (the record is rebuilt first when the map's
   * continents changed since the last rebuild). */
  void (*city_weights)(struct player *pplayer,
                       struct srv_ai_city_weights *weights);

  /* A computer player's turn: the start (danger, units), its diplomacy,
   * and the end (government, rates, cities, research, spaceship). */
  void (*first_activities)(struct player *pplayer);
  void (*diplomacy_actions)(struct player *pplayer);
  void (*last_activities)(struct player *pplayer);

  /* The danger to every city of the player. */
  void (*assess_danger_player)(struct player *pplayer);

  /* A clause of the computer player's open treaty with aplayer changed,
   * and the treaty was agreed. */
  void (*treaty_evaluate)(struct player *pplayer, struct player *aplayer,
                          struct Treaty *ptreaty);
  void (*treaty_accepted)(struct player *pplayer, struct player *aplayer,
                          struct Treaty *ptreaty);

  /* The production advice: the city's want of every improvement, and the
   * improvement most wanted (the choice is left as it was given when
   * none). */
  void (*eval_buildings)(struct city *pcity);
  void (*advisor_choose_building)(struct city *pcity,
                                  struct ai_choice *choice);
  /* The caches of terrain-work values of a city founded or changed. */
  void (*city_infrastructure_cache)(struct city *pcity);

  /* A long-term research goal, set as the player's ai.tech_goal; its id,
   * or 0 when none. */
  int (*next_tech_goal)(struct player *pplayer);

  /* The role of a unit (-1, -1: no target). */
  void (*unit_new_role)(struct unit *punit, enum ai_unit_task task, int x,
                        int y);
  /* One step of a computer player's goto onto the adjacent (x, y); TRUE
   * when the unit stands there afterwards. */
  bool (*unit_move)(struct unit *punit, int x, int y);
  /* An exploring unit explores on; TRUE when it moved on or must wait,
   * FALSE when nothing is left.  The unit may die. */
  bool (*manage_explorer)(struct unit *punit);
  /* One pass of every player's automatic settlers and workers. */
  void (*auto_settlers)();

  /* The unit types are loaded: the tables the computer players keep of
   * them are rebuilt. */
  void (*unit_types_loaded)();
};

/* Installs the services; a member left NULL gets the default above. */
void srv_ai_install_hooks(const struct srv_ai_hooks &hooks);

/* The computer players' own services: defined by their library
 * (ai/aiservices.cpp), which fills the table through
 * srv_ai_install_hooks.  A program that plays computer players links
 * that library and calls this once at start-up, before the first game;
 * the server itself never calls it. */
void ai_install_server_hooks(void);

/* The installed services, every member set. */
const struct srv_ai_hooks &srv_ai(void);

inline void srv_ai_data_init(struct player *pplayer)
{
  srv_ai().data_init(pplayer);
}
inline void srv_ai_data_done(struct player *pplayer)
{
  srv_ai().data_done(pplayer);
}
inline void srv_ai_data_turn_init(struct player *pplayer)
{
  srv_ai().data_turn_init(pplayer);
}
inline void srv_ai_data_turn_done(struct player *pplayer)
{
  srv_ai().data_turn_done(pplayer);
}
inline struct srv_ai_city_weights
srv_ai_get_city_weights(struct player *pplayer)
{
  struct srv_ai_city_weights weights = {};

  srv_ai().city_weights(pplayer, &weights);
  return weights;
}
inline void srv_ai_first_activities(struct player *pplayer)
{
  srv_ai().first_activities(pplayer);
}
inline void srv_ai_diplomacy_actions(struct player *pplayer)
{
  srv_ai().diplomacy_actions(pplayer);
}
inline void srv_ai_last_activities(struct player *pplayer)
{
  srv_ai().last_activities(pplayer);
}
inline void srv_ai_assess_danger_player(struct player *pplayer)
{
  srv_ai().assess_danger_player(pplayer);
}
inline void srv_ai_treaty_evaluate(struct player *pplayer,
                                   struct player *aplayer,
                                   struct Treaty *ptreaty)
{
  srv_ai().treaty_evaluate(pplayer, aplayer, ptreaty);
}
inline void srv_ai_treaty_accepted(struct player *pplayer,
                                   struct player *aplayer,
                                   struct Treaty *ptreaty)
{
  srv_ai().treaty_accepted(pplayer, aplayer, ptreaty);
}
inline void srv_ai_eval_buildings(struct city *pcity)
{
  srv_ai().eval_buildings(pcity);
}
inline void srv_ai_advisor_choose_building(struct city *pcity,
                                           struct ai_choice *choice)
{
  srv_ai().advisor_choose_building(pcity, choice);
}
inline void srv_ai_city_infrastructure_cache(struct city *pcity)
{
  srv_ai().city_infrastructure_cache(pcity);
}
inline int srv_ai_next_tech_goal(struct player *pplayer)
{
  return srv_ai().next_tech_goal(pplayer);
}
inline void srv_ai_unit_new_role(struct unit *punit, enum ai_unit_task task,
                                 int x, int y)
{
  srv_ai().unit_new_role(punit, task, x, y);
}
inline bool srv_ai_unit_move(struct unit *punit, int x, int y)
{
  return srv_ai().unit_move(punit, x, y);
}
inline bool srv_ai_manage_explorer(struct unit *punit)
{
  return srv_ai().manage_explorer(punit);
}
inline void srv_ai_auto_settlers(void)
{
  srv_ai().auto_settlers();
}
inline void srv_ai_unit_types_loaded(void)
{
  srv_ai().unit_types_loaded();
}
