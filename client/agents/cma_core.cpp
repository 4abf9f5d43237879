/* City governor agent.  A city is governed while it carries the parameter
 * attribute; every change of it asks the optimiser for the best
 * arrangement and, when that differs from the city's, sends the worker and
 * specialist requests and checks the outcome. */
#include "cma_core.h"

#include <cstring>

#include "agents.h"
#include "attribute_store.h"
#include "city.h"
#include "city_refresh.h"
#include "citydlg_common.h"
#include "citydlg_g.h"
#include "cityrep_g.h"
#include "climisc.h"
#include "connection.h"
#include "dataio.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "timing.h"
#include "zyrclient.h"

namespace {

// Keeps governed cities on the arrangement the optimiser picks for their stored parameter. A
// change notice leads through city_changed() to handle_city(), which queries the optimiser and has
// apply_result_on_server() send the difference as requests, wait for the answers and compare the
// outcome. The parameter attribute is the only mark that a city is governed, so releasing a city
// means deleting it. Packets handled during a wait can alter or remove the city, so code after a
// wait looks it up again by id. The agent must be registered under the name "CMA", which the waits
// and self-made notices use.
constexpr int MAX_TRIES = 5;
// Written as the first byte of a stored parameter; a value with another version is ignored on
// reading. Raise it whenever the stored layout changes.
constexpr int PARAMETER_VERSION = 2;

// Counters since the last cma_init(), handed out by cma_get_stats().
struct {
  struct timer *wall_timer;
  int apply_result_ignored, apply_result_applied, refresh_forced;
} stats;

// Indexed by stat number, so the order has to follow that of the stats; used in log lines.
const char *const stat_names[NUM_STATS] = {"FOOD", "SHIELD", "TRADE",
                                           "GOLD", "LUXURY", "SCIENCE"};

/* The cells that count as "used" in a result: on the map and not the
 * centre. */
bool is_result_cell(const struct city *pcity, int x, int y)
{
  int map_x, map_y;

  return !(x == CITY_MAP_SIZE / 2 && y == CITY_MAP_SIZE / 2)
         && city_map_to_map(&map_x, &map_y, pcity, x, y);
}

// Compares mood, specialists, production, surplus and worked cells exactly, and logs the first
// difference. The found_a_valid flag is not compared. The same cells with different yields count
// as different, which is how figures that disagree with the optimiser's are noticed.
bool results_are_equal(const struct city *pcity,
                       const struct cm_result *const result1,
                       const struct cm_result *const result2)
{
// Returns from the enclosing function on a mismatch, so it works only inside it.
#define T(x)                                                                  \
  if (result1->x != result2->x) {                                             \
    freelog(LOG_DEBUG, #x);                                                   \
    return false;                                                             \
  }
  T(disorder);
  T(happy);
  T(entertainers);
  T(scientists);
  T(taxmen);
#undef T
  for (int i = 0; i < NUM_STATS; i++) {
    if (result1->production[i] != result2->production[i]) {
      freelog(LOG_DEBUG, "production[%s]", stat_names[i]);
      return false;
    }
  }
  for (int i = 0; i < NUM_STATS; i++) {
    if (result1->surplus[i] != result2->surplus[i]) {
      freelog(LOG_DEBUG, "surplus[%s]", stat_names[i]);
      return false;
    }
  }
  city_map_iterate(x, y) {
    if (is_result_cell(pcity, x, y)
        && result1->worker_positions_used[x][y]
               != result2->worker_positions_used[x][y]) {
      freelog(LOG_DEBUG, "worker_positions_used");
      return false;
    }
  } city_map_iterate_end;
  return true;
}

// Production is taken before losses and surplus after them: a shield_prod of 8 with a shield_waste
// of 2 gives a production of 10. Luxury and science use one total for both. These figures must be
// formed as the optimiser forms its own, or matching arrangements would compare as different.
void copy_stats(const struct city *pcity, struct cm_result *result)
{
  result->production[FOOD] = pcity->food_prod;
  result->production[SHIELD] = pcity->shield_prod + pcity->shield_waste;
  result->production[TRADE] = pcity->trade_prod + pcity->corruption;
  result->production[GOLD] = pcity->tax_total;
  result->production[LUXURY] = pcity->luxury_total;
  result->production[SCIENCE] = pcity->science_total;

  result->surplus[FOOD] = pcity->food_surplus;
  result->surplus[SHIELD] = pcity->shield_surplus;
  result->surplus[TRADE] = pcity->trade_prod;
  result->surplus[GOLD] = city_gold_surplus(pcity);
  result->surplus[LUXURY] = pcity->luxury_total;
  result->surplus[SCIENCE] = pcity->science_total;

  result->disorder = city_unhappy(pcity);
  result->happy = city_happy(pcity);
}

// Expresses the city's present state in the optimiser's form, so that results_are_equal() can
// compare the two. The centre is worked without a citizen and is left out of the count.
void get_current_as_result(const struct city *pcity, struct cm_result *result)
{
  int worker = 0;

  // Cells skipped below, such as the centre and those off the map, thereby stay unused.
  memset(result->worker_positions_used, 0,
         sizeof(result->worker_positions_used));
  city_map_iterate_outwards(x, y) {
    if (is_result_cell(pcity, x, y)) {
      result->worker_positions_used[x][y] =
          pcity->city_map[x][y] == C_TILE_WORKER;
      if (result->worker_positions_used[x][y]) {
        worker++;
      }
    }
  } city_map_iterate_outwards_end;

  result->entertainers = pcity->ppl_elvis;
  result->scientists = pcity->ppl_scientist;
  result->taxmen = pcity->ppl_taxman;
  // Each citizen is either a worker or a specialist: 3 workers, 1 entertainer and 1 taxman make a
  // city of size 5.
  qv_assert(worker + result->entertainers + result->scientists + result->taxmen
            == pcity->size);
  result->found_a_valid = true;
  copy_stats(pcity, result);
}

void print_city(const struct city *pcity)
{
  freelog(LOG_NORMAL, "print_city(city='%s'(id=%d))", pcity->name, pcity->id);
  freelog(LOG_NORMAL, "  size=%d, entertainers=%d, scientists=%d, taxmen=%d",
          pcity->size, pcity->ppl_elvis, pcity->ppl_scientist,
          pcity->ppl_taxman);
  freelog(LOG_NORMAL, "  workers at:");
  city_map_iterate(x, y) {
    if (pcity->city_map[x][y] == C_TILE_WORKER) {
      freelog(LOG_NORMAL, "    (%2d,%2d)", x, y);
    }
  } city_map_iterate_end;
  freelog(LOG_NORMAL, "  food    = %3d (%+3d)", pcity->food_prod,
          pcity->food_surplus);
  freelog(LOG_NORMAL, "  shield  = %3d (%+3d)", pcity->shield_prod,
          pcity->shield_surplus);
  freelog(LOG_NORMAL, "  trade   = %3d (%+3d)", pcity->trade_prod,
          pcity->trade_prod);
  freelog(LOG_NORMAL, "  gold    = %3d (%+3d)", pcity->tax_total,
          city_gold_surplus(pcity));
  freelog(LOG_NORMAL, "  luxury  = %3d", pcity->luxury_total);
  freelog(LOG_NORMAL, "  science = %3d", pcity->science_total);
}

// Logs the result as a grid, with '-' outside the city's area, 'c' for the centre, 'w' for a
// worked cell and '.' for an unused one, followed by the people and the figures.
void print_result(const struct city *pcity, const struct cm_result *result)
{
  int worker = 0;

  freelog(LOG_NORMAL, "print_result(result=%p)", (const void *)result);
  freelog(LOG_NORMAL, "print_result:  found_a_valid=%d disorder=%d happy=%d",
          result->found_a_valid, result->disorder, result->happy);
  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    char line[CITY_MAP_SIZE + 1];

    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      if (!is_valid_city_coords(x, y)) {
        line[x] = '-';
      } else if (x == CITY_MAP_SIZE / 2 && y == CITY_MAP_SIZE / 2) {
        line[x] = 'c';
      } else if (result->worker_positions_used[x][y]) {
        line[x] = 'w';
        worker++;
      } else {
        line[x] = '.';
      }
    }
    line[CITY_MAP_SIZE] = '\0';
    freelog(LOG_NORMAL, "print_result: %s", line);
  }
  (void)pcity;
  freelog(LOG_NORMAL, "print_result:  people: W/E/S/T %d/%d/%d/%d", worker,
          result->entertainers, result->scientists, result->taxmen);
  for (int i = 0; i < NUM_STATS; i++) {
    freelog(LOG_NORMAL, "print_result:  %10s production=%d surplus=%d",
            cm_get_stat_name(static_cast<enum cm_stat>(i)),
            result->production[i], result->surplus[i]);
  }
}

