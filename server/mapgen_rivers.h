/*
 * mapgen_rivers: rivers traced across the land of generators 1 and 5.
 * Each river starts on a suitable land tile and steps to the orthogonal
 * neighbour that a fixed series of tests likes best, until it reaches the
 * sea or another river; a river that gets stuck leaves no trace.
 */
#pragma once

/* Bit numbers of the river map. */
enum river_map_type {
  RS_BLOCKED = 0, /* no river may go here */
  RS_RIVER = 1    /* part of the river being traced */
};

/* Makes rivers until their total length reaches the share the settings
 * ask for, or 32767 start attempts were made.  Needs the height map. */
void make_rivers(void);
