/* The messages window model: the list of server messages, refreshed in
 * the GUI once nothing freezes it. */
#include "messagewin_common.h"

#include <vector>

#include "city.h"
#include "citydlg_g.h"
#include "freeze.h"
#include "game.h"
#include "map.h"
#include "mapview_common.h"
#include "mem.h"
#include "messagewin_g.h"
#include "options.h"
#include "packets.h"

namespace {

/* Never destroyed, so that the texts it holds stay reachable to the end
 * (they are freed by clear_notify_window). */
std::vector<struct message> &messages = *new std::vector<struct message>;
struct freeze_counter frozen;
bool change = false;

/* Whether the tile of each message holds a city of ours (cities change
 * hands between messages). */
void refresh_city_ok(void)
{
  for (struct message &m : messages) {
    /* Messages can come before the map. */
    struct city *pcity =
        m.location_ok && map.tiles && is_normal_map_pos(m.x, m.y)
            ? map_get_city(m.x, m.y)
            : nullptr;

    m.city_ok =
        pcity && game.player_ptr && city_owner(pcity) == game.player_ptr;
  }
}

} // namespace

void update_meswin_dialog(void)
{
  if (frozen.frozen()) {
    change = true;
    return;
  }
  change = false;
  if (is_meswin_open()) {
    real_update_meswin_dialog();
  }
}

void add_notify_window(struct packet_generic_message *packet)
{
  struct message msg;

  msg.descr = mystrdup(packet->message);
  msg.x = packet->x;
  msg.y = packet->y;
  msg.event = packet->event;
  msg.location_ok = msg.x != -1 && msg.y != -1;
  msg.city_ok = false;
  msg.visited = false;
  messages.push_back(msg);
  refresh_city_ok();
  update_meswin_dialog();
}

void clear_notify_window(void)
{
  for (struct message &msg : messages) {
    qv_free(msg.descr);
  }
  messages.clear();
  update_meswin_dialog();
}

int get_num_messages(void)
{
  return static_cast<int>(messages.size());
}

const struct message *get_message(int index)
{
  if (index < 0 || index >= get_num_messages()) {
    return nullptr;
  }
  return &messages[static_cast<size_t>(index)];
}

void set_message_visited_state(int index, bool visited)
{
  if (index >= 0 && index < get_num_messages()) {
    messages[static_cast<size_t>(index)].visited = visited;
  }
}

void meswin_popup_city(int index)
{
  const struct message *msg = get_message(index);

  if (!msg || !msg->city_ok) {
    return;
  }
  if (center_when_popup_city) {
    center_tile_mapcanvas(msg->x, msg->y);
  }

  struct city *pcity = map_get_city(msg->x, msg->y);

  if (pcity && city_owner(pcity) == game.player_ptr) {
    popup_city_dialog(pcity, false);
  }
}

void meswin_goto(int index)
{
  const struct message *msg = get_message(index);

  if (msg && msg->location_ok) {
    center_tile_mapcanvas(msg->x, msg->y);
  }
}

void meswin_double_click(int index)
{
  const struct message *msg = get_message(index);

  if (!msg) {
    return;
  }
  if (msg->city_ok
      && is_city_event(static_cast<enum event_type>(msg->event))) {
    meswin_popup_city(index);
  } else if (msg->location_ok) {
    meswin_goto(index);
  }
}

namespace {

void update_if_changed(void)
{
  if (change) {
    update_meswin_dialog();
  }
}

} // namespace

void meswin_freeze(void)
{
  frozen.freeze();
}

void meswin_thaw(void)
{
  frozen.thaw(update_if_changed);
}

void meswin_force_thaw(void)
{
  frozen.force_thaw(update_if_changed);
}
