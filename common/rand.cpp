#include "rand.h"

#include "log.h"

static constexpr RANDOM_TYPE MAX_UINT32 = 0xFFFFFFFFu;
static constexpr int STATE_SIZE = 56;
/* A single call gives up after this many rejected steps. */
static constexpr int MAX_STEPS = 10000;

static RANDOM_STATE rand_state;

/* One step of the generator: v[j] + v[k] (wrapping) becomes the new v[x]
 * after all three indexes have moved on by one. */
static RANDOM_TYPE myrand_step(void)
{
  const RANDOM_TYPE new_rand = rand_state.v[rand_state.j] + rand_state.v[rand_state.k];

  rand_state.x = (rand_state.x + 1) % STATE_SIZE;
  rand_state.v[rand_state.x] = new_rand;
  rand_state.j = (rand_state.j + 1) % STATE_SIZE;
  rand_state.k = (rand_state.k + 1) % STATE_SIZE;
  return new_rand;
}

RANDOM_TYPE myrand(RANDOM_TYPE size)
{
  RANDOM_TYPE new_rand, divisor, max;
  int steps = 0;

  qv_assert(rand_state.is_init);

  if (size <= 1) {
    (void) myrand_step();
    return 0;
  }

  /* Values above max would make the low results more likely than the high
   * ones; they are drawn again. */
  divisor = MAX_UINT32 / size;
  max = size * divisor - 1;
  do {
    new_rand = myrand_step();
    if (++steps > MAX_STEPS) {
      freelog(LOG_ERROR, "Bailout in myrand(%u)", size);
      return 0;
    }
  } while (new_rand > max);

  return new_rand / divisor;
}

void mysrand(RANDOM_TYPE seed)
{
  int i;

  rand_state.v[0] = seed;
  for (i = 1; i < STATE_SIZE; i++) {
    rand_state.v[i] = 3 * rand_state.v[i - 1] + 257;
  }
  rand_state.j = 0;
  rand_state.k = 31;
  rand_state.x = 55;
  rand_state.is_init = true;

  /* Warm it up. */
  for (i = 0; i < 10000; i++) {
    (void) myrand(MAX_UINT32);
  }
}

bool myrand_is_init(void)
{
  return rand_state.is_init;
}

RANDOM_STATE get_myrand_state(void)
{
  return rand_state;
}

static bool valid_index(int idx)
{
  return idx >= 0 && idx < STATE_SIZE;
}

bool set_myrand_state(RANDOM_STATE state)
{
  if (!valid_index(state.j) || !valid_index(state.k) || !valid_index(state.x)) {
    freelog(LOG_ERROR, "Random state with bad indexes j=%d k=%d x=%d ignored.",
            state.j, state.k, state.x);
    return false;
  }
  rand_state = state;
  return true;
}

void test_random1(int n)
{
  RANDOM_STATE saved_state = get_myrand_state();
  RANDOM_TYPE old_value = 0;
  bool olddidchange = false;
  int behaviourchange = 0, behavioursame = 0;
  int i;

  for (i = 0; i < n + 2; i++) {
    RANDOM_TYPE new_value = myrand(2);

    if (i > 0) { /* have an old value */
      bool didchange = (new_value != old_value);

      if (i > 1) { /* have an old change flag */
        if (didchange != olddidchange) {
          behaviourchange++;
        } else {
          behavioursame++;
        }
      }
      olddidchange = didchange;
    }
    old_value = new_value;
  }
  freelog(LOG_NORMAL, "test_random1(%d) same: %d, change: %d", n, behavioursame,
          behaviourchange);

  (void) set_myrand_state(saved_state);
}
