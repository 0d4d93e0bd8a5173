/*
 * Checks both searches on fixed examples. Results and refusals of remplacement go through
 * outcome(), which turns either into a string, so that one table can cover them; a last test then
 * checks the thrown types themselves.
 */
#include "chaines/chaines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// What remplacement gave: the text, or the full name of the error it threw.
std::string outcome(std::string_view De, std::string_view Par, std::string_view Dans) {
  try {
    return chaines::remplacement(De, Par, Dans);
  } catch (const common::error& failure) {
    // Only errors derived from common::error become text; another exception leaves the function
    // and fails the test.
    return failure.what();
  }
}

TEST(IndiceDe, PatternFirstTextSecond) {
  EXPECT_EQ(chaines::indice_de("tu", "voiture"), 4U);
  EXPECT_EQ(chaines::indice_de("tu", "bazooka"), 0U);
  EXPECT_EQ(chaines::indice_de("voiture", "voiture"), 1U);
  EXPECT_EQ(chaines::indice_de("voitures", "voiture"), 0U) << "longer than the text";
  EXPECT_EQ(chaines::indice_de("a", ""), 0U);
  EXPECT_THROW((void)chaines::indice_de("", "voiture"), common::pattern_error);
}

struct replacement_case {
  const char* label;
  std::string_view de, par, dans;
  std::string_view expected;
};

TEST(Remplacement, ResultsAndRefusals) {
  // The rows that fail two checks at once pin the order of refusals: "bien" for an absent "tu"
  // must report PAS_OCC, not the length. In the Latin-1 row the escape ends before "res" because
  // 'r' is not a hexadecimal digit.
  const replacement_case cases[] = {
      {"inside", "tu", "bi", "voiture", "voibire"},
      {"at the start", "mal", "bon", "malheur", "bonheur"},
      {"only the first occurrence", "a", "o", "bazooka", "bozooka"},
      {"at the very end", "re", "xy", "voiture", "voituxy"},
      {"the whole text", "voiture", "bicycle", "voiture", "bicycle"},
      {"Latin-1 bytes", "\xE8", "\xE9", "caract\xE8res", "caract\xE9res"},
      {"longer replacement", "tu", "ci l'heu", "voiture", "CHAINES.LONGUEUR_DIFF"},
      {"shorter replacement", "tu", "b", "voiture", "CHAINES.LONGUEUR_DIFF"},
      {"absent", "tu", "bi", "bazooka", "CHAINES.PAS_OCC"},
      {"absent and of another length", "tu", "bien", "bazooka", "CHAINES.PAS_OCC"},
      {"longer than the text", "voitures", "bicycles", "voiture", "CHAINES.PAS_OCC"},
      {"empty text", "a", "b", "", "CHAINES.PAS_OCC"},
      {"empty pattern before anything", "", "bien", "", "COMMON.PATTERN_ERROR"},
      {"empty pattern, same lengths", "", "", "voiture", "COMMON.PATTERN_ERROR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.de, c.par, c.dans), c.expected) << c.label;
  }
}

TEST(Remplacement, ErrorKindsAreTypes) {
  // The table compares names alone, so it would not notice a different type thrown with the same
  // name; callers that catch by type depend on this.
  EXPECT_THROW((void)chaines::remplacement("tu", "bi", "bazooka"), chaines::pas_occ);
  EXPECT_THROW((void)chaines::remplacement("tu", "b", "voiture"), chaines::longueur_diff);
  EXPECT_STREQ(chaines::pas_occ().what(), "CHAINES.PAS_OCC");
  EXPECT_STREQ(chaines::longueur_diff().what(), "CHAINES.LONGUEUR_DIFF");
}

}  // namespace
