/* Agents framework: queued notices of turns, cities and units for the
 * client's agents. */
#pragma once

/* Declares how an agent describes itself and how the client reports events to it. An agent fills a
   struct agent and registers it after agents_init() has cleared the registry. Notices then reach
   its callbacks by id, possibly later than the event, once each freeze has been matched by a thaw. */
struct city;
struct unit;

/* Includes the terminating null, so a name has at most nine characters. */
#define MAX_AGENT_NAME_LEN 10
#define MAX_AGENTS 10

enum callback_type {
  CB_NEW = 0,
  CB_REMOVE = 1,
  CB_CHANGE = 2,
  /* Number of callback kinds, used as the array size; not a valid index. */
  CB_LAST = 3
};

/* A null callback means that the agent does not want that notice. */
struct agent {
  char name[MAX_AGENT_NAME_LEN];
  int level; /* lower runs first; > 0 */
  void (*turn_start_notify)(void);
  void (*city_callbacks[CB_LAST])(int city_id);
  void (*unit_callbacks[CB_LAST])(int unit_id);
};

void agents_init(void);
void agents_free(void);
void register_agent(const struct agent *agent);
bool agents_busy(void);

void agents_disconnect(void);
void agents_processing_started(void);
void agents_processing_finished(void);
void agents_freeze_hint(void);
void agents_thaw_hint(void);
void agents_game_joined(void);
void agents_game_start(void);
void agents_before_new_turn(void);
void agents_start_turn(void);
void agents_new_turn(void);

void agents_unit_changed(struct unit *punit);
void agents_unit_new(struct unit *punit);
void agents_unit_remove(struct unit *punit);
void agents_city_changed(struct city *pcity);
void agents_city_new(struct city *pcity);
void agents_city_remove(struct city *pcity);

void wait_for_requests(const char *agent_name, int first_request_id,
                       int last_request_id);
void cause_a_unit_changed_for_agent(const char *name_of_calling_agent,
                                    struct unit *punit);
void cause_a_city_changed_for_agent(const char *name_of_calling_agent,
                                    struct city *pcity);

/* The freeze depth the notices above have left (processing brackets and
 * freeze hints). */
int agents_frozen_level(void);
