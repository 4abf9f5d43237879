/* The messages window model: the list of server messages, refreshed in
 * the GUI once nothing freezes it. */
#include "messagewin_common.h"

#include <vector>

#include "mem.h"
#include "messagewin_g.h"
#include "packets.h"

namespace {

/* Never destroyed, so that the texts it holds stay reachable to the end
 * (they are freed by clear_notify_window). */
std::vector<struct message> &messages = *new std::vector<struct message>;
int frozen_level = 0;
bool change = false;

void update_meswin_dialog(void)
{
  if (frozen_level > 0) {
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

void meswin_freeze(void)
{
  frozen_level++;
}

void meswin_thaw(void)
{
  if (frozen_level == 0) {
    return;
  }
  frozen_level--;
  if (frozen_level == 0 && change) {
    update_meswin_dialog();
  }
}

void meswin_force_thaw(void)
{
  if (frozen_level > 0) {
    frozen_level = 1;
    meswin_thaw();
  }
}
