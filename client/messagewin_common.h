/* The messages window model. */
#pragma once

struct packet_generic_message;

struct message {
  char *descr;
  int x, y;
  int event;
  bool location_ok; /* x and y are both not -1 */
  bool city_ok;     /* the tile holds a city of ours */
  bool visited;     /* the user has looked at it */
};

void add_notify_window(struct packet_generic_message *packet);
void clear_notify_window(void);
int get_num_messages(void);
const struct message *get_message(int index);
void set_message_visited_state(int index, bool visited);
/* Refreshes the open window once nothing freezes it. */
void update_meswin_dialog(void);
void meswin_popup_city(int index);
void meswin_goto(int index);
void meswin_double_click(int index);
void meswin_freeze(void);
void meswin_thaw(void);
void meswin_force_thaw(void);
