/* The throttle of wrong passwords: free tries, the doubling delay, the
 * lock and its end, per account (any case) and per address. */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "authlimit.h"

namespace {

class AuthLimit : public ::testing::Test {
protected:
  void SetUp() override { authlimit_reset(); }
  void TearDown() override { authlimit_reset(); }

  const time_t t0 = 1000000;
};

/* The delay each wrong password for one account leaves before the next
 * check, and the lock at the sixth. */
TEST_F(AuthLimit, DelayDoublesAfterTheFreeTriesThenTheAccountIsLocked)
{
  const int delays[] = {0, 0, 1, 2, 4};
  time_t now = t0;

  for (int i = 0; i < 5; i++) {
    /* Each from another address, so only the account counts. */
    const std::string addr = "10.0.0." + std::to_string(i + 1);

    EXPECT_LE(authlimit_next_check("Bob", addr.c_str(), now), now) << i;
    authlimit_note_failure("Bob", addr.c_str(), now);
    EXPECT_EQ(std::max(authlimit_next_check("bob", "10.9.9.9", now), now),
              now + delays[i])
        << i;
    EXPECT_EQ(authlimit_account_locked_for("BOB", now), 0) << i;
    now += delays[i];
  }
  authlimit_note_failure("bob", "10.0.0.6", now);
  EXPECT_EQ(authlimit_account_locked_for("Bob", now), AUTH_LOCK_SECONDS);
  EXPECT_EQ(authlimit_account_locked_for("Bob", now + 299), 1);
  EXPECT_EQ(authlimit_account_locked_for("Bob", now + 300), 0);
  /* Another account is not touched. */
  EXPECT_EQ(authlimit_account_locked_for("alice", now), 0);
  EXPECT_LE(authlimit_next_check("alice", "10.9.9.9", now), now);

  /* After the lock the record is still remembered: the next wrong
   * password locks again at once. */
  now += 300;
  authlimit_note_failure("bob", "10.0.0.7", now);
  EXPECT_EQ(authlimit_account_locked_for("bob", now), AUTH_LOCK_SECONDS);
}

TEST_F(AuthLimit, RightPasswordForgetsTheAccountButNotTheAddress)
{
  for (int i = 0; i < 4; i++) {
    authlimit_note_failure("bob", "10.0.0.1", t0);
  }
  EXPECT_GT(authlimit_next_check("bob", "10.0.0.2", t0), t0);
  authlimit_note_success("BOB");
  EXPECT_LE(authlimit_next_check("bob", "10.0.0.2", t0), t0);
  EXPECT_FALSE(authlimit_address_is_clean("10.0.0.1", t0));
  EXPECT_EQ(authlimit_address_failures("10.0.0.1", t0), 4);
  EXPECT_GT(authlimit_next_check("carol", "10.0.0.1", t0), t0);
  EXPECT_TRUE(authlimit_address_is_clean("10.0.0.2", t0));
}

/* Guesses from one address at many accounts: the address is delayed and
 * then locked, later than an account, with the delay capped. */
TEST_F(AuthLimit, AddressIsDelayedAndLockedAcrossAccounts)
{
  time_t now = t0;
  int last_delay = 0;

  for (int i = 0; i < ADDRESS_LOCK_FAILURES - 1; i++) {
    const std::string account = "user" + std::to_string(i);

    authlimit_note_failure(account.c_str(), "10.1.1.1", now);
    last_delay = static_cast<int>(
        authlimit_next_check("nobody", "10.1.1.1", now) - now);
    EXPECT_EQ(authlimit_address_locked_for("10.1.1.1", now), 0) << i;
    now += last_delay;
  }
  EXPECT_EQ(last_delay, AUTH_MAX_DELAY);
  authlimit_note_failure("userX", "10.1.1.1", now);
  EXPECT_EQ(authlimit_address_locked_for("10.1.1.1", now), AUTH_LOCK_SECONDS);
  EXPECT_EQ(authlimit_address_locked_for("10.1.1.2", now), 0);
}

TEST_F(AuthLimit, RecordsAreForgottenAfterAQuietSpell)
{
  for (int i = 0; i < ACCOUNT_LOCK_FAILURES; i++) {
    authlimit_note_failure("bob", "10.0.0.1", t0);
  }
  ASSERT_GT(authlimit_account_locked_for("bob", t0), 0);

  const time_t later = t0 + AUTH_FAILURE_MEMORY;

  EXPECT_EQ(authlimit_account_locked_for("bob", later), 0);
  EXPECT_TRUE(authlimit_address_is_clean("10.0.0.1", later));
  /* A new count starts: the first wrong password is free again. */
  authlimit_note_failure("bob", "10.0.0.1", later);
  EXPECT_LE(authlimit_next_check("bob", "10.0.0.1", later), later);
  EXPECT_EQ(authlimit_account_locked_for("bob", later), 0);
}

} // namespace