/* Whether the city still exists, is ours and governed; a city that
 * changed hands is released. */
bool check_city(int city_id, struct cm_parameter *parameter)
{
  struct city *pcity = find_city_by_id(city_id);
  struct cm_parameter dummy;

  if (!parameter) {
    parameter = &dummy;
  }
  if (!pcity
      || !cma_get_parameter(ATTR_CITY_CMA_PARAMETER, city_id, parameter)) {
    return false;
  }
  if (!game.player_ptr || pcity->owner != game.player_idx) {
    create_event(pcity->x, pcity->y, E_CITY_CMA_RELEASE,
                 "CMA: You lost control of %s. Detaching from city.",
                 pcity->name);
    cma_release_city(pcity);
    return false;
  }
  return true;
}

// Brings the city to the given result and tells whether it got there. Nothing is sent if it
// already matches. Otherwise only the differences are sent, in four steps whose order matters:
// people are first freed from cells and roles, then placed. For example, with 3 workers and 2
// scientists going to 4 workers and 1 scientist, where 2 of the cells stay, one cell is freed, one
// scientist becomes an entertainer and two new cells are taken.
bool apply_result_on_server(struct city *pcity,
                            const struct cm_result *const result)
{
  int first_request_id = 0, last_request_id = 0, worker = 0;
  struct cm_result current_state;
  // Kept apart because pcity may not outlive the wait below.
  const int city_id = pcity->id;

  qv_assert(result->found_a_valid);
  get_current_as_result(pcity, &current_state);
  if (results_are_equal(pcity, result, &current_state)) {
    stats.apply_result_ignored++;
    return true;
  }
  stats.apply_result_applied++;
  freelog(LOG_DEBUG, "apply_result(city='%s'(%d))", pcity->name, pcity->id);

  // Holds the requests back so that they go out together. The return above comes before this, so
  // buffering is always paired with the unbuffering below.
  connection_do_buffer(&aconnection);

  city_map_iterate(x, y) {
    if (is_result_cell(pcity, x, y) && result->worker_positions_used[x][y]) {
      worker++;
    }
  } city_map_iterate_end;
  // A result for another city size could not be carried out, so both sides are logged before the
  // program stops.
  if (worker + result->entertainers + result->scientists + result->taxmen
      != pcity->size) {
    print_city(pcity);
    print_result(pcity, result);
    die("the governor's result does not match the size of %s", pcity->name);
  }

  // Records the first and last request ids for the wait. An id of 0 means that no request was
  // sent: the ids 0, 41, 42, 0, 43 give the range 41 to 43.
  auto note = [&](int id) {
    if (id == 0) {
      return;
    }
    last_request_id = id;
    if (first_request_id == 0) {
      first_request_id = id;
    }
  };

  /* a. Free the worked cells the result does not use. */
  city_map_iterate_outwards(x, y) {
    if (is_result_cell(pcity, x, y) && pcity->city_map[x][y] == C_TILE_WORKER
        && !result->worker_positions_used[x][y]) {
      note(city_toggle_worker(pcity, x, y));
    }
  } city_map_iterate_outwards_end;

  /* b. Surplus scientists and taxmen become entertainers. */
  for (int i = 0; i < pcity->ppl_scientist - result->scientists; i++) {
    note(city_change_specialist(pcity, SP_SCIENTIST, SP_ELVIS));
  }
  for (int i = 0; i < pcity->ppl_taxman - result->taxmen; i++) {
    note(city_change_specialist(pcity, SP_TAXMAN, SP_ELVIS));
  }

  /* c. Take the cells the result uses. */
  city_map_iterate_outwards(x, y) {
    if (is_result_cell(pcity, x, y) && result->worker_positions_used[x][y]
        && pcity->city_map[x][y] != C_TILE_WORKER) {
      // A cell the result uses must be free by now; one that is unavailable would mean that the
      // result was computed from another state.
      qv_assert(pcity->city_map[x][y] == C_TILE_EMPTY);
      note(city_toggle_worker(pcity, x, y));
    }
  } city_map_iterate_outwards_end;

  /* d. Missing scientists and taxmen come from the entertainers. */
  for (int i = 0; i < result->scientists - pcity->ppl_scientist; i++) {
    note(city_change_specialist(pcity, SP_ELVIS, SP_SCIENTIST));
  }
  for (int i = 0; i < result->taxmen - pcity->ppl_taxman; i++) {
    note(city_change_specialist(pcity, SP_ELVIS, SP_TAXMAN));
  }

  // Cells and specialists already agree, yet the results differ, so the difference lies in the
  // yields or the mood. Asking the server for a refresh gets fresh figures to compare.
  if (last_request_id == 0) {
    struct packet_generic_integer packet = {pcity->id};

    first_request_id = last_request_id = send_packet_generic_integer(
        &aconnection, PACKET_CITY_REFRESH, &packet);
    stats.refresh_forced++;
  }

  reports_freeze_till(last_request_id);
  // Must come before the wait, which would otherwise be for requests still held in the buffer.
  connection_do_unbuffer(&aconnection);

  // If even the refresh was not sent, there is nothing to wait for, and wait_for_requests()
  // asserts ids other than 0.
  if (first_request_id != 0 && last_request_id != 0) {
    wait_for_requests("CMA", first_request_id, last_request_id);
  }
  if (!check_city(city_id, nullptr)) {
    return false;
  }

  // The wait handled packets, so the old pointer may be stale.
  pcity = find_city_by_id(city_id);
  get_current_as_result(pcity, &current_state);
  freelog(LOG_DEBUG, "apply_result: return");

  const bool success = results_are_equal(pcity, result, &current_state);

  if (!success) {
    // The optimiser's cached answers led to figures that the city does not show, so the next try
    // must compute afresh.
    cm_clear_cache(pcity);
  }
  return success;
}

