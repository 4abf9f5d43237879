/*
 * gamelog: the game log, an append-only text file that records the course
 * of a game: the map at the start, notable events with their year, the end
 * of the game, and at each autosave a ranking and a status line of all
 * players.  It is written only when a file was named (-g) and only for
 * entries whose level does not exceed the setting `gamelog`.
 */
#pragma once

/* Entry levels with a form of their own; any other level is written as
 * "<year> <text>". */
enum gamelog_form_level {
  GAMELOG_MAP = 3,      /* map and detail lines */
  GAMELOG_END_TAG = 15, /* end-of-game tags */
  GAMELOG_STATUS = 16,  /* "STATUS ..." */
  GAMELOG_RANK = 17,    /* "RANK ..." */
  GAMELOG_CITIZENS = 19 /* "*** ..." */
};

/* The level the log starts with: standard detail. */
#define GAMELOG_DEFAULT_LEVEL 20

/* The detail level: entries above it are not written.  The setting
 * "gamelog" writes it directly. */
extern int gamelog_level;

/* Remembers the file name (none: no game log) and sets the level to 20. */
void gamelog_init(const char *filename);
void gamelog_set_level(int level);
int gamelog_get_level(void);

/* Writes one entry (the text is cut at 511 characters).  A file that
 * cannot be opened ends the server with status 1. */
void gamelog(int level, const char *message, ...)
    __attribute__((format(printf, 2, 3)));

/* The map, one level-3 line per native row: a blank for ocean, "." for
 * any other terrain. */
void gamelog_map(void);

/* The citizens, ranking and status lines of every non-barbarian player
 * (written after each autosave). */
void gamelog_save(void);
