/* Client goto and patrol: the route line drawn while the player picks a
 * destination, the edge counters it is drawn with, and the routes sent to
 * the server. */
#pragma once

struct pf_parameter;
struct pf_path;
struct unit;

void init_client_goto(void);
void free_client_goto(void);
void enter_goto_state(struct unit *punit);
void exit_goto_state(void);
bool goto_is_active(void);
void goto_add_waypoint(void);
bool goto_pop_waypoint(void);
/* Moves the end of the route to the tile. */
void draw_line(int dest_x, int dest_y);
void get_line_dest(int *x, int *y);
void send_goto_route(struct unit *punit);
void send_patrol_route(struct unit *punit);
void send_goto_path(struct unit *punit, struct pf_path *path);
/* How many legs are drawn from the tile in the map direction; 0 when the
 * neighbour is off the map. */
int get_drawn(int x, int y, int dir);
/* None when the unit stands in an allied city; the caller frees the path. */
struct pf_path *path_to_nearest_allied_city(struct unit *punit);
void fill_client_goto_parameter(struct unit *punit,
                                struct pf_parameter *parameter);
