// The public entries against std::string_view, the oracle, on the inputs
// where a fast search goes wrong: tiny alphabets, periodic patterns, runs,
// every offset near the ends, positions past the end, empty patterns; and
// the work of rfind and of a whole iteration, counted.
#include "trouve/trouve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <random>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "trouve/internal/strategy/search.hpp"
#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/ways.hpp"

namespace {

using trouve::npos;
using trouve::testing::every_occurrence;
using trouve::testing::fenced_text;

static_assert(trouve::npos == std::string_view::npos);
static_assert(std::is_nothrow_move_constructible_v<trouve::finder>);
static_assert(std::is_nothrow_move_assignable_v<trouve::finder>);
static_assert(std::is_copy_constructible_v<trouve::finder>);
static_assert(std::ranges::forward_range<trouve::matches>);
static_assert(std::ranges::view<trouve::matches>);
static_assert(std::same_as<std::ranges::range_value_t<trouve::matches>, std::size_t>);

// The positions worth trying for a text of n bytes and a pattern of m: the
// ends, both sides of the last position with room, and past the end.
std::vector<std::size_t> positions(std::size_t n, std::size_t m) {
  std::vector<std::size_t> at = {0, 1, 2, n / 2, n, n + 1, n + 100, npos - 1, npos};
  for (std::size_t k = 0; k < 3; ++k) {
    if (n >= m + k) at.push_back(n - m - k);
    at.push_back(n - m + k + 1);
  }
  return at;
}

// Every public entry on one text and pattern, against the standard; the text
// is an exact-size copy, so that a read past its end faults.
void agrees(std::string_view bytes, std::string_view pattern, const std::string& label) {
  const fenced_text copy(bytes);
  const std::string_view text = copy.view();
  const trouve::finder prepared{pattern};
  ASSERT_EQ(prepared.pattern(), pattern) << label;
  for (const std::size_t at : positions(text.size(), pattern.size())) {
    ASSERT_EQ(trouve::find(text, pattern, at), text.find(pattern, at)) << label << ", from " << at;
    ASSERT_EQ(trouve::rfind(text, pattern, at), text.rfind(pattern, at)) << label << ", to " << at;
    ASSERT_EQ(prepared.find(text, at), text.find(pattern, at)) << label << ", finder from " << at;
    ASSERT_EQ(prepared.rfind(text, at), text.rfind(pattern, at)) << label << ", finder to " << at;
  }
  ASSERT_EQ(trouve::find(text, pattern), text.find(pattern)) << label;
  ASSERT_EQ(trouve::rfind(text, pattern), text.rfind(pattern)) << label;
  const std::vector<std::size_t> all(prepared.all(text).begin(), prepared.all(text).end());
  ASSERT_EQ(all, every_occurrence(text, pattern)) << label << ", all";
  ASSERT_EQ(prepared.count(text), all.size()) << label << ", count";
  ASSERT_EQ(prepared.contains(text), text.find(pattern) != npos) << label << ", contains";
  ASSERT_EQ(trouve::contains(text, pattern), text.find(pattern) != npos) << label << ", contains";
  const auto at = std::search(text.begin(), text.end(), prepared);
  ASSERT_EQ(
      at == text.end() && !pattern.empty() ? npos : static_cast<std::size_t>(at - text.begin()),
      text.find(pattern))
      << label << ", std::search";
}

std::string repeat(std::string_view block, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += block;
  return out;
}

TEST(Trouve, TheEdgesOfTheStandard) {
  struct row {
    const char* label;
    std::string text;
    std::string pattern;
  };
  const std::vector<row> rows = {
      {"empty both", "", ""},
      {"empty pattern", "voiture", ""},
      {"empty text", "", "tu"},
      {"the whole text", "voiture", "voiture"},
      {"longer than the text", "voiture", "voitures"},
      {"at the start", "voiture", "vo"},
      {"at the end", "voiture", "re"},
      {"one byte, many times", "bazooka", "o"},
      {"overlapping", "aaaaaaa", "aa"},
      {"a NUL and high bytes", std::string("a\0b\xFF\0b", 6), std::string("\0b", 2)},
      {"the programs' own", "voiture", "tu"},
  };
  for (const row& r : rows) agrees(r.text, r.pattern, r.label);
}

// Texts over one to three letters, of every size near a vector step's, with
// patterns of those letters: candidates everywhere, and the filter gives up.
TEST(Trouve, TinyAlphabetsAtEverySize) {
  std::mt19937 random(3);
  for (const std::string_view letters : {"a", "ab", "abc"}) {
    for (const std::size_t m : {1U, 2U, 3U, 5U, 9U, 17U, 40U}) {
      std::string pattern(m, 'a');
      for (char& c : pattern) c = letters[random() % letters.size()];
      for (std::size_t n = 0; n <= 260; n += (n < 140 ? 1 : 7)) {
        std::string text(n, 'a');
        for (char& c : text) c = letters[random() % letters.size()];
        agrees(text, pattern,
               std::string(letters) + ", m " + std::to_string(m) + ", n " + std::to_string(n));
      }
    }
  }
}

// Periodic patterns longer than the two-way tests' exhaustive tables, in
// texts of their own period, whole and with the period broken at every
// offset of the pattern: the fallbacks' every move, both ways.
TEST(Trouve, PeriodicPatternsBrokenAtEveryOffset) {
  for (const std::string_view block : {"ab", "aab", "abaabaa", "abcabd"}) {
    for (const std::size_t m : {33U, 64U, 108U}) {
      const std::string period = repeat(block, 200 / block.size() + 2);
      const std::string pattern = period.substr(0, m);
      const std::string text = period.substr(0, 150) + pattern + period.substr(0, 150);
      agrees(text, pattern, std::string(block) + "^, m " + std::to_string(m));
      for (std::size_t broken = 0; broken < m; ++broken) {
        std::string changed = pattern;
        changed[broken] = changed[broken] == 'a' ? 'b' : 'a';
        agrees(text, changed,
               std::string(block) + "^, m " + std::to_string(m) + ", broken at " +
                   std::to_string(broken));
      }
    }
  }
}

// Runs: a^k b in a^n, b a^k in a^n and runs cut by another byte.
TEST(Trouve, Runs) {
  const std::string a(3000, 'a');
  std::string cut;
  while (cut.size() < 3000) cut += std::string(63, 'a') + 'x';
  for (const std::size_t k : {1U, 7U, 63U, 64U, 200U}) {
    agrees(a, std::string(k, 'a') + 'b', "a^n, a^k b, k " + std::to_string(k));
    agrees(a, 'b' + std::string(k, 'a'), "a^n, b a^k, k " + std::to_string(k));
    agrees(cut, std::string(k, 'a'), "(a^63 x)^*, a^k, k " + std::to_string(k));
    agrees(cut + 'b' + std::string(k, 'a') + 'b', 'b' + std::string(k, 'a') + 'b',
           "(a^63 x)^* b a^k b at the end, k " + std::to_string(k));
  }
}

// Texts of 4 KiB and more, where the filter is chosen by rarity: patterns
// whose rare bytes stand early, late and past the 256th byte, written at
// offsets near both ends and at random inside.
TEST(Trouve, LongTextsWithRareBytesAnywhere) {
  std::mt19937 random(17);
  std::string background(6000, 'e');
  for (char& c : background) c = "etaoin s"[random() % 8];
  const std::string words(300, 'e');
  std::vector<std::pair<std::string, std::string>> patterns;
  for (const std::size_t rare_at : {0U, 1U, 5U, 250U, 255U, 256U, 257U, 299U}) {
    std::string pattern = words.substr(0, 300);
    for (char& c : pattern) c = "etaoin s"[random() % 8];
    pattern[rare_at] = 'Q';
    patterns.emplace_back("Q at " + std::to_string(rare_at), pattern);
    patterns.emplace_back("Q at " + std::to_string(rare_at) + ", 12 bytes",
                          pattern.substr(rare_at >= 12 ? rare_at - 11 : 0, 12));
  }
  for (const auto& [label, pattern] : patterns) {
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{4095},
          background.size() - pattern.size() - 1, background.size() - pattern.size()}) {
      std::string text = background;
      text.replace(at, pattern.size(), pattern);
      agrees(text, pattern, label + ", written at " + std::to_string(at));
    }
    std::string twice = background;
    twice.replace(700, pattern.size(), pattern);
    twice.replace(5000, pattern.size(), pattern);
    agrees(twice, pattern, label + ", twice");
    agrees(background, pattern, label + ", absent");
  }
}

