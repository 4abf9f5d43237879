/* The password store on disk: whole lines are never rewritten, a last
 * line that a crash cut short never counts as an account and is cut off
 * when the next account is appended. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "auth.h"

namespace {

class PasswordStore : public ::testing::Test {
protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/zyr-store-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/zyrserver.users";
  }
  void TearDown() override
  {
    auth_set_store_file(AUTH_DEFAULT_STORE_FILE);
    std::filesystem::remove_all(dir_);
  }

  void write(const std::string &text)
  {
    std::ofstream(file_, std::ios::binary) << text;
  }
  std::string read() const
  {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;

    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
  std::string file_;
};

TEST_F(PasswordStore, CutLastLineIsNoAccountAndMakesWayForTheNext)
{
  auth_set_store_file(file_.c_str());
  ASSERT_TRUE(auth_add_user("alice", "secret1"));
  const std::string alice_line = read();

  write(alice_line + "bob\t$argon2id$v=19$m=65");
  auth_set_store_file(file_.c_str());

  EXPECT_TRUE(auth_user_exists("ALICE"));
  EXPECT_TRUE(auth_check_password("alice", "secret1"));
  EXPECT_FALSE(auth_user_exists("bob"));

  ASSERT_TRUE(auth_add_user("bob", "secret2"));
  const std::string after = read();

  /* The whole line before stays as it was; the cut tail is gone. */
  EXPECT_EQ(after.rfind(alice_line + "bob\t$argon2", 0), 0u) << after;
  EXPECT_EQ(after.find("m=65bob"), std::string::npos) << after;
  EXPECT_EQ(after.back(), '\n');
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);

  auth_set_store_file(file_.c_str());
  EXPECT_TRUE(auth_check_password("bob", "secret2"));
  EXPECT_TRUE(auth_check_password("alice", "secret1"));
  EXPECT_FALSE(auth_add_user("Bob", "other"));
}

TEST_F(PasswordStore, FileNamesThatReachTheStore)
{
  auth_set_store_file(file_.c_str());
  ASSERT_TRUE(auth_add_user("alice", "secret1"));

  const std::string link = dir_ + "/other";

  std::filesystem::create_hard_link(file_, link);
  EXPECT_TRUE(auth_is_store_file(file_.c_str()));
  EXPECT_TRUE(auth_is_store_file(link.c_str()));
  EXPECT_TRUE(auth_is_store_file((dir_ + "/./zyrserver.users").c_str()));
  EXPECT_FALSE(auth_is_store_file((dir_ + "/zyrserver.users2").c_str()));

  /* The default store, known by its name before it exists. */
  auth_set_store_file(AUTH_DEFAULT_STORE_FILE);
  EXPECT_TRUE(auth_is_store_file("zyrserver.users"));
  EXPECT_TRUE(auth_is_store_file("ZyrServer.Users"));
  EXPECT_FALSE(auth_is_store_file("zyrserver.serv"));
}

} // namespace
