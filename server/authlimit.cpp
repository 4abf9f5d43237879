/*
 * authlimit: the throttle of wrong passwords.
 */
#include "authlimit.h"

#include <string>
#include <unordered_map>

#include "log.h"
#include "shared.h"

namespace {

struct failure_record {
  int failures = 0;
  time_t last_failure = 0;
  time_t next_check = 0;
  time_t locked_until = 0;
};

using record_map = std::unordered_map<std::string, failure_record>;

record_map accounts; /* by the name folded to lower case */
record_map addresses;

std::string fold(const char *name)
{
  // Keys in accounts are folded by this function, so "Bob" and "BOB" share one record. Addresses
  // are used as keys unchanged.
  std::string folded(name);

  for (char &c : folded) {
    c = my_tolower(c);
  }
  return folded;
}

bool is_remembered(const failure_record &r, time_t now)
{
  // The bound is exclusive: a record whose last failure was at second 1000 is remembered through
  // 1899 and forgotten at 1900.
  return now < r.last_failure + AUTH_FAILURE_MEMORY;
}

/* The record of the key while it is remembered, else none. */
const failure_record *find_record(const record_map &map,
                                  const std::string &key, time_t now)
{
  auto found = map.find(key);

  return found != map.end() && is_remembered(found->second, now)
             ? &found->second
             : nullptr;
}

void forget_old(record_map &map, time_t now)
{
  for (auto it = map.begin(); it != map.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = is_remembered(it->second, now) ? std::next(it) : map.erase(it);
  }
}

int seconds_left(time_t until, time_t now)
{
  return until > now ? static_cast<int>(until - now) : 0;
}

/* Counts one wrong password in the record; what is locked is named in the
 * log line ("account bob", "address 10.0.0.1"). */
void count_failure(failure_record &r, int lock_after, const char *what,
                   const char *name, time_t now)
{
  // An outdated record starts again from zero, so failures that lie too far back do not add up to
  // a lock.
  if (!is_remembered(r, now)) {
    r = failure_record{};
  }
  r.failures++;
  r.last_failure = now;
  if (r.failures >= lock_after) {
    r.locked_until = now + AUTH_LOCK_SECONDS;
    // The lock also moves next_check, so authlimit_next_check covers locks without looking at
    // locked_until.
    r.next_check = r.locked_until;
    freelog(LOG_NORMAL,
            "Logins with the %s %s are refused for %d seconds after %d "
            "wrong passwords.",
            what, name, AUTH_LOCK_SECONDS, r.failures);
  } else if (r.failures > AUTH_FREE_FAILURES) {
    // The third failure gives 0 doublings and a delay of 1 second, the fourth 2 and the fifth 4.
    // From the eighth on, which an address can reach before its lock, the delay is 30, and the
    // test against 5 keeps the shift small.
    const int doublings = r.failures - AUTH_FREE_FAILURES - 1;
    const int delay =
        doublings >= 5 ? AUTH_MAX_DELAY : MIN(1 << doublings, AUTH_MAX_DELAY);

    r.next_check = now + delay;
  }
}

} // namespace

time_t authlimit_next_check(const char *account, const char *addr, time_t now)
{
  // Zero lies in the past, so with no record the check may happen at once. Otherwise the later of
  // the two times counts.
  time_t next = 0;

  if (const failure_record *r = find_record(accounts, fold(account), now)) {
    next = MAX(next, r->next_check);
  }
  if (const failure_record *r = find_record(addresses, addr, now)) {
    next = MAX(next, r->next_check);
  }
  return next;
}

int authlimit_account_locked_for(const char *account, time_t now)
{
  const failure_record *r = find_record(accounts, fold(account), now);

  return r ? seconds_left(r->locked_until, now) : 0;
}

int authlimit_address_locked_for(const char *addr, time_t now)
{
  const failure_record *r = find_record(addresses, addr, now);

  return r ? seconds_left(r->locked_until, now) : 0;
}

bool authlimit_address_is_clean(const char *addr, time_t now)
{
  return authlimit_address_failures(addr, now) == 0;
}

int authlimit_address_failures(const char *addr, time_t now)
{
  const failure_record *r = find_record(addresses, addr, now);

  return r ? r->failures : 0;
}

void authlimit_note_failure(const char *account, const char *addr, time_t now)
{
  // Sweeping both maps at each failure keeps them from growing with names and addresses not seen
  // for a while.
  forget_old(accounts, now);
  forget_old(addresses, now);
  count_failure(accounts[fold(account)], ACCOUNT_LOCK_FAILURES, "account",
                account, now);
  count_failure(addresses[addr], ADDRESS_LOCK_FAILURES, "address", addr, now);
}

void authlimit_note_success(const char *account)
{
  // The address keeps its record, so one right password does not excuse the guesses made from
  // there at other accounts.
  accounts.erase(fold(account));
}

void authlimit_reset(void)
{
  accounts.clear();
  addresses.clear();
}
