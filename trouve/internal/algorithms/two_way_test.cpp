#include "trouve/internal/algorithms/two_way.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "trouve/testing/fenced_text.hpp"

namespace {

using trouve::internal::two_way;
using trouve::internal::two_way_backward;
using trouve::testing::fenced_text;
using trouve::testing::plain_scan;
constexpr std::size_t npos = std::string_view::npos;

// Every text over {a, b} up to `length` bytes, shortest first.
std::vector<std::string> binary_words(std::size_t length) {
  std::vector<std::string> words{""};
  for (std::size_t at = 0; words[at].size() < length; ++at) {
    words.push_back(words[at] + 'a');
    words.push_back(words[at] + 'b');
  }
  return words;
}

// Every pattern of 1 to 7 bytes over {a, b} in every text of up to 11: each
// cut, each period and each way a window can fail, periodic or not.
TEST(TwoWay, AgreesWithThePlainScanOnEveryBinaryText) {
  std::vector<std::unique_ptr<fenced_text>> texts;
  for (const std::string& bytes : binary_words(11))
    texts.push_back(std::make_unique<fenced_text>(bytes));
  for (const std::string& pattern : binary_words(7)) {
    if (pattern.empty()) continue;
    const two_way search(pattern);
    const two_way_backward backwards(pattern);
    for (const auto& text : texts) {
      ASSERT_EQ(search.find(text->view()), plain_scan(text->view(), pattern))
          << "'" << pattern << "' in '" << text->view() << "'";
      // Backwards, from the end and from just before the last occurrence.
      const std::size_t last = text->view().rfind(pattern);
      ASSERT_EQ(backwards.rfind(text->view()), last)
          << "backwards, '" << pattern << "' in '" << text->view() << "'";
      if (last != npos && last > 0) {
        ASSERT_EQ(backwards.rfind(text->view(), last - 1), text->view().rfind(pattern, last - 1))
            << "backwards, '" << pattern << "' in '" << text->view() << "' before " << last;
      }
    }
  }
}

TEST(TwoWay, StartsAtTheGivenOffset) {
  const fenced_text text("abcabcab");
  const two_way search("abc");
  EXPECT_EQ(search.find(text.view(), 0), 0U);
  EXPECT_EQ(search.find(text.view(), 1), 3U);
  EXPECT_EQ(search.find(text.view(), 3), 3U);
  EXPECT_EQ(search.find(text.view(), 4), npos);
  EXPECT_EQ(search.find(text.view(), 5), npos) << "the last position with room";
  EXPECT_EQ(search.find(text.view(), 6), npos) << "past it";
  EXPECT_EQ(search.find(text.view(), 9), npos) << "past the end";
  EXPECT_EQ(two_way("abcabcab").find(text.view(), 0), 0U) << "the whole text";
  EXPECT_EQ(two_way("abcabcabc").find(text.view(), 0), npos) << "longer than the text";
  EXPECT_EQ(two_way("b").find(text.view(), 2), 4U);
}

// Where the pattern is cut, and whether it is searched as periodic: a cut
// that falls late, an early one, and periodic patterns.
TEST(TwoWay, CutsAtACriticalPosition) {
  struct row {
    const char* pattern;
    std::size_t split;
    bool periodic;
    std::size_t period;
  };
  for (const row& r : {
           row{"aaaaaaab", 7, false, 8},  // a^7 b: the cut falls before the b
           row{"baaaaaaa", 1, false, 8},  // b a^7: right after the b
           row{"abaabaab", 2, true, 3},   // period 3
           row{"aaaaaaaa", 0, true, 1},
           row{"abcd", 3, false, 4},
       }) {
    const two_way search(r.pattern);
    EXPECT_EQ(search.split(), r.split) << r.pattern;
    EXPECT_EQ(search.periodic(), r.periodic) << r.pattern;
    EXPECT_EQ(search.period(), r.period) << r.pattern;
  }
}

// Periodic patterns longer than the exhaustive tables, tens to hundreds of
// bytes, whose cut comes from maximal-suffix passes that take periodic
// stretches eight bytes at a time: each pattern whole, and with its period
// broken at every offset, so that a stretch that skips or misreads a byte
// gives a wrong cut; searched both ways in texts of the same period, with
// the pattern or not.
TEST(TwoWay, PeriodicPatternsBrokenAtEveryOffset) {
  for (const std::string_view block : {"ab", "aab", "abaabaa", "abcabcabd"}) {
    std::string period;
    while (period.size() < 400) period += block;
    for (const std::size_t m : {33U, 47U, 64U, 108U, 200U}) {
      const std::string whole = period.substr(0, m);
      for (std::size_t broken = 0; broken <= m; ++broken) {
        std::string pattern = whole;
        if (broken < m) pattern[broken] = pattern[broken] == 'a' ? 'b' : 'a';
        const two_way search(pattern);
        const two_way_backward backwards(pattern);
        std::string with_pattern = period.substr(0, 150);
        with_pattern.append(pattern).append(period);
        for (const std::string& bytes : {period, with_pattern}) {
          const fenced_text text(bytes);
          ASSERT_EQ(search.find(text.view()), text.view().find(pattern))
              << block << "^, " << m << " bytes broken at " << broken << ", in " << bytes.size();
          ASSERT_EQ(backwards.rfind(text.view()), text.view().rfind(pattern))
              << block << "^, " << m << " bytes broken at " << broken << ", in " << bytes.size()
              << ", backwards";
        }
      }
    }
  }
}

// The Fibonacci words: f(1) = b, f(2) = a, f(k) = f(k-1) f(k-2). Their
// prefixes are the classic hard case of periodic patterns.
std::string fibonacci(std::size_t at_least) {
  std::string before = "b";
  std::string word = "a";
  while (word.size() < at_least) {
    std::string next = word + before;
    before = std::move(word);
    word = std::move(next);
  }
  return word;
}

// The inputs that make searches compare most: every window matches deep
// before it fails. On each, the search agrees with the plain scan and
// compares at most 2n text bytes.
TEST(TwoWay, ComparesAtMostTwiceTheText) {
  struct row {
    const char* label;
    std::string text;
    std::string pattern;
  };
  const std::string fib = fibonacci(100000);
  std::string broken_runs;
  while (broken_runs.size() < 100000) broken_runs += std::string(255, 'a') + 'x';
  std::string binary(100000, 'a');
  std::mt19937 random(5);
  for (char& c : binary) c = (random() % 8 == 0) ? 'b' : 'a';
  std::string periodic;
  while (periodic.size() < 100000) periodic += "abaabaa";
  const std::vector<row> rows = {
      {"a^n, a^255 b", std::string(100000, 'a'), std::string(255, 'a') + 'b'},
      {"a^n, b a^255", std::string(100000, 'a'), 'b' + std::string(255, 'a')},
      {"a^n, a^128 b a^127", std::string(100000, 'a'),
       std::string(128, 'a') + 'b' + std::string(127, 'a')},
      {"(a^255 x)*, a^256", broken_runs, std::string(256, 'a')},
      {"Fibonacci, its prefix of 987 and a changed last byte", fib, fib.substr(0, 986) + 'c'},
      {"Fibonacci, a prefix of 1000 shifted by one", fib, fib.substr(1, 1000) + 'b'},
      {"(abaabaa)*, abaabaab", periodic, "abaabaab"},
      {"(abaabaa)*, (abaabaa)^9 b", periodic,
       [] {
         std::string p;
         for (int i = 0; i < 9; ++i) p += "abaabaa";
         return p + 'b';
       }()},
      {"a mostly a, a^20", binary, std::string(20, 'a')},
      {"a mostly a, (a^7 b)^3 a", binary, "aaaaaaabaaaaaaabaaaaaaaba"},
  };
  for (const row& r : rows) {
    const fenced_text text(r.text);
    const two_way search(r.pattern);
    std::size_t comparisons = 0;
    EXPECT_EQ(search.find(text.view(), 0, comparisons), plain_scan(text.view(), r.pattern))
        << r.label;
    EXPECT_LE(comparisons, 2 * r.text.size()) << r.label;
    // Backwards, on the same inputs and on their mirrors, where the
    // backward search meets what the forward one met.
    const std::string mirror_text(r.text.rbegin(), r.text.rend());
    const std::string mirror_pattern(r.pattern.rbegin(), r.pattern.rend());
    const fenced_text mirrored(mirror_text);
    for (const auto& [label, bytes, pattern] :
         {std::tuple{"", text.view(), std::string_view(r.pattern)},
          std::tuple{", mirrored", mirrored.view(), std::string_view(mirror_pattern)}}) {
      const two_way_backward backwards(pattern);
      std::size_t back = 0;
      EXPECT_EQ(backwards.rfind(bytes, npos, back), bytes.rfind(pattern))
          << r.label << label << ", backwards";
      EXPECT_LE(back, 2 * r.text.size()) << r.label << label << ", backwards";
      // And the count is the work done: without skips, each window it moves
      // past costs a comparison, and no move is longer than the pattern.
      const std::size_t found = bytes.rfind(pattern);
      const std::size_t passed = bytes.size() - pattern.size() - (found == npos ? 0 : found);
      EXPECT_GE(back, passed / pattern.size()) << r.label << label << ", backwards";
    }
  }
}

}  // namespace