// A pattern whose rare byte stands several times before the match, as a
// lone byte and with the pattern's last byte in place too: the entries look
// for that byte by memchr first (find() when it is the first byte, a finder
// wherever it stands) and hand the rest of the text over after a few stops,
// so the match must be found before, at and after the handover.
TEST(Trouve, ARareByteThatStandsBeforeTheMatch) {
  for (const std::string pattern : {"Zurich", "au Zurich"}) {
    const std::size_t rare_at = pattern.find('Z');
    for (const std::size_t n : {80U, 300U, 5000U}) {
      for (std::size_t decoys = 0; decoys <= 9; ++decoys) {
        std::string text(n, 'e');
        // As many as fit before the match's place.
        for (std::size_t k = 0; k < decoys && (pattern.size() + 1) * (k + 1) + 3 < n - 20; ++k) {
          std::string decoy(pattern.size(), 'x');
          decoy[rare_at] = 'Z';
          if (k % 2 == 0) decoy.back() = pattern.back();
          text.replace((pattern.size() + 1) * k + 3, decoy.size(), decoy);
        }
        const std::string label =
            pattern + ", n " + std::to_string(n) + ", " + std::to_string(decoys) + " decoys";
        agrees(text, pattern, label + ", absent");
        text.replace(n - 20, pattern.size(), pattern);
        agrees(text, pattern, label);
      }
    }
  }
}

