/*
 * savegame: a whole game as a section file: game_save fills an empty file
 * that the caller then writes (autosave, the "save" command); game_load
 * restores the game from a file the caller has read ("load", -f).
 *
 * PLACEHOLDER until saved games are written: see savegame.cpp.
 */
#pragma once

struct section_file;

void game_save(struct section_file *file);
void game_load(struct section_file *file);
