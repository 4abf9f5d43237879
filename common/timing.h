/* Accumulating stopwatches for turn timeouts, ping and metaserver
 * intervals and performance logging.  A timer measures process clock time
 * (TIMER_CPU) or wall-clock time in whole seconds (TIMER_USER); a timer
 * whose clock fails is switched off (TIMER_IGNORE) instead of giving wrong
 * numbers. */
#pragma once

#include <ctime>

enum timer_timetype {
  TIMER_CPU = 0,  /* process clock */
  TIMER_USER = 1, /* wall clock, whole seconds */
};

enum timer_use {
  TIMER_ACTIVE = 0,
  TIMER_IGNORE = 1, /* every operation is a no-op, reads give 0 */
};

enum timer_state {
  TIMER_STARTED = 0,
  TIMER_STOPPED = 1,
};

struct timer {
  enum timer_timetype type;
  enum timer_use use;
  enum timer_state state;
  double sec; /* accumulated seconds */
  long usec;  /* accumulated microseconds: always 0 in this build */
  /* The clock reading at the last start, of the clock of `type`. */
  clock_t start_cpu;
  time_t start_user;
};

struct timer *new_timer(enum timer_timetype type, enum timer_use use);
struct timer *new_timer_start(enum timer_timetype type, enum timer_use use);
struct timer *renew_timer(struct timer *t, enum timer_timetype type,
                          enum timer_use use);
struct timer *renew_timer_start(struct timer *t, enum timer_timetype type,
                                enum timer_use use);
void free_timer(struct timer *t);

void clear_timer(struct timer *t);
void clear_timer_start(struct timer *t);
void start_timer(struct timer *t);
void stop_timer(struct timer *t);

double read_timer_seconds(struct timer *t);
double read_timer_seconds_free(struct timer *t);
bool timer_in_use(const struct timer *t);

void usleep_since_timer_start(struct timer *t, long usec);
void usleep_since_timer_start_free(struct timer *t, long usec);

/* Replaces the clocks the timers read (process clock and wall clock) so
 * tests can drive them; nullptr restores the C library's clock()/time(). */
typedef clock_t (*timer_cpu_clock_fn)(void);
typedef time_t (*timer_wall_clock_fn)(time_t *);
void timer_set_clocks(timer_cpu_clock_fn cpu, timer_wall_clock_fn wall);
