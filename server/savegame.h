/*
 * savegame: a whole game as a section file: game_save fills an empty file
 * that the caller then writes (autosave, the "save" command); game_load
 * restores the game from a file the caller has read ("load", -f).
 */
#pragma once

#include <string>

struct section_file;

void game_save(struct section_file *file);
/* False when the file cannot be loaded (logged, and the reason in *error
 * when given); the game is then only partly loaded and must be freed. */
bool game_load(struct section_file *file, std::string *error = nullptr);
