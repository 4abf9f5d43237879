/*
 * mapgen_islands: generators 2, 3 and 4, which build the map island by
 * island.  Each island is grown as a random blob in a shape buffer,
 * dropped where it touches no other land, and filled with terrain in
 * proportion to its size; islands meant for players get starting slots
 * in their island record.
 */
#pragma once

/* The state of one island-generator run. */
struct gen234_state {
  int isleindex;      /* continent number of the next island; 1 and 2 are the
                    poles, so islands start at 3 */
  int n, e, s, w;     /* box of the island being built: rows n .. s - 1,
                     columns w .. e - 1 */
  long int totalmass; /* land tiles the run aims at */
};

/* Three island sizes per player; falls back to generator 1 (map.generator
 * is lowered) with more than 85 per cent land or when no big islands fit. */
void mapgenerator2(void);
/* Many islands of similar size; falls back to 2 with more than 80 per
 * cent land or a map narrower or lower than 40. */
void mapgenerator3(void);
/* Islands for two or three players each; falls back to 3 with fewer than
 * 2 players or more than 80 per cent land. */
void mapgenerator4(void);

/* y lies in the northern or southern fifth of the native rows. */
bool is_cold(int x, int y);
