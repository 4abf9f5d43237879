/* Unit action, nation, government and small dialogs of the GUI. */
#pragma once

#include "terrain.h" /* enum tile_special_type */

/* Declares the dialogs that client code asks the GUI to open or close for unit actions, nations,
   governments and notices. The structs are only named here because the functions take pointers to
   them, while terrain.h has to be included for the enum that the pillage dialog takes by value.
   The two functions that return bool only report whether such a dialog is open. */
struct city;
struct unit;
struct tile;
struct packet_nations_used;

void popup_notify_dialog(char *caption, char *headline, char *lines);
void popup_notify_goto_dialog(char *headline, char *lines, int x, int y);
void popup_races_dialog(void);
void popdown_races_dialog(void);
void races_toggles_set_sensitive(struct packet_nations_used *packet);
void popup_government_dialog(void);
void popup_incite_dialog(struct city *pcity);
void popup_bribe_dialog(struct unit *punit);
void popup_sabotage_dialog(struct city *pcity);
void popup_diplomat_dialog(struct unit *punit, int dest_x, int dest_y);
bool diplomat_dialog_is_open(void);
bool caravan_dialog_is_open(void);
void popup_caravan_dialog(struct unit *punit, struct city *phomecity,
                          struct city *pdestcity);
void popup_pillage_dialog(struct unit *punit,
                          enum tile_special_type may_pillage);
void popup_unit_connect_dialog(struct unit *punit, int dest_x, int dest_y);
void popup_unit_select_dialog(struct tile *ptile);
void popdown_all_game_dialogs(void);
