/*
 * gamelog: the game log.
 *
 * Placeholder: only what the start-up calls is declared so far.
 */
#ifndef ZYR_GAMELOG_H
#define ZYR_GAMELOG_H

/* Remembers the file name (none: no game log) and sets the level to 20. */
void gamelog_init(const char *filename);
void gamelog_set_level(int level);
/* Writes one entry. */
void gamelog(int level, const char *message, ...)
    __attribute__((format(printf, 2, 3)));

#endif /* ZYR_GAMELOG_H */
