/* Agents framework.  Notices of cities, units and turns are queued, merged
 * and run lowest agent level first once nothing freezes them; an agent that
 * waits for its own requests gets no notices caused by them. */
#include "agents.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "city.h"
#include "cma_core.h"
#include "cma_fec.h"
#include "connection.h"
#include "log.h"
#include "mapctrl_common.h"
#include "player.h"
#include "support.h"
#include "timing.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

// Keeps a registry of agents and a queue of notices for them, and runs the queue when nothing
// freezes it. Game events pass through notify_all(), which queues a call for each interested
// agent, and call_handle_methods() then empties the queue. Freezes are counted, and the thaw that
// brings the count to zero starts the queue. An agent's callback may block in wait_for_requests(),
// during which further notices can arrive; they join the queue and the loop already running picks
// them up. All state is global, and agents_init() must come before any registration.
enum oct {
  OCT_NEW_TURN = 0,
  OCT_UNIT = 1,
  OCT_CITY = 2
};

// A registered agent with its bookkeeping. The two request ids form an inclusive range, and a
// first id of 0 means that the agent is not waiting.
struct my_agent {
  struct agent agent;
  int first_outstanding_request_id;
  int last_outstanding_request_id;
  struct {
    struct timer *network_wall_timer;
    int wait_at_network;
    int wait_at_network_requests;
  } stats;
};

// One queued notice. It holds ids and not pointers, since the city or unit may be gone by the time
// the call runs.
struct call {
  int agent_index; /* into agents.entries */
  enum oct type;
  enum callback_type cb_type;
  int arg;
};

// Only the first entries_used entries are valid; agent_index in a call refers to them.
struct {
  int entries_used;
  struct my_agent entries[MAX_AGENTS];
  std::vector<struct call> calls; /* front of the queue first */
} agents;

// Number of freezes not yet thawed; the queue runs only at zero.
int frozen_level = 0;
// False until the first freeze after agents_init() or agents_disconnect(); until then
// agents_busy() reports true.
bool initialized = false;
// Set while the queue is being run, so that a notice arriving inside a callback does not start a
// second, nested run.
bool currently_running = false;

// The comparison is exact and the first match wins; null if no agent has the name.
struct my_agent *agent_by_name(const char *name)
{
  for (int i = 0; i < agents.entries_used; i++) {
    if (strcmp(name, agents.entries[i].agent.name) == 0) {
      return &agents.entries[i];
    }
  }
  return nullptr;
}

int agent_index(const struct my_agent *agent)
{
  return static_cast<int>(agent - agents.entries);
}

// Queues a notice unless an identical one is already waiting, so ten changes of one city before a
// thaw cost one callback. Observers get no notices at all.
void enqueue_call(struct my_agent *agent, enum oct type,
                  enum callback_type cb_type, int arg)
{
  if (client_is_observer()) {
    return;
  }
  const struct call pcall = {agent_index(agent), type, cb_type, arg};
  bool found = false;

  for (const struct call &c : agents.calls) {
    if (c.agent_index == pcall.agent_index && c.type == type
        && c.cb_type == cb_type && c.arg == arg) {
      found = true;
      break;
    }
  }
  if (!found) {
    // New notices enter at the front, and the stable sort keeps that order, so within one level
    // the latest queued runs first.
    agents.calls.insert(agents.calls.begin(), pcall);
  }
  update_turn_done_button_state();
}

// Calls the pointer without a test for null: whoever queues a call must have checked that the
// agent has that callback.
void execute_call(const struct call &pcall)
{
  const struct agent &a = agents.entries[pcall.agent_index].agent;

  switch (pcall.type) {
  case OCT_NEW_TURN:
    a.turn_start_notify();
    break;
  case OCT_UNIT:
    a.unit_callbacks[pcall.cb_type](pcall.arg);
    break;
  case OCT_CITY:
    a.city_callbacks[pcall.cb_type](pcall.arg);
    break;
  }
}

