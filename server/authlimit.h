/*
 * authlimit: the throttle of wrong passwords, per account and per address.
 *
 * Every wrong password counts against the account it was given for and
 * the address it came from.  The first AUTH_FREE_FAILURES of either are
 * free; after each further one the next password for that account (or
 * from that address) is checked only after a delay that doubles, from one
 * second up to AUTH_MAX_DELAY.  After ACCOUNT_LOCK_FAILURES wrong
 * passwords for an account (ADDRESS_LOCK_FAILURES from an address) its
 * logins are refused for AUTH_LOCK_SECONDS; the lock is logged.  A
 * record is forgotten AUTH_FAILURE_MEMORY seconds after its last wrong
 * password, and an account's record when a right password is given for
 * it; until then a lock that ran out is taken again at the next wrong
 * password.  Account names compare without regard to case.
 *
 * Times are whole seconds of the wall clock, passed in, so that the
 * rules can be tested without waiting.
 */
#pragma once

#include <ctime>

#define AUTH_FREE_FAILURES 2
#define AUTH_MAX_DELAY 30 /* seconds */
#define ACCOUNT_LOCK_FAILURES 6
#define ADDRESS_LOCK_FAILURES 12
#define AUTH_LOCK_SECONDS 300
#define AUTH_FAILURE_MEMORY 900 /* seconds */

/* The first second at which a password for the account from the address
 * may be checked (now or earlier: at once). */
time_t authlimit_next_check(const char *account, const char *addr, time_t now);
/* Seconds that the lock of the account, or of the address, still runs; 0
 * when neither is locked. */
int authlimit_account_locked_for(const char *account, time_t now);
int authlimit_address_locked_for(const char *addr, time_t now);
/* Whether the address has given no wrong password lately: its checks go
 * before those of addresses that have. */
bool authlimit_address_is_clean(const char *addr, time_t now);
/* Wrong passwords from the address that are still remembered. */
int authlimit_address_failures(const char *addr, time_t now);

void authlimit_note_failure(const char *account, const char *addr, time_t now);
void authlimit_note_success(const char *account);
/* Forgets everything (a new server run, or a test). */
void authlimit_reset(void);
