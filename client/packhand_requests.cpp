/* Requests in flight, the freeze and thaw hints, and the packets that
 * answer one question of the client. */
#include "packhand.h"

#include <cstring>
#include <vector>

#include "agents.h"
#include "attribute_store.h"
#include "city.h"
#include "climisc.h"
#include "control.h"
#include "dialogs_g.h"
#include "game.h"
#include "log.h"
#include "mapctrl_g.h"
#include "options.h"
#include "player.h"
#include "repodlgs_g.h"
#include "unit.h"
#include "zyrclient.h"

namespace {

/* Request ids the reports wait for; 0 marks a free slot. */
std::vector<int> reports_thaw_requests;

// True when the AI plays our side and the option for popups under AI control is off. Without a
// player it is false, so the dialogs still open.
bool ai_suppresses_popups(void)
{
  return game.player_ptr && game.player_ptr->ai.control && !ai_popup_windows;
}

} // namespace

// Opens the bracket around the answers to one request. The server names no id here: it is worked
// out from the last one finished, so a missed bracket would shift all later ids. While the bracket
// is open the current id is nonzero.
void handle_processing_started(void)
{
  if (aconnection.client.request_id_of_currently_handled_packet != 0) {
    /* Two starts in a row break the protocol: the first bracket is taken
     * as finished, so that the agents' freeze stays balanced. */
    packhand_log_bad(
        "processing of request %d started twice; resyncing",
        aconnection.client.request_id_of_currently_handled_packet);
    // This stores the first id as the last one seen, so the id computed below is the one after it.
    handle_processing_finished();
  }
  agents_processing_started();

  aconnection.client.request_id_of_currently_handled_packet =
      get_next_request_id(aconnection.client.last_processed_request_id_seen);
  freelog(LOG_DEBUG, "start processing packet %d",
          aconnection.client.request_id_of_currently_handled_packet);
}

void handle_processing_finished(void)
{
  const int current =
      aconnection.client.request_id_of_currently_handled_packet;

  freelog(LOG_DEBUG, "finish processing packet %d", current);
  // Returning here keeps the agents' start and finish calls paired, and keeps 0 from being stored
  // as the last id seen, from which the next start counts.
  if (current == 0) {
    packhand_log_bad("processing finished without a start; ignored");
    return;
  }

  aconnection.client.last_processed_request_id_seen = current;
  aconnection.client.request_id_of_currently_handled_packet = 0;

  // Each slot holding this id thaws the reports once and becomes free, so an id registered twice
  // gives two thaws.
  for (int &id : reports_thaw_requests) {
    if (id != 0 && id == current) {
      id = 0;
      reports_thaw();
    }
  }
  agents_processing_finished();
}

// Registers a request whose end thaws the reports; the caller does the matching freeze. Freed
// slots are used again, so the list grows only when all its slots are waiting. The id must not be
// 0, since that would read as a free slot.
void set_reports_thaw_request(int request_id)
{
  for (int &id : reports_thaw_requests) {
    if (id == 0) {
      id = request_id;
      return;
    }
  }
  reports_thaw_requests.push_back(request_id);
}

// Freezes reports and agents until handle_thaw_hint() undoes both, apart from the thaw tied to a
// request id.
void handle_freeze_hint(void)
{
  freelog(LOG_DEBUG, "handle_freeze_hint");
  reports_freeze();
  agents_freeze_hint();
}

void handle_thaw_hint(void)
{
  freelog(LOG_DEBUG, "handle_thaw_hint");
  reports_thaw();
  agents_thaw_hint();
}

void notify_about_incoming_packet(struct connection *pc, int packet_type,
                                  int size)
{
  qv_assert(pc == &aconnection);
  freelog(LOG_DEBUG, "incoming packet={type=%d, size=%d}", packet_type, size);
}

void notify_about_outgoing_packet(struct connection *pc, int packet_type,
                                  int size, int request_id)
{
  qv_assert(pc == &aconnection);
  freelog(LOG_DEBUG, "outgoing packet={type=%d, size=%d, request_id=%d}",
          packet_type, size, request_id);
  qv_assert(request_id != 0);
}