// Runs queued calls until none is left, including those added by the callbacks themselves. Returns
// at once when frozen or already running; the calls then stay queued for the final thaw or the
// outer loop.
void call_handle_methods(void)
{
  if (currently_running || frozen_level > 0) {
    return;
  }
  currently_running = true;
  while (!agents.calls.empty()) {
    /* Calls of one level keep their queue order (stable sort). */
    std::stable_sort(agents.calls.begin(), agents.calls.end(),
                     [](const struct call &a, const struct call &b) {
                       return agents.entries[a.agent_index].agent.level
                              < agents.entries[b.agent_index].agent.level;
                     });
    // Copied and erased before it runs, because the callback may add to the vector and so
    // invalidate references into it. An identical notice raised during the callback is also queued
    // afresh instead of being merged with the one in progress.
    const struct call pcall = agents.calls.front();

    agents.calls.erase(agents.calls.begin());
    execute_call(pcall);
  }
  currently_running = false;
  update_turn_done_button_state();
}

void freeze(void)
{
  // The first freeze of a session discards any level left from before, so counting starts from
  // zero.
  if (!initialized) {
    frozen_level = 0;
    initialized = true;
  }
  frozen_level++;
}

/* A thaw without its freeze (a server's stray thaw hint) is logged and
 * leaves the level at zero. */
void thaw(void)
{
  if (frozen_level <= 0) {
    freelog(LOG_ERROR, "agents: thaw without freeze");
    frozen_level = 0;
    return;
  }
  frozen_level--;
  if (frozen_level == 0) {
    call_handle_methods();
  }
}

// True if the packet being handled answers a request the agent is waiting for. With the range 5 to
// 8, a packet for request 6 is ignored and one for request 9 is not; a current id of 0 belongs to
// no request.
bool is_outstanding_request(const struct my_agent *agent)
{
  if (agent->first_outstanding_request_id != 0
      && aconnection.client.request_id_of_currently_handled_packet != 0
      && agent->first_outstanding_request_id
             <= aconnection.client.request_id_of_currently_handled_packet
      && agent->last_outstanding_request_id
             >= aconnection.client.request_id_of_currently_handled_packet) {
    freelog(LOG_DEBUG, "A:%s: ignoring packet; outstanding [%d..%d] got=%d",
            agent->agent.name, agent->first_outstanding_request_id,
            agent->last_outstanding_request_id,
            aconnection.client.request_id_of_currently_handled_packet);
    return true;
  }
  return false;
}

// Queues the notice for each agent that has the callback and did not cause the event itself, then
// tries to run the queue. Here cb indexes the callback arrays, so it must be below CB_LAST.
void notify_all(enum oct type, enum callback_type cb, int id)
{
  for (int i = 0; i < agents.entries_used; i++) {
    struct my_agent *agent = &agents.entries[i];
    bool has = type == OCT_CITY ? agent->agent.city_callbacks[cb] != nullptr
                                : agent->agent.unit_callbacks[cb] != nullptr;

    if (has && !is_outstanding_request(agent)) {
      enqueue_call(agent, type, cb, id);
    }
  }
  call_handle_methods();
}

const char *owner_name(const struct player *pplayer)
{
  return pplayer ? pplayer->name : "(none)";
}

} // namespace

void agents_init(void)
{
  // Timers are found through the old count, so they are freed before it is reset.
  for (int i = 0; i < agents.entries_used; i++) {
    free_timer(agents.entries[i].stats.network_wall_timer);
  }
  agents.entries_used = 0;
  agents.calls.clear();
  frozen_level = 0;
  initialized = false;
  currently_running = false;

  // The agents register themselves here, so the registry has to be empty by now.
  cma_init();
  cmafec_init();
}