// An empty value deletes the attribute, since cma_get_parameter() takes length 0 as ungoverned. It
// needs only the id, so it also works for a city that is gone.
void release_city(int city_id)
{
  attr_city_set(ATTR_CITY_CMA_PARAMETER, city_id, 0, nullptr);
}

// Tries up to MAX_TRIES times to bring a city to its best arrangement. It ends early when the city
// is no longer governed, when no arrangement meets the parameter, or when a result is applied. The
// parameter is read again on each try, so a change made during a wait takes effect.
void handle_city(int city_id)
{
  struct city *pcity = find_city_by_id(city_id);
  bool handled = false;

  if (!pcity) {
    return;
  }
  freelog(LOG_DEBUG, "handle_city(city='%s'(%d) pos=(%d,%d) owner=%s)",
          pcity->name, pcity->id, pcity->x, pcity->y,
          city_owner(pcity) ? city_owner(pcity)->name : "(none)");
  freelog(LOG_DEBUG, "START handle city='%s'(%d)", pcity->name, pcity->id);

  for (int i = 0; i < MAX_TRIES; i++) {
    struct cm_parameter parameter;
    struct cm_result result;

    freelog(LOG_DEBUG, "  try %d", i);
    if (!check_city(city_id, &parameter)) {
      // Counts as handled: either nothing was governed or check_city() has already released the
      // city.
      handled = true;
      break;
    }
    pcity = find_city_by_id(city_id);
    cm_query_result(pcity, &parameter, &result);
    if (!result.found_a_valid) {
      freelog(LOG_DEBUG, "  no valid found result");
      // The optimiser found nothing that meets the demands, so retrying would not help and the
      // city goes back to the player.
      create_event(pcity->x, pcity->y, E_CITY_CMA_RELEASE,
                   "CMA: The agent can't fulfill the requirements for %s. "
                   "Passing back control.",
                   pcity->name);
      cma_release_city(pcity);
      handled = true;
      break;
    }
    if (apply_result_on_server(pcity, &result)) {
      freelog(LOG_DEBUG, "  ok");
      handled = true;
      break;
    }
    freelog(LOG_DEBUG, "  doesn't cleanly apply");
    // The player is told only after the first failure. The check is repeated because the failure
    // may come from having lost the city.
    if (i == 0 && check_city(city_id, nullptr)) {
      pcity = find_city_by_id(city_id);
      create_event(pcity->x, pcity->y, E_NOEVENT,
                   "CMA: %s has changed and the calculated result can't be "
                   "applied. Will retry.",
                   pcity->name);
    }
  }

  pcity = find_city_by_id(city_id);
  // Reached unhandled only when each try failed; detaching stops the governor from sending
  // requests for this city on every later change.
  if (!handled && pcity) {
    freelog(LOG_DEBUG, "  not handled");
    create_event(pcity->x, pcity->y, E_CITY_CMA_RELEASE,
                 "CMA: %s has changed multiple times. This may be an error "
                 "in Quorvan or bad luck. The CMA will detach itself from "
                 "the city now.",
                 pcity->name);
    cma_release_city(pcity);
    freelog(LOG_ERROR,
            "CMA: %s has changed multiple times due to an error in Quorvan. "
            "Please send a saved game that can reproduce this to the "
            "project's bug-report address.",
            pcity->name);
  }
  freelog(LOG_DEBUG, "END handle city=(%d)", city_id);
}

