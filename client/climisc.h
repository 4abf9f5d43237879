/* Client utilities: removal of units, cities and players, client-side
 * events, centring on something, and report freezing. */
#pragma once

#include <cstddef>

#include "events.h"

struct city;
struct player;
struct player_spaceship;
struct unit;
struct Clause;

void client_remove_unit(struct unit *punit);
void client_remove_city(struct city *pcity);
void client_remove_player(int plrno);

/* A message as if the server had sent it (the text is cut at 1535 bytes
 * on a character boundary). */
void create_event(int x, int y, enum event_type event, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

void center_on_something(void);

/* The steps of the research, global warming and nuclear winter icons,
 * always within the tileset's eight icons of each. */
int client_research_sprite(void);
int client_warming_sprite(void);
int client_cooling_sprite(void);

void reports_freeze(void);
void reports_thaw(void);
void reports_force_thaw(void);
void reports_freeze_till(int request_id);

/* The terrain work going on at the tile, as "Name(turns)/..."; returns
 * the number of activities listed. */
int concat_tile_activity_text(char *buf, size_t size, int x, int y);

/* A duration in seconds as a text for the timeout label. */
void format_duration(char *buffer, size_t buffer_size, int duration);

/* The texts of the diplomacy, spaceship and unit panels.  The spaceship
 * and unit texts live in static buffers overwritten by the next call; the
 * spaceship text without a ship is a sample for sizing widgets. */
void client_diplomacy_clause_string(char *buf, size_t bufsiz,
                                    const struct Clause *pclause);
const char *get_spaceship_descr(const struct player_spaceship *pship);
const char *unit_description(const struct unit *punit);

/* The city on the unit's tile (distance 0), else the one nearest to it,
 * a city of the unit's owner winning a tie; none gives distance -1. */
struct city *get_nearest_city(const struct unit *punit, int *sq_dist);
const char *get_nearest_city_text(const struct city *pcity, int sq_dist,
                                  char *buf, size_t bufsz);

/* Every city of ours that builds from and can build to changes to it;
 * the reports wait for the server's answer to the last change. */
void client_change_all(int from, int to);
/* The city report's buy command, refused with a message for coinage or
 * too little gold. */
void cityrep_buy(struct city *pcity);

/* Writes the chat output's text to zyrgame.log in the working directory
 * and reports the result in the chat output. */
void write_chatline_content(const char *txt);

/* Destroys the units an investigation of the city showed. */
void city_free_info_units(struct city *pcity);
