/*
 * savegame: PLACEHOLDER bodies until saved games are written.
 */
#include "savegame.h"

#include "log.h"
#include "registry.h"

/* PLACEHOLDER: only the version, so that the file is a valid saved-game
 * header; nothing of the game itself is written yet. */
void game_save(struct section_file *file)
{
  secfile_insert_int(file, 11499, "game.version");
}

/* PLACEHOLDER: nothing is restored yet; the game stays as the caller
 * left it (freshly initialised). */
void game_load(struct section_file *file)
{
  (void) file;
  freelog(LOG_ERROR, "Saved games cannot be restored by this server yet.");
}