void agents_free(void)
{
  agents.calls.clear();
  for (int i = 0; i < agents.entries_used; i++) {
    free_timer(agents.entries[i].stats.network_wall_timer);
    agents.entries[i].stats.network_wall_timer = nullptr;
  }
  agents.entries_used = 0;
}

// Stores a copy of the description, so the caller's struct may be a local variable. The asserts
// hold the registry to MAX_AGENTS entries and the level above zero.
void register_agent(const struct agent *agent)
{
  qv_assert(agents.entries_used < MAX_AGENTS);
  qv_assert(agent->level > 0);

  struct my_agent *priv = &agents.entries[agents.entries_used];

  priv->agent = *agent;
  priv->first_outstanding_request_id = 0;
  priv->last_outstanding_request_id = 0;
  priv->stats.network_wall_timer = new_timer(TIMER_USER, TIMER_ACTIVE);
  priv->stats.wait_at_network = 0;
  priv->stats.wait_at_network_requests = 0;
  agents.entries_used++;
}

// True while agent work is pending or cannot start yet: before the first freeze, with calls
// queued, while frozen or running, or while an agent waits for requests.
bool agents_busy(void)
{
  if (!initialized || !agents.calls.empty() || frozen_level > 0
      || currently_running) {
    return true;
  }
  for (int i = 0; i < agents.entries_used; i++) {
    if (agents.entries[i].first_outstanding_request_id != 0) {
      return true;
    }
  }
  return false;
}

void agents_disconnect(void)
{
  freelog(LOG_DEBUG, "agents_disconnect()");
  // Queue and registry stay as they are; the next freeze starts counting from zero again.
  initialized = false;
}

void agents_processing_started(void)
{
  freeze();
}
void agents_processing_finished(void)
{
  thaw();
}
void agents_freeze_hint(void)
{
  freeze();
}
void agents_thaw_hint(void)
{
  thaw();
}

void agents_game_joined(void)
{
  freelog(LOG_DEBUG, "A: agents_game_joined()");
}
void agents_game_start(void)
{
  freelog(LOG_DEBUG, "A: agents_game_start()");
}
void agents_before_new_turn(void)
{
  freelog(LOG_DEBUG, "A: agents_before_new_turn()");
}
void agents_start_turn(void)
{
  freelog(LOG_DEBUG, "A: agents_start_turn()");
}

void agents_new_turn(void)
{
  for (int i = 0; i < agents.entries_used; i++) {
    struct my_agent *agent = &agents.entries[i];

    if (agent->agent.turn_start_notify && !is_outstanding_request(agent)) {
      // Turn notices have no callback kind or id, so CB_LAST and 0 fill those fields and
      // execute_call() ignores them.
      enqueue_call(agent, OCT_NEW_TURN, CB_LAST, 0);
    }
  }
  /* The queue runs at the next thaw. */
}

void agents_unit_changed(struct unit *punit)
{
  freelog(LOG_DEBUG,
          "A: agents_unit_changed(unit=%d) type=%s pos=(%d,%d) owner=%s",
          punit->id, unit_type(punit)->name, punit->x, punit->y,
          owner_name(unit_owner(punit)));
  notify_all(OCT_UNIT, CB_CHANGE, punit->id);
}

void agents_unit_new(struct unit *punit)
{
  freelog(LOG_DEBUG,
          "A: agents_new_unit(unit=%d) type=%s pos=(%d,%d) owner=%s",
          punit->id, unit_type(punit)->name, punit->x, punit->y,
          owner_name(unit_owner(punit)));
  notify_all(OCT_UNIT, CB_NEW, punit->id);
}

void agents_unit_remove(struct unit *punit)
{
  freelog(LOG_DEBUG,
          "A: agents_remove_unit(unit=%d) type=%s pos=(%d,%d) owner=%s",
          punit->id, unit_type(punit)->name, punit->x, punit->y,
          owner_name(unit_owner(punit)));
  // Passes only the id; the callback may run later, when the unit can no longer be looked up.
  notify_all(OCT_UNIT, CB_REMOVE, punit->id);
}