TEST(Finder, CopiesMovesAndOutlivesItsRange) {
  std::string pattern = "ab";
  const std::string text = "abababa";
  const trouve::matches found = trouve::finder(pattern).all(text);  // the finder is gone
  pattern = "zz";  // and so is the caller's pattern
  EXPECT_EQ(std::vector<std::size_t>(found.begin(), found.end()),
            (std::vector<std::size_t>{0, 2, 4}));
  std::vector<std::size_t> loop;
  for (const std::size_t at : trouve::finder("ba").all(text)) loop.push_back(at);
  EXPECT_EQ(loop, (std::vector<std::size_t>{1, 3, 5}));

  trouve::finder first("tu");
  const trouve::finder copy = first;
  trouve::finder moved = std::move(first);
  EXPECT_EQ(copy.find("voiture"), 3U);
  EXPECT_EQ(moved.find("voiture"), 3U);
  EXPECT_EQ(first.pattern(), "") << "a moved-from finder holds the empty pattern";  // NOLINT
  EXPECT_EQ(first.find("voiture", 2), 2U);                                          // NOLINT
  EXPECT_EQ(std::ranges::distance(trouve::finder("").all("abc")), 4)
      << "an empty pattern at every offset, the end included";
}

TEST(Finder, SearchesForStdSearchOverEveryContiguousIterator) {
  const trouve::finder tu("tu");
  const std::string text = "voiture";
  const std::string_view view = text;
  const char* begin = text.data();
  const char* end = begin + text.size();
  EXPECT_EQ(std::search(text.begin(), text.end(), tu) - text.begin(), 3);
  EXPECT_EQ(std::search(view.begin(), view.end(), tu) - view.begin(), 3);
  EXPECT_EQ(std::search(begin, end, tu) - begin, 3);
  const auto [first, last] = tu(text.begin(), text.end());
  EXPECT_EQ(std::string(first, last), "tu");
  EXPECT_EQ(std::search(view.begin(), view.end(), trouve::finder("xy")), view.end());
}

// The work of rfind, counted: on inputs where nearly every position passes
// the filter, its charges stay within its allowance and the two-way search
// run backwards takes over (2n comparisons at most, two_way_test.cpp).
TEST(Trouve, RfindGivesUpWithinItsAllowance) {
  constexpr std::size_t m = 64;
  std::string bytes;
  while (bytes.size() < (std::size_t{1} << 18)) bytes += 'x' + std::string(m - 1, 'a');
  const std::string pattern(m, 'a');
  const fenced_text text(bytes);
  for (const auto w : trouve::testing::usable_ways()) {
    trouve::internal::trace record;
    EXPECT_EQ(trouve::internal::rfind(text.view(), pattern, w, &record), npos);
    ASSERT_NE(record.fell_back_at, npos) << trouve::internal::name(w);
    const std::size_t passed = bytes.size() - m - record.fell_back_at + 1;
    EXPECT_LE(record.charged, trouve::internal::charged_at_most(passed, m))
        << trouve::internal::name(w);
    EXPECT_EQ(record.revisits, 0U) << trouve::internal::name(w);
  }
}

// A whole iteration is linear however many matches it yields: n matches of
// one byte, and of a^8 in a^n, and a match every 28 bytes behind three
// decoys that pass the filter and fail, charge at most a few times the text
// in all (every search's charges, whichever filter), and never give up on
// the filter.
TEST(Finder, AWholeIterationCostsTheTextOnce) {
  struct row {
    std::string_view pattern;
    std::string text;
    bool decoys;  // whether candidates fail, so that charges are made
  };
  std::string decoyed;
  while (decoyed.size() < (1 << 16)) decoyed += "qaaxaqbqaaxaqbqaaxaqbqaaaaqb";
  const row rows[] = {{"a", std::string(1 << 16, 'a'), false},
                      {"aa", std::string(1 << 16, 'a'), false},
                      {"aaaaaaaa", std::string(1 << 16, 'a'), false},
                      {"qaaaaqb", decoyed, true}};
  for (const row& r : rows) {
    const fenced_text text(r.text);
    const trouve::internal::prepared ready(r.pattern);
    const std::size_t expected = every_occurrence(text.view(), r.pattern).size();
    for (const auto w : trouve::testing::usable_ways()) {
      const std::string label = std::string(r.pattern) + ", " + trouve::internal::name(w);
      trouve::internal::trace record;
      std::size_t count = 0;
      // As matches::next: each search from where the last match ends.
      for (std::size_t at = 0;; ++count) {
        const std::size_t found = trouve::internal::find(ready, text.view().substr(at), w, &record);
        if (found == npos) break;
        at += found + r.pattern.size();
      }
      EXPECT_EQ(count, expected) << label;
      EXPECT_LE(record.charged_in_all, 8 * r.text.size()) << label;
      if (r.decoys) {
        EXPECT_GT(record.charged_in_all, r.text.size()) << label << ": the decoys were charged";
      }
      EXPECT_EQ(record.refilters, 0U) << label;
      EXPECT_EQ(record.fell_back_at, npos) << label;
    }
    const trouve::finder prepared(r.pattern);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::distance(prepared.all(text.view()))), expected);
  }
}

