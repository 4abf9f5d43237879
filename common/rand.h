/* The game's random number generator: a lagged additive generator with a
 * fixed seeding rule, uniform results in a range by rejection sampling, and
 * a state that can be read and written whole, so that saved games continue
 * the same sequence and the map generator can run a private sequence and
 * restore the game's one afterwards.  Main thread only. */
#pragma once

#include <cstdint>

typedef uint32_t RANDOM_TYPE;

struct RANDOM_STATE {
  RANDOM_TYPE v[56];
  int j, k, x; /* indexes into v, each 0..55 */
  bool is_init;
};

/* Draws a uniform integer in 0 .. size-1 (0 for size 0 or 1; the generator
 * still advances one step).  Stops the program when not seeded. */
RANDOM_TYPE myrand(RANDOM_TYPE size);
void mysrand(RANDOM_TYPE seed);
bool myrand_is_init(void);

RANDOM_STATE get_myrand_state(void);
/* Replaces the whole state.  A state whose indexes lie outside 0..55 (a
 * corrupt saved game) is refused with a log line and false; the current
 * state is then kept. */
bool set_myrand_state(RANDOM_STATE state);

void test_random1(int n);
