/*
 * Pins down how capability strings are split and matched, mostly with tables of inputs and
 * expected answers. One function looks for a single word, one does so for a word given by its
 * length, and one checks a whole list of required words.
 */
#include <gtest/gtest.h>

#include "capability.h"

namespace {

TEST(CapabilityTest, HasCapabilityWholeWords)
{
  struct case_ {
    const char *word;
    const char *capstr;
    bool expected;
  } cases[] = {
      {"attributes", "+attributes, packet_short", true},
      {"attr", "+attributes, packet_short", false},
      {"packet_short", "+attributes, packet_short", true},
      {"+attributes", "+attributes, packet_short",
       false},                              // "+" is not part of the word
      {"Attributes", "+attributes", false}, // case-sensitive
      {"b", "a,,b", true},
      {"b", "  a \t,  ,\nb  ", true},
      {"c", "a b", false},
      {"a", "", false},
      {"", "a,,b", false}, // empty words never match
      {"", "", false},
      {"", "+", false},
      {"x", "+x", true},
      {"x", "++x", false}, // only one "+" is dropped
  };
  for (const auto &c : cases) {
    EXPECT_EQ(has_capability(c.word, c.capstr), c.expected)
        << "'" << c.word << "' in '" << c.capstr << "'";
  }
}

// The length limits the wanted word, not the words of the string: with 4, "attributes" stands for
// "attr", which equals "+attr" but not "+attributes". A word can thus be checked inside a longer
// string, as "ab" in "ab,cd".
TEST(CapabilityTest, MyHasCapabilityComparesAPrefixOfTheWord)
{
  EXPECT_TRUE(my_has_capability("attributes", "+attr", 4));
  EXPECT_FALSE(my_has_capability("attributes", "+attributes", 4));
  EXPECT_TRUE(my_has_capability("ab,cd", "x ab", 2));
}

// The check runs one way: "b" against "+a" passes although the other side marks "a" as mandatory.
// To cover both sides, a caller has to ask again with the arguments swapped.
TEST(CapabilityTest, HasCapabilitiesChecksOurMandatoryWords)
{
  struct case_ {
    const char *ours;
    const char *theirs;
    bool expected;
  } cases
      [] =
          {
              {"+a b", "a", true},
              {"+a b", "b", false},
              {"b", "+a", true},
              {"+a +b", "+b,a", true},
              {"+a +b", "a", false},
              {"", "+a", true},
              {"+a,,  +b", "a b", true},
              {"+ a", "", true}, // a lone "+" is an empty word
              {"+a", "", false},
              {"+ab", "abc", false},
          };
  for (const auto &c : cases) {
    EXPECT_EQ(has_capabilities(c.ours, c.theirs), c.expected)
        << "'" << c.ours << "' vs '" << c.theirs << "'";
  }
}

} // namespace
