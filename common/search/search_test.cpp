#include "common/search/search.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/exact_text.hpp"

namespace {

using common::search::method;
using common::search::npos;
using common::testing::exact_text;
using common::testing::plain_scan;

std::vector<method> methods() {
  std::vector<method> usable;
  for (const method how : common::search::all_methods) {
    if (common::search::available(how)) usable.push_back(how);
  }
  return usable;
}

using common::search::name;

TEST(Search, EveryMethodIsAvailableOrSaysSo) {
  EXPECT_TRUE(common::search::available(method::PLAIN));
  EXPECT_TRUE(common::search::available(common::search::best()));
#if defined(__x86_64__)
  EXPECT_TRUE(common::search::available(method::SSE2)) << "SSE2 is the x86-64 baseline";
#endif
#if defined(__aarch64__)
  EXPECT_TRUE(common::search::available(method::NEON)) << "NEON is the 64-bit ARM baseline";
#endif
}

// Texts over the pattern's own bytes, NUL and 0xFF among them, so that
// candidates are everywhere and often overlap.
std::string over_pattern_bytes(std::size_t size, std::mt19937& random) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = "a\0\xFF"[random() % 3];
  return bytes;
}

// Every size from the pattern's to 200 bytes more, with the pattern at the
// very end or not at all: every place where the vector steps stop and the
// tail begins, and reads up to the last byte of the text. The background is
// dense with candidates, or holds none, so that the steps also run on to
// their last one without stopping.
TEST(Search, FindsTheFirstOccurrenceInTextsOfEverySize) {
  std::mt19937 random(11);
  for (const std::size_t m : {2U, 3U, 7U, 16U, 33U, 64U, 100U}) {
    const std::string pattern = over_pattern_bytes(m, random);
    for (std::size_t n = m; n <= m + 200; ++n) {
      for (const bool dense : {true, false}) {
        std::string bytes = dense ? over_pattern_bytes(n, random) : std::string(n, 'b');
        for (const bool at_end : {false, true}) {
          if (at_end) bytes.replace(n - m, m, pattern);
          const exact_text text(bytes);
          const std::size_t expected = plain_scan(text.view(), pattern);
          for (const method how : methods()) {
            ASSERT_EQ(common::search::find(text.view(), pattern, how), expected)
                << name(how) << ": pattern of " << m << " in " << n
                << (dense ? " dense" : " sparse") << (at_end ? ", at the end" : "");
          }
        }
      }
    }
  }
}

// The pattern written at every position in turn: on both sides of every 16-,
// 32- and 64-byte edge.
TEST(Search, FindsTheFirstOccurrenceAtEveryPlace) {
  std::mt19937 random(7);
  for (const std::size_t m : {2U, 3U, 7U, 16U, 33U, 64U, 100U}) {
    const std::string pattern = over_pattern_bytes(m, random);
    for (const std::size_t n : {m + 70, std::size_t{260}}) {
      const std::string background = over_pattern_bytes(n, random);
      for (std::size_t at = 0; at + m <= n; ++at) {
        std::string bytes = background;
        bytes.replace(at, m, pattern);
        const exact_text text(bytes);
        const std::size_t expected = plain_scan(text.view(), pattern);
        for (const method how : methods()) {
          ASSERT_EQ(common::search::find(text.view(), pattern, how), expected)
              << name(how) << ": pattern of " << m << " written at " << at << " in " << n;
        }
      }
    }
  }
}

TEST(Search, ShortTextsAndPatterns) {
  const exact_text voiture("voiture");
  for (const method how : methods()) {
    EXPECT_EQ(common::search::find(voiture.view(), "tu", how), 3U) << name(how);
    EXPECT_EQ(common::search::find(voiture.view(), "e", how), 6U) << name(how);
    EXPECT_EQ(common::search::find(voiture.view(), "voiture", how), 0U) << name(how);
    EXPECT_EQ(common::search::find(voiture.view(), "voitures", how), npos) << name(how);
    EXPECT_EQ(common::search::find("", "a", how), npos) << name(how);
  }
}

// "aaa...a" in runs of "a" cut by an "x": nearly every position passes the
// filter and its comparison runs deep before it fails. The filter must give
// up within its allowance and let the linear search finish.
TEST(Search, GivesUpOnAFilterThatDoesNotPay) {
  constexpr std::size_t m = 4096;
  std::string bytes;
  while (bytes.size() < (std::size_t{1} << 20)) bytes += std::string(m - 1, 'a') + 'x';
  const std::string pattern(m, 'a');
  const std::string with_match = bytes + pattern;
  const exact_text absent(bytes);
  const exact_text present(with_match);
  for (const method how : methods()) {
    common::search::trace record;
    EXPECT_EQ(common::search::find(absent.view(), pattern, how, &record), npos) << name(how);
    ASSERT_NE(record.fell_back_at, npos) << name(how);
    // The allowance: 4 per position passed, the slack, and the one candidate
    // that went over it (see search.cpp).
    EXPECT_LE(record.charged, 4 * record.fell_back_at + (m + std::size_t{64} * 32) + (m + 32))
        << name(how);
    EXPECT_EQ(common::search::find(present.view(), pattern, how), bytes.size()) << name(how);
  }
}

// On text, the rare bytes keep candidates few and the filter never gives up.
TEST(Search, ProseKeepsCandidatesFew) {
  std::string prose;
  while (prose.size() < 100000) {
    prose += "Le petit chat de la voisine dort sur le mur du jardin, au soleil. ";
  }
  const exact_text text(prose);
  for (const std::string_view pattern : {"jardins", "le chien", "voisine dort sous"}) {
    for (const method how : methods()) {
      common::search::trace record;
      EXPECT_EQ(common::search::find(text.view(), pattern, how, &record), npos) << name(how);
      EXPECT_EQ(record.fell_back_at, npos) << name(how) << ": " << pattern;
      EXPECT_LT(record.candidates, prose.size() / 40) << name(how) << ": " << pattern;
    }
  }
}

}  // namespace
