/* Agents framework: queued notices of turns, cities and units for the
 * client's agents. */
#pragma once

struct city;
struct unit;

void agents_init(void);
void agents_free(void);
bool agents_busy(void);

void agents_disconnect(void);
void agents_processing_started(void);
void agents_processing_finished(void);
void agents_freeze_hint(void);
void agents_thaw_hint(void);
void agents_game_joined(void);
void agents_game_start(void);
void agents_before_new_turn(void);
void agents_start_turn(void);
void agents_new_turn(void);

void agents_unit_changed(struct unit *punit);
void agents_unit_new(struct unit *punit);
void agents_unit_remove(struct unit *punit);
void agents_city_changed(struct city *pcity);
void agents_city_new(struct city *pcity);
void agents_city_remove(struct city *pcity);

/* The freeze depth the notices above have left (processing brackets and
 * freeze hints). */
int agents_frozen_level(void);
