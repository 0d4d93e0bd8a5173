/*
 * Exercises index and overwrite through tables of cases, one loop per table, with each row's label
 * printed when it fails. Refused arguments have tests of their own, which check the exception's
 * type and its exact text. One further test gives the search a long repetitive input, where its
 * running time matters as much as its answer.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

struct index_case {
  const char* label;
  std::string_view text;
  std::string_view pattern;
  std::size_t expected;
};

TEST(Index, FindsTheFirstOccurrence) {
  // The NUL row needs its sv suffixes: a plain literal would stop at the first NUL, leaving an
  // empty pattern, which throws.
  const index_case cases[] = {
      {"inside", "voiture", "tu", 4},
      {"absent", "bazooka", "tu", 0},
      {"first of several", "bazooka", "o", 4},
      {"at the start", "malheur", "mal", 1},
      {"at the very end", "voiture", "re", 6},
      {"whole text", "voiture", "voiture", 1},
      {"longer than the text", "tu", "tur", 0},
      {"empty text", "", "a", 0},
      {"case is exact", "Voiture", "voi", 0},
      {"overlapping candidates", "aaab", "aab", 2},
      {"embedded NUL", "a\0b\0c"sv, "\0c"sv, 4},
      {"Latin-1 byte", "caract\xE8res", "\xE8r", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::index(c.text, c.pattern), c.expected) << c.label;
  }
}

TEST(Index, EmptyPatternIsAnError) {
  EXPECT_THROW((void)common::index("voiture", ""), common::pattern_error);
  // With both empty the error still wins, since index checks the pattern before it searches.
  EXPECT_THROW((void)common::index("", ""), common::pattern_error);
  EXPECT_STREQ(common::pattern_error().what(), "COMMON.PATTERN_ERROR");
}

// "aaa...ab" in a long run of "a" is the naive scan's worst case: 4 G byte
// comparisons here. A linear search does it in a blink; a quadratic one would
// run for seconds and trip the test's time-out.
TEST(Index, StaysLinearOnAdversarialInput) {
  const std::string text(std::size_t{1} << 20, 'a');
  const std::string pattern = std::string(4095, 'a') + 'b';
  EXPECT_EQ(common::index(text, pattern), 0U);
  // The only 'b' is the last byte, so the one match starts at offset 1048576, position 1048577.
  EXPECT_EQ(common::index(text + pattern, pattern), text.size() + 1);
}

struct overwrite_case {
  const char* label;
  std::string_view text;
  std::size_t position;
  std::string_view item;
  std::string_view expected;
};

TEST(Overwrite, WritesTheItemOverTheText) {
  const overwrite_case cases[] = {
      {"same length inside", "voiture", 4, "bi", "voibire"},
      {"at the start", "malheur", 1, "bon", "bonheur"},
      {"shorter item keeps the rest", "voiture", 4, "b", "voibure"},
      {"runs past the end", "voiture", 6, "xyz", "voituxyz"},
      {"appends at length + 1", "voiture", 8, "s", "voitures"},
      {"empty item", "voiture", 3, "", "voiture"},
      {"empty text at 1", "", 1, "abc", "abc"},
      {"covers the whole text", "ab", 1, "xyz", "xyz"},
      {"bytes, not characters", "a\0z"sv, 2, "\xE9"sv, "a\xE9z"sv},
  };
  for (const auto& c : cases) {
    const std::string result = common::overwrite(c.text, c.position, c.item);
    EXPECT_EQ(result, c.expected) << c.label;
    // Checks the length rule against each row's own numbers: "xyz" at 6 gives max(7, 5 + 3) = 8.
    // Rows must keep position at 1 or more, or the subtraction wraps.
    EXPECT_EQ(result.size(), std::max(c.text.size(), c.position - 1 + c.item.size())) << c.label;
  }
}

TEST(Overwrite, PositionOutsideTheTextIsAnError) {
  EXPECT_THROW((void)common::overwrite("voiture", 0, "x"), common::index_error);
  // Seven bytes allow positions 1 to 8, so 9 is the first refused.
  EXPECT_THROW((void)common::overwrite("voiture", 9, "x"), common::index_error);
  // An empty item excuses nothing: an empty text takes position 1 only.
  EXPECT_THROW((void)common::overwrite("", 2, ""), common::index_error);
  EXPECT_STREQ(common::index_error().what(), "COMMON.INDEX_ERROR");
}

}  // namespace