// Serves new and changed cities alike. The notice may be older than the city's removal, hence the
// null test. Cached answers describe the old state and are dropped first; an ungoverned city then
// goes no further than check_city().
void city_changed(int city_id)
{
  struct city *pcity = find_city_by_id(city_id);

  if (pcity) {
    cm_clear_cache(pcity);
    handle_city(city_id);
  }
}

// The attribute is keyed by city id, so leaving it would make a later city with that id appear
// governed.
void city_remove(int city_id)
{
  release_city(city_id);
}

// Nothing to do at a turn start, as the governor acts on city changes.
void new_turn(void) {}

} // namespace

// Called from agents_init() once the registry is empty. It resets the optimiser and the counters
// before registering, so no notice can arrive ahead of them.
void cma_init(void)
{
  freelog(LOG_DEBUG, "sizeof(struct cm_result)=%d",
          static_cast<int>(sizeof(struct cm_result)));
  freelog(LOG_DEBUG, "sizeof(struct cm_parameter)=%d",
          static_cast<int>(sizeof(struct cm_parameter)));

  /* The optimiser's caches start empty with the agent. */
  cm_init();
  stats.wall_timer = renew_timer(stats.wall_timer, TIMER_USER, TIMER_ACTIVE);
  stats.apply_result_ignored = 0;
  stats.apply_result_applied = 0;
  stats.refresh_forced = 0;

  // Zeroed, so the unit callbacks stay null and unit notices are not queued for this agent.
  struct agent self = {};

  // Has to equal the name passed to wait_for_requests() and cause_a_city_changed_for_agent(),
  // which assert that the agent is found.
  sz_strlcpy(self.name, "CMA");
  // The lowest level register_agent() accepts, so no agent runs ahead of the governor.
  self.level = 1;
  self.turn_start_notify = new_turn;
  self.city_callbacks[CB_NEW] = city_changed;
  self.city_callbacks[CB_REMOVE] = city_remove;
  self.city_callbacks[CB_CHANGE] = city_changed;
  register_agent(&self);
}

