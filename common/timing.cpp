/*
 * Accumulates elapsed time in stopwatch records by reading a clock at each start and adding the
 * difference at the stop. Both clocks are reached through two replaceable function pointers that
 * all timers share. When a reading fails, the timer that asked is switched to TIMER_IGNORE, after
 * which its starts and stops do nothing and its reads give 0. A timer has to be created or renewed
 * before use, started before it is stopped, and finally released.
 */
#include "timing.h"

#include "log.h"
#include "mem.h"
#include "support.h"

static timer_cpu_clock_fn cpu_clock = clock;
static timer_wall_clock_fn wall_clock = time;

/* Each kind of clock failure is reported once per process. */
static bool clock_failure_first = true;
static bool time_failure_first = true;

// The pointers are shared, so this also reaches timers already running. Swap clocks while none is
// started, or a difference would mix readings of two clocks.
void timer_set_clocks(timer_cpu_clock_fn cpu, timer_wall_clock_fn wall)
{
  cpu_clock = cpu != nullptr ? cpu : clock;
  wall_clock = wall != nullptr ? wall : time;
}

static void report_clock_failed(struct timer *t)
{
  if (clock_failure_first) {
    freelog(LOG_NORMAL, "clock() returned -1, ignoring timer");
    clock_failure_first = false;
  }
  t->use = TIMER_IGNORE;
}

static void report_time_failed(struct timer *t)
{
  if (time_failure_first) {
    freelog(LOG_NORMAL, "time() returned -1, ignoring timer");
    time_failure_first = false;
  }
  t->use = TIMER_IGNORE;
}

struct timer *new_timer(enum timer_timetype type, enum timer_use use)
{
  return renew_timer(nullptr, type, use);
}

struct timer *new_timer_start(enum timer_timetype type, enum timer_use use)
{
  return renew_timer_start(nullptr, type, use);
}

struct timer *renew_timer(struct timer *t, enum timer_timetype type,
                          enum timer_use use)
{
  if (t == nullptr) {
    // Only a fresh record needs its start readings filled in; start_timer stores the reading for
    // its own clock before anything is subtracted from it.
    t = static_cast<struct timer *>(qv_malloc(sizeof(*t)));
    t->start_cpu = 0;
    t->start_user = 0;
  }
  t->type = type;
  t->use = use;
  clear_timer(t);
  return t;
}

struct timer *renew_timer_start(struct timer *t, enum timer_timetype type,
                                enum timer_use use)
{
  t = renew_timer(t, type, use);
  start_timer(t);
  return t;
}

void free_timer(struct timer *t)
{
  qv_free(t);
}

// Leaves type and use alone, so a timer switched to TIMER_IGNORE stays off until renew_timer gives
// it a new use.
void clear_timer(struct timer *t)
{
  qv_assert(t != NULL);
  t->state = TIMER_STOPPED;
  t->sec = 0.0;
  t->usec = 0;
}

void clear_timer_start(struct timer *t)
{
  clear_timer(t);
  start_timer(t);
}

void start_timer(struct timer *t)
{
  qv_assert(t != NULL);

  if (t->use == TIMER_IGNORE) {
    return;
  }
  if (t->state == TIMER_STARTED) {
    freelog(LOG_ERROR, "tried to start already started timer");
    return;
  }
  if (t->type == TIMER_CPU) {
    t->start_cpu = cpu_clock();
    if (t->start_cpu == static_cast<clock_t>(-1)) {
      report_clock_failed(t);
      return;
    }
  } else {
    t->start_user = wall_clock(nullptr);
    if (t->start_user == static_cast<time_t>(-1)) {
      report_time_failed(t);
      return;
    }
  }
  // Set only after a valid reading is stored, so a failed clock leaves the timer stopped.
  t->state = TIMER_STARTED;
}

void stop_timer(struct timer *t)
{
  qv_assert(t != NULL);

  if (t->use == TIMER_IGNORE) {
    return;
  }
  if (t->state == TIMER_STOPPED) {
    freelog(LOG_ERROR, "tried to stop already stopped timer");
    return;
  }
  if (t->type == TIMER_CPU) {
    clock_t now = cpu_clock();

    if (now == static_cast<clock_t>(-1)) {
      report_clock_failed(t);
      return;
    }
    /* Ticks per second as the C library defines them. */
    t->sec += static_cast<double>(now - t->start_cpu)
              / static_cast<double>(CLOCKS_PER_SEC);
    t->start_cpu = now;
  } else {
    time_t now = wall_clock(nullptr);

    if (now == static_cast<time_t>(-1)) {
      report_time_failed(t);
      return;
    }
    t->sec += static_cast<double>(now - t->start_user);
    // Moving the start up to now lets read_timer_seconds set the state back to started without
    // counting time twice. Started at 100 and read at 103 gives 3; stopped at 105 it adds 2 more,
    // for 5.
    t->start_user = now;
  }
  t->state = TIMER_STOPPED;
}

double read_timer_seconds(struct timer *t)
{
  qv_assert(t != NULL);

  if (t->use == TIMER_IGNORE) {
    return 0.0;
  }
  if (t->state == TIMER_STARTED) {
    /* Take in the time up to now and keep running from here. */
    stop_timer(t);
    if (t->use == TIMER_IGNORE) {
      return 0.0; /* the clock failed just now */
    }
    t->state = TIMER_STARTED;
  }
  return t->sec + static_cast<double>(t->usec) / 1000000.0;
}

double read_timer_seconds_free(struct timer *t)
{
  double val = read_timer_seconds(t);

  free_timer(t);
  return val;
}

bool timer_in_use(const struct timer *t)
{
  return t != nullptr && t->use != TIMER_IGNORE;
}

void usleep_since_timer_start(struct timer *t, long usec)
{
  /* The time elapsed since the start is not subtracted: this build sleeps
   * the full amount. */
  (void)t;
  if (usec > 0) {
    /* A negative amount would turn into an endless sleep. */
    myusleep(static_cast<unsigned long>(usec));
  }
}

void usleep_since_timer_start_free(struct timer *t, long usec)
{
  usleep_since_timer_start(t, usec);
  free_timer(t);
}
