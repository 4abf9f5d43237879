/* The messages window model. */
#pragma once

struct packet_generic_message;

struct message {
  char *descr;
  int x, y;
  int event;
};

void add_notify_window(struct packet_generic_message *packet);
void clear_notify_window(void);
int get_num_messages(void);
const struct message *get_message(int index);
void meswin_freeze(void);
void meswin_thaw(void);
void meswin_force_thaw(void);