// Applies a result once to a city that must not be governed, as the governor would compete for the
// same workers. A result without a valid arrangement sends nothing and returns true.
bool cma_apply_result(struct city *pcity, const struct cm_result *const result)
{
  qv_assert(!cma_is_city_under_agent(pcity, nullptr));
  if (result->found_a_valid) {
    return apply_result_on_server(pcity, result);
  }
  return true;
}

// The parameter is stored before the notice is raised, because handle_city() does nothing for a
// city without one. Unless the queue is frozen or running, the first arrangement, with its waits,
// happens inside this call, so look the city up again afterwards.
void cma_put_city_under_agent(struct city *pcity,
                              const struct cm_parameter *const parameter)
{
  freelog(LOG_DEBUG, "cma_put_city_under_agent(city='%s'(%d))", pcity->name,
          pcity->id);
  qv_assert(game.player_ptr && pcity->owner == game.player_idx);
  cma_set_parameter(ATTR_CITY_CMA_PARAMETER, pcity->id, parameter);
  cause_a_city_changed_for_agent("CMA", pcity);
  freelog(LOG_DEBUG, "cma_put_city_under_agent: return");
}

// The attribute goes first, so that the dialog and report updates already find the city
// ungoverned.
void cma_release_city(struct city *pcity)
{
  release_city(pcity->id);
  refresh_city_dialog(pcity);
  city_report_dialog_update_city(pcity);
}