// The packet has a single id for both questions: a city with that id is tried first, then a unit,
// and an id that fits neither is ignored. The cost is stored even when the dialog is held back.
void handle_incite_cost(struct packet_generic_values *packet)
{
  struct city *pcity = find_city_by_id(packet->id);
  struct unit *punit = find_unit_by_id(packet->id);

  if (pcity) {
    pcity->incite_revolt_cost = packet->value1;
    if (!ai_suppresses_popups()) {
      popup_incite_dialog(pcity);
    }
    return;
  }
  if (punit) {
    punit->bribe_cost = packet->value1;
    if (!ai_suppresses_popups()) {
      popup_bribe_dialog(punit);
    }
  }
}

// Here value1 is the city id and value2 the option bits. Only a city of our own is changed; any
// other id is ignored without a log entry.
void handle_city_options(struct packet_generic_values *preq)
{
  struct city *pcity =
      game.player_ptr ? player_find_city_by_id(game.player_ptr, preq->value1)
                      : nullptr;

  if (!pcity) {
    return;
  }
  pcity->city_options = static_cast<unsigned int>(preq->value2);
}

void handle_city_name_suggestion(struct packet_city_name_suggestion *packet)
{
  struct unit *punit =
      game.player_ptr ? player_find_unit_by_id(game.player_ptr, packet->id)
                      : nullptr;

  if (!punit) {
    freelog(LOG_VERBOSE, "city name suggestion for unit %d that is not ours",
            packet->id);
    return;
  }
  // Either the user confirms the name in a dialog, or the suggestion goes straight back to the
  // server as a build request.
  if (ask_city_name) {
    popup_newcity_dialog(punit, packet->name);
    return;
  }

  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  // The unit id and the name say all that is needed, so city and position are set to -1, as not
  // given.
  req.city_id = -1;
  req.x = -1;
  req.y = -1;
  sz_strlcpy(req.name, packet->name);
  send_packet_unit_request(&aconnection, &req, PACKET_UNIT_BUILD_CITY);
}

void handle_diplomat_action(struct packet_diplomat_action *packet)
{
  struct unit *pdiplomat =
      game.player_ptr
          ? player_find_unit_by_id(game.player_ptr, packet->diplomat_id)
          : nullptr;

  if (!pdiplomat) {
    packhand_log_bad("Received bad diplomat id %d in handle_diplomat_action()",
                     packet->diplomat_id);
    return;
  }
  if (packet->action_type == DIPLOMAT_BRIBE) {
    /* Here: let the user choose what the diplomat does. */
    process_diplomat_arrival(pdiplomat, packet->target_id);
  } else {
    packhand_log_bad("Received bad action %d in handle_diplomat_action()",
                     packet->action_type);
  }
}

// Overwrites the client's record of the city's buildings with the received list, then shows it.
// The diplomat must be ours, but the city may belong to anyone.
void handle_sabotage_list(struct packet_sabotage_list *packet)
{
  struct unit *punit =
      game.player_ptr
          ? player_find_unit_by_id(game.player_ptr, packet->diplomat_id)
          : nullptr;
  struct city *pcity = find_city_by_id(packet->city_id);

  if (!punit || !pcity) {
    return;
  }

  // Buildings past the end of the string count as absent: "101" makes 0 and 2 active and sets 1
  // and all from 3 on to none.
  const size_t len = strnlen(packet->improvements, PACKET_IMPROVEMENTS_LEN);

  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    const bool present =
        static_cast<size_t>(i) < len && packet->improvements[i] == '1';

    pcity->improvements[i] = present ? I_ACTIVE : I_NONE;
  }
  popup_sabotage_dialog(pcity);
}

void handle_endgame_report(struct packet_endgame_report *packet)
{
  popup_endgame_report_dialog(packet);
}

void handle_player_attribute_chunk(struct packet_attribute_chunk *chunk)
{
  if (!game.player_ptr) {
    return;
  }

  struct player *pplayer = game.player_ptr;

  // Must run before the test below, which looks at the block this call fills.
  generic_handle_attribute_chunk(pplayer, chunk);

  /* Complete only when this chunk was stored and closes the block. */
  if (chunk->offset + chunk->chunk_length == chunk->total_length
      && pplayer->attribute_block.data
      && pplayer->attribute_block.length == chunk->total_length) {
    // With a total of 1500, the chunk at offset 1000 with length 500 gets here, while one at
    // offset 500 with that length does not.
    attribute_restore();
  }
}