// The iterator takes the occurrences after the one it is asked for from
// the same search, over a window of the text that grows where it holds
// none: occurrences planted at gaps around the windows' sizes (4 KiB, and
// eight times a long pattern), crowded and abutting (fewer, exactly and
// more than a search takes at once), folded; each against the oracle, and
// an iterator copied halfway goes on as the one it was copied from.
TEST(Finder, EveryOccurrenceAcrossTheIteratorsWindows) {
  const std::string long_pattern = std::string(600, 'q') + "z";
  const std::string_view patterns[] = {"ab", "abab", "jardin", long_pattern};
  const std::size_t gaps[] = {0,    1,    2,    7,    100,  4093,  4094,  4095,  4096, 4097,
                              4098, 4800, 8190, 8191, 8192, 12286, 12287, 20000, 70000};
  std::mt19937 random(7);
  for (const std::string_view pattern : patterns) {
    std::string bytes;
    // Runs of 1 to 20 occurrences end to end, then a gap: the windows of
    // the search for the next occurrence begin where the last one ends.
    for (std::size_t round = 0; round < 3; ++round) {
      for (const std::size_t gap : gaps) {
        const std::size_t run = 1 + random() % 20;
        for (std::size_t i = 0; i < run; ++i) bytes += pattern;
        bytes += std::string(gap + (round == 0 ? 0 : random() % 3 * 8 * pattern.size()), '.');
      }
    }
    const fenced_text text(bytes);
    const std::vector<std::size_t> expected = every_occurrence(text.view(), pattern);
    const trouve::matches all = trouve::finder(pattern).all(text.view());
    EXPECT_EQ(std::vector<std::size_t>(all.begin(), all.end()), expected) << pattern;
    const auto half = static_cast<std::ptrdiff_t>(expected.size() / 2);
    const std::vector<std::size_t> second_half(expected.begin() + half, expected.end());
    auto it = all.begin();
    std::ranges::advance(it, half);
    const auto copy = it;
    EXPECT_EQ(std::vector<std::size_t>(copy, all.end()), second_half) << pattern;
    EXPECT_EQ(std::vector<std::size_t>(it, all.end()), second_half) << pattern;
    // Folded: the same occurrences in capitals, every other one.
    std::string capitals = bytes;
    for (const std::size_t at : expected) {
      if (at % 2 == 0) {
        for (std::size_t j = at; j < at + pattern.size(); ++j) {
          capitals[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitals[j])));
        }
      }
    }
    const fenced_text folded(capitals);
    const trouve::matches loose = trouve::finder(pattern, trouve::fold::ascii).all(folded.view());
    EXPECT_EQ(std::vector<std::size_t>(loose.begin(), loose.end()), expected) << pattern;
  }
}

// The examples that the header and the README give, as they stand there.
TEST(Trouve, TheExamplesOfTheHeaderAndTheReadme) {
  EXPECT_EQ(trouve::find("voiture", "tu"), 3U);
  EXPECT_EQ(trouve::find("voiture", "tu", 4), npos);
  EXPECT_EQ(trouve::rfind("abcabc", "bc"), 4U);
  EXPECT_EQ(trouve::rfind("abcabc", "bc", 3), 1U);
  const trouve::finder tu("tu");
  EXPECT_EQ(tu.find("voiture"), 3U);
  EXPECT_EQ(tu.rfind("tutu"), 2U);
  const auto ab = trouve::finder("ab").all("abababa");
  EXPECT_EQ(std::vector<std::size_t>(ab.begin(), ab.end()), (std::vector<std::size_t>{0, 2, 4}));

  const std::string_view text = "la voiture du voisin est dans le jardin du voisin";
  EXPECT_EQ(trouve::find(text, "voisin"), 14U);
  EXPECT_EQ(trouve::rfind(text, "voisin"), 43U);
  const auto du = trouve::finder("du ").all(text);
  EXPECT_EQ(std::vector<std::size_t>(du.begin(), du.end()), (std::vector<std::size_t>{11, 40}));
}

}  // namespace