// The caller's parameter may be null and is written only when the city is governed.
bool cma_is_city_under_agent(struct city *pcity,
                             struct cm_parameter *parameter)
{
  struct cm_parameter my_parameter;

  if (!cma_get_parameter(ATTR_CITY_CMA_PARAMETER, pcity->id, &my_parameter)) {
    return false;
  }
  if (parameter) {
    *parameter = my_parameter;
  }
  return true;
}

/* A stored value of another length or version is logged and counts as
 * no parameter. */
bool cma_get_parameter(int attr, int city_id, struct cm_parameter *parameter)
{
  unsigned char buffer[CMA_PARAMETER_SIZE];
  const size_t len = attr_city_get(attr, city_id, sizeof(buffer), buffer);

  if (len == 0) {
    return false;
  }
  if (len != CMA_PARAMETER_SIZE) {
    freelog(LOG_ERROR, "governor parameter of city %d has %d bytes; ignored",
            city_id, static_cast<int>(len));
    return false;
  }

  struct data_in din;
  int version, dummy;

  dio_input_init(&din, buffer, len);
  dio_get_uint8(&din, &version);
  if (version != PARAMETER_VERSION) {
    freelog(LOG_ERROR, "governor parameter of city %d has version %d; ignored",
            city_id, version);
    return false;
  }
  // Reads in exactly the order cma_set_parameter() writes. The fields are 16 bits wide and read as
  // signed, so they can hold -32768 to 32767.
  for (int i = 0; i < NUM_STATS; i++) {
    dio_get_sint16(&din, &parameter->minimal_surplus[i]);
    dio_get_sint16(&din, &parameter->factor[i]);
  }
  dio_get_sint16(&din, &parameter->happy_factor);
  dio_get_uint8(&din, &dummy);
  parameter->factor_target = static_cast<enum factor_target>(dummy);
  dio_get_bool8(&din, &parameter->require_happy);
  // These two are not stored; each read sets them to fixed values, whatever the caller of
  // cma_set_parameter() had in them.
  parameter->allow_disorder = false;
  parameter->allow_specialists = true;
  return true;
}

// Stores the parameter as a version byte, a minimal surplus and a factor for each stat, then the
// happy factor, the target and the happy flag: 1 + 6 * 4 + 2 + 1 + 1 = 29 bytes for six stats.
// Writing it makes the city governed but does not start the governor.
void cma_set_parameter(int attr, int city_id,
                       const struct cm_parameter *parameter)
{
  unsigned char buffer[CMA_PARAMETER_SIZE];
  struct data_out dout;

  dio_output_init(&dout, buffer, sizeof(buffer));
  dio_put_uint8(&dout, PARAMETER_VERSION);
  for (int i = 0; i < NUM_STATS; i++) {
    dio_put_uint16(&dout, parameter->minimal_surplus[i]);
    dio_put_uint16(&dout, parameter->factor[i]);
  }
  dio_put_uint16(&dout, parameter->happy_factor);
  dio_put_uint8(&dout, parameter->factor_target);
  dio_put_bool8(&dout, parameter->require_happy);
  // A field added here without adjusting the size constant stops at this point and not at a later
  // read.
  qv_assert(dio_output_used(&dout) == CMA_PARAMETER_SIZE);
  attr_city_set(attr, city_id, CMA_PARAMETER_SIZE, buffer);
}

void cma_get_stats(struct cma_stats *out)
{
  out->apply_result_ignored = stats.apply_result_ignored;
  out->apply_result_applied = stats.apply_result_applied;
  out->refresh_forced = stats.refresh_forced;
}
