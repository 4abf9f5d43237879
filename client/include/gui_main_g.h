/* Main window and event loop of the GUI: start-up, the socket watch, the
 * connection list and the unit stack panel. */
#pragma once

struct unit;

/* Once at start-up, before the network starts. */
void ui_init(void);
/* Runs the GUI until the user quits; sets the client state to pre-game
 * when ready. */
void ui_main(int argc, char *argv[]);
/* From now on readable data on sock leads to input_from_server(sock). */
void add_net_input(int sock);
void remove_net_input(void);
void update_conn_list_dialog(void);
/* Slot idx of the unit stack panel (-1: the focus unit's own slot). */
void set_unit_icon(int idx, struct unit *punit);
void set_unit_icons_more_arrow(bool onoff);
/* The number of icon slots below the focus unit's. */
extern int num_units_below;
/* The "none" sound plugin's only sound. */
void sound_bell(void);
