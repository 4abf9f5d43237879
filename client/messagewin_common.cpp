/* The messages window model: the list of server messages, refreshed in
 * the GUI once nothing freezes it. */
#include "messagewin_common.h"

#include <vector>

#include "freeze.h"
#include "mem.h"
#include "messagewin_g.h"
#include "packets.h"

namespace {

/* Never destroyed, so that the texts it holds stay reachable to the end
 * (they are freed by clear_notify_window). */
std::vector<struct message> &messages = *new std::vector<struct message>;
struct freeze_counter frozen;
bool change = false;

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

}  // namespace

void add_notify_window(struct packet_generic_message *packet)
{
  struct message msg;

  msg.descr = mystrdup(packet->message);
  msg.x = packet->x;
  msg.y = packet->y;
  msg.event = packet->event;
  messages.push_back(msg);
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

namespace {

void update_if_changed(void)
{
  if (change) {
    update_meswin_dialog();
  }
}

}  // namespace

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
