/*
 * Runs the demonstration loop on scripted input and compares the whole dialogue, pauses included,
 * with screens put together from shared pieces. Each test hands its input lines to `dialogue`,
 * which also reports whether the loop returned by itself or was stopped by the end of the input.
 * That flag matters because both endings can leave the same output.
 */
#include "strdemo/demonstration.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/memory_device.hpp"
#include "strdemo/testing/screens.hpp"

namespace {

using common::testing::memory_device;

// Runs the whole loop over `input`; returns its output with "|" at each pause.
std::string dialogue(const std::string& input, bool& ended_by_input) {
  memory_device dev(input);
  common::console con(dev);
  ended_by_input = false;
  // Only the end of input is expected here; another exception escapes and fails the test. The
  // console lives outside the try block, so it can still be flushed afterwards.
  try {
    strdemo::demonstration(con);
  } catch (const common::end_of_input&) {
    ended_by_input = true;
  }
  con.flush();
  return dev.output_with_pauses();
}

using namespace strdemo::testing;

TEST(Demonstration, EachEntryWritesItsLinesWithItsPauses) {
  bool ended = true;
  // The wait at the end of entry 1 swallows "anything", so it never reaches the menu as a wrong
  // choice.
  EXPECT_EQ(dialogue("1\nanything\n4\n", ended), banner + menu + chosen + search + menu + chosen);
  EXPECT_FALSE(ended);
  EXPECT_EQ(dialogue("2\n4\n", ended), banner + menu + chosen + replace_1 + menu + chosen);
  EXPECT_EQ(dialogue("3\n4\n", ended), banner + menu + chosen + replace_2 + menu + chosen);
  EXPECT_EQ(dialogue("4\n", ended), banner + menu + chosen) << "nothing after the choice";
  EXPECT_FALSE(ended);
}

TEST(Demonstration, ATypicalSessionShowsTheBannerOnceAndTheMenuEachCycle) {
  bool ended = true;
  EXPECT_EQ(dialogue("1\n\n2\n3\n3\n4\n", ended), banner + menu + chosen + search + menu + chosen +
                                                      replace_1 + menu + chosen + replace_2 + menu +
                                                      chosen + replace_2 + menu + chosen);
  EXPECT_FALSE(ended);
}

TEST(Demonstration, EntriesTwoAndThreeDoNotWait) {
  // The line after 2 is the next choice; 1's line after it is swallowed by the wait.
  bool ended = true;
  EXPECT_EQ(dialogue("2\n1\n4\n", ended),
            banner + menu + chosen + replace_1 + menu + chosen + search + menu);
  EXPECT_TRUE(ended) << "the 4 went to the wait of entry 1";
}

TEST(Demonstration, EndOfInputLeavesTheLoop) {
  bool ended = false;
  EXPECT_EQ(dialogue("", ended), banner + menu);
  EXPECT_TRUE(ended) << "at the menu";
  EXPECT_EQ(dialogue("1\n", ended), banner + menu + chosen + search);
  EXPECT_TRUE(ended) << "at the wait of entry 1";
  // menu writes its two line ends before it discards the rest of the line, so the output equals
  // that of "4\n" and only the flag tells them apart.
  EXPECT_EQ(dialogue("4", ended), banner + menu + chosen);
  EXPECT_TRUE(ended) << "a valid 4 with no line end does not quit";
}

}  // namespace