void agents_city_changed(struct city *pcity)
{
  freelog(LOG_DEBUG, "A: agents_city_changed(city='%s'(%d)) owner=%s",
          pcity->name, pcity->id, owner_name(city_owner(pcity)));
  notify_all(OCT_CITY, CB_CHANGE, pcity->id);
}

void agents_city_new(struct city *pcity)
{
  freelog(LOG_DEBUG, "A: agents_city_new(city='%s'(%d)) pos=(%d,%d) owner=%s",
          pcity->name, pcity->id, pcity->x, pcity->y,
          owner_name(city_owner(pcity)));
  notify_all(OCT_CITY, CB_NEW, pcity->id);
}

void agents_city_remove(struct city *pcity)
{
  freelog(LOG_DEBUG,
          "A: agents_city_remove(city='%s'(%d)) pos=(%d,%d) owner=%s",
          pcity->name, pcity->id, pcity->x, pcity->y,
          owner_name(city_owner(pcity)));
  notify_all(OCT_CITY, CB_REMOVE, pcity->id);
}

// Blocks the calling agent until its last request has been processed. Meanwhile the id range is
// set, so notices caused by those requests are not queued for this agent, while other agents still
// get them.
void wait_for_requests(const char *agent_name, int first_request_id,
                       int last_request_id)
{
  struct my_agent *agent = agent_by_name(agent_name);

  qv_assert(agent != nullptr);
  qv_assert(first_request_id != 0 && last_request_id != 0
            && first_request_id <= last_request_id);
  // One range per agent: a nested wait would overwrite the outer one.
  qv_assert(agent->first_outstanding_request_id == 0);

  const int index = agent_index(agent);

  agent->first_outstanding_request_id = first_request_id;
  agent->last_outstanding_request_id = last_request_id;
  start_timer(agent->stats.network_wall_timer);
  wait_till_request_got_processed(last_request_id);
  /* The registry is not rebuilt while packets are dispatched, but look the
   * record up again by index rather than trusting the pointer. */
  agent = &agents.entries[index];
  stop_timer(agent->stats.network_wall_timer);
  agent->stats.wait_at_network++;
  // Both ends count: requests 5 to 8 add 1 + 8 - 5 = 4.
  agent->stats.wait_at_network_requests +=
      (1 + last_request_id - first_request_id);
  freelog(LOG_DEBUG,
          "A:%s: waited %fs in total for network; requests=%d; "
          "waited %d times",
          agent->agent.name,
          read_timer_seconds(agent->stats.network_wall_timer),
          agent->stats.wait_at_network_requests, agent->stats.wait_at_network);
  // Clearing the range lets the agent receive notices again and lets agents_busy() go false.
  agent->first_outstanding_request_id = 0;
  agent->last_outstanding_request_id = 0;
}

// Queues a change for one agent only, without the test for outstanding requests, so an agent can
// ask for its own callback. It runs before the return unless the queue is frozen or already
// running.
void cause_a_unit_changed_for_agent(const char *name_of_calling_agent,
                                    struct unit *punit)
{
  struct my_agent *agent = agent_by_name(name_of_calling_agent);

  qv_assert(agent != nullptr && agent->agent.unit_callbacks[CB_CHANGE]);
  enqueue_call(agent, OCT_UNIT, CB_CHANGE, punit->id);
  call_handle_methods();
}

void cause_a_city_changed_for_agent(const char *name_of_calling_agent,
                                    struct city *pcity)
{
  struct my_agent *agent = agent_by_name(name_of_calling_agent);

  qv_assert(agent != nullptr && agent->agent.city_callbacks[CB_CHANGE]);
  enqueue_call(agent, OCT_CITY, CB_CHANGE, pcity->id);
  call_handle_methods();
}

int agents_frozen_level(void)
{
  return frozen_level;
}
