#include "rand.h"

#include <cstdint>

#include "log.h"

static constexpr RANDOM_TYPE MAX_UINT32 = 0xFFFFFFFFu;
static constexpr int STATE_SIZE = 56;
/* A single call gives up after this many rejected steps. */
static constexpr int MAX_STEPS = 10000;

static RANDOM_STATE rand_state;

/* The next index of the state ring. */
static inline int next_index(int i)
{
  return i + 1 == STATE_SIZE ? 0 : i + 1;
}

/* One step of the generator: v[j] + v[k] (wrapping) becomes the new v[x]
 * after all three indexes have moved on by one. */
static inline RANDOM_TYPE myrand_step(void)
{
  const RANDOM_TYPE new_rand =
      rand_state.v[rand_state.j] + rand_state.v[rand_state.k];

  rand_state.x = next_index(rand_state.x);
  rand_state.v[rand_state.x] = new_rand;
  rand_state.j = next_index(rand_state.j);
  rand_state.k = next_index(rand_state.k);
  return new_rand;
}

/* What a draw in 0 .. size-1 needs of its size: the divisor, the largest
 * value kept, and the divisor's 64-bit reciprocal (the quotient of any
 * 32-bit value is its product with it, shifted down 64: exact for every
 * 32-bit dividend and divisor above 1).  The few sizes a loop draws from stay in
 * a small table, so that the divisions are made once per size. */
struct draw_size {
  RANDOM_TYPE size, divisor, max;
  std::uint64_t reciprocal;
};

static constexpr int DRAW_SIZES = 16;
static draw_size draw_sizes[DRAW_SIZES];

/* Fills the table's slot for a size met for the first time (or again
 * after another size took the slot). */
static __attribute__((noinline)) const draw_size &
new_draw_size(draw_size &d, RANDOM_TYPE size)
{
  d.size = size;
  d.divisor = MAX_UINT32 / size;
  d.max = size * d.divisor - 1;
  d.reciprocal = d.divisor > 1 ? UINT64_MAX / d.divisor + 1 : 0;
  return d;
}

static inline const draw_size &draw_size_of(RANDOM_TYPE size)
{
  draw_size &d = draw_sizes[(size ^ (size >> 4)) % DRAW_SIZES];

  return d.size == size ? d : new_draw_size(d, size);
}

/* A call that has rejected MAX_STEPS values gives up with 0. */
static __attribute__((noinline)) RANDOM_TYPE bail_out(RANDOM_TYPE size)
{
  freelog(LOG_ERROR, "Bailout in myrand(%u)", size);
  return 0;
}

RANDOM_TYPE myrand(RANDOM_TYPE size)
{
  qv_assert(rand_state.is_init);

  if (size <= 1) {
    (void)myrand_step();
    return 0;
  }

  /* Values above max would make the low results more likely than the high
   * ones; they are drawn again. */
  const draw_size &d = draw_size_of(size);
  int j = rand_state.j, k = rand_state.k, x = rand_state.x;
  RANDOM_TYPE new_rand;
  bool bailed = false;

  for (int steps = 1;; steps++) {
    /* myrand_step on the indexes in hand. */
    new_rand = rand_state.v[j] + rand_state.v[k];
    x = next_index(x);
    rand_state.v[x] = new_rand;
    j = next_index(j);
    k = next_index(k);
    /* The step past the limit is made, and its value not looked at. */
    if (steps > MAX_STEPS) {
      bailed = true;
      break;
    }
    if (new_rand <= d.max) {
      break;
    }
  }
  rand_state.j = j;
  rand_state.k = k;
  rand_state.x = x;
  if (bailed) {
    return bail_out(size);
  }

  /* new_rand / divisor (a divisor of 1, for sizes above 2^31, has no
   * 64-bit reciprocal). */
  if (d.divisor == 1) {
    return new_rand;
  }
  return static_cast<RANDOM_TYPE>(
      (static_cast<unsigned __int128>(d.reciprocal) * new_rand) >> 64);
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
    (void)myrand(MAX_UINT32);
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
  if (!valid_index(state.j) || !valid_index(state.k)
      || !valid_index(state.x)) {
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
  freelog(LOG_NORMAL, "test_random1(%d) same: %d, change: %d", n,
          behavioursame, behaviourchange);

  (void)set_myrand_state(saved_state);
}
