/* The protocol capability string and its override. */
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "capability.h"
#include "capstr.h"

namespace {

TEST(CapStr, BuiltInList)
{
  // init_our_capability reads the environment on each call, so an override left set would replace
  // the built-in list.
  unsetenv("QUORVAN_CAPS");
  init_our_capability();
  EXPECT_STREQ(our_capability, CAPABILITY);
  // Strictly less, to leave room for the terminating zero.
  EXPECT_LT(strlen(CAPABILITY), static_cast<size_t>(MAX_LEN_CAPSTR));
  std::string caps = our_capability;
  // rfind from position 0 can match only at the very start, so this tests the prefix.
  EXPECT_EQ(caps.rfind("+1.14.0 conn_info ", 0), 0u);
  // The first and last matches differ only when the text occurs more than once.
  EXPECT_NE(caps.find("+goto_pack"), caps.rfind("+goto_pack"));
  for (const char *word :
       {"conn_info", "team", "dip", "continent", "borders",
        "city_struct_minor_cleanup", "tech_impr_gfx", "obsolete_last",
        "class_legend", "endgame_rep", "1.14.0", "auth"}) {
    EXPECT_TRUE(has_capability(word, our_capability)) << word;
  }
  EXPECT_TRUE(has_capabilities(our_capability, our_capability));
}

TEST(CapStr, EnvironmentOverride)
{
  setenv("QUORVAN_CAPS", "+1.14.0", 1);
  init_our_capability();
  EXPECT_STREQ(our_capability, "+1.14.0");

  /* An override longer than the field is cut to fit. */
  std::string longer(MAX_LEN_CAPSTR + 40, 'w');
  setenv("QUORVAN_CAPS", longer.c_str(), 1);
  init_our_capability();
  EXPECT_EQ(strlen(our_capability), static_cast<size_t>(MAX_LEN_CAPSTR - 1));

  // our_capability is global, so the built-in list is put back for later tests.
  unsetenv("QUORVAN_CAPS");
  init_our_capability();
  EXPECT_STREQ(our_capability, CAPABILITY);
}

} // namespace
