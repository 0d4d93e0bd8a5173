#include "common/search/two_way.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/exact_text.hpp"

namespace {

using common::search::two_way;
using common::testing::exact_text;
using common::testing::plain_scan;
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
  std::vector<std::unique_ptr<exact_text>> texts;
  for (const std::string& bytes : binary_words(11))
    texts.push_back(std::make_unique<exact_text>(bytes));
  for (const std::string& pattern : binary_words(7)) {
    if (pattern.empty()) continue;
    const two_way search(pattern);
    for (const auto& text : texts) {
      ASSERT_EQ(search.find(text->view()), plain_scan(text->view(), pattern))
          << "'" << pattern << "' in '" << text->view() << "'";
    }
  }
}

TEST(TwoWay, StartsAtTheGivenOffset) {
  const exact_text text("abcabcab");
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
    const exact_text text(r.text);
    const two_way search(r.pattern);
    std::size_t comparisons = 0;
    EXPECT_EQ(search.find(text.view(), 0, comparisons), plain_scan(text.view(), r.pattern))
        << r.label;
    EXPECT_LE(comparisons, 2 * r.text.size()) << r.label;
  }
}

}  // namespace
