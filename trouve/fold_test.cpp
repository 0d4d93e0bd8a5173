// The searches that ignore case against the oracle: std::string_view's find
// and rfind on both texts mapped to lower case by a mapping written here from
// the rules of the header, not from the library's tables. Tiny alphabets
// that mix both cases with the bytes that must not match, periodic patterns
// of mixed case, runs, prose with capitals, every way both directions, on
// exact-size copies; and the work of the folded fallbacks, counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/algorithms/two_way.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/folding.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/testing/ways.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve::fold;
using trouve::npos;
using trouve::internal::way;
using trouve::testing::fenced_text;

constexpr fold foldings[] = {fold::ascii, fold::latin1};

const char* name(fold f) { return f == fold::ascii ? "ascii" : "latin1"; }

using trouve::testing::lowered;

unsigned char oracle_lower(unsigned char b, fold f) { return trouve::testing::lower(b, f); }

struct oracle {
  std::string text, pattern;
  oracle(std::string_view t, std::string_view p, fold f)
      : text(lowered(t, f)), pattern(lowered(p, f)) {}
  [[nodiscard]] std::size_t find(std::size_t from = 0) const {
    return std::string_view(text).find(pattern, from);
  }
  [[nodiscard]] std::size_t rfind(std::size_t pos = npos) const {
    return std::string_view(text).rfind(pattern, pos);
  }
};

using trouve::testing::usable_ways;

// Every entry, every way both directions, on an exact-size copy of `bytes`,
// under `f`, against the oracle.
void agrees(std::string_view bytes, std::string_view pattern, fold f, const std::string& label) {
  const fenced_text copy(bytes);
  const std::string_view text = copy.view();
  const oracle o(text, pattern, f);
  const std::string where = label + " (" + name(f) + ")";
  const trouve::finder prepared(pattern, f);
  for (const std::size_t at :
       {std::size_t{0}, std::size_t{1}, text.size() / 2, text.size(), text.size() + 1, npos}) {
    ASSERT_EQ(trouve::find(text, pattern, at, f), o.find(at)) << where << ", from " << at;
    ASSERT_EQ(trouve::rfind(text, pattern, at, f), o.rfind(at)) << where << ", to " << at;
    ASSERT_EQ(prepared.find(text, at), o.find(at)) << where << ", finder from " << at;
    ASSERT_EQ(prepared.rfind(text, at), o.rfind(at)) << where << ", finder to " << at;
  }
  std::vector<std::size_t> every;
  for (std::size_t at = o.find(); at != npos;
       at = o.find(at + std::max<std::size_t>(pattern.size(), 1))) {
    every.push_back(at);
  }
  const trouve::matches found = prepared.all(text);
  ASSERT_EQ(std::vector<std::size_t>(found.begin(), found.end()), every) << where << ", all";
  ASSERT_EQ(prepared.count(text), every.size()) << where << ", count";
  ASSERT_EQ(prepared.contains(text), o.find() != npos) << where << ", contains";
  ASSERT_EQ(trouve::contains(text, pattern, f), o.find() != npos) << where << ", contains";
  if (pattern.empty()) return;
  for (const way w : usable_ways()) {
    ASSERT_EQ(trouve::internal::find(text, pattern, w, nullptr, f), o.find())
        << where << ", " << trouve::internal::name(w);
    ASSERT_EQ(trouve::internal::rfind(text, pattern, w, nullptr, f), o.rfind())
        << where << ", " << trouve::internal::name(w) << " backwards";
    const trouve::internal::prepared ready(pattern, f);
    ASSERT_EQ(trouve::internal::find(ready, text, w), o.find())
        << where << ", prepared, " << trouve::internal::name(w);
    ASSERT_EQ(trouve::internal::rfind(ready, text, w), o.rfind())
        << where << ", prepared, " << trouve::internal::name(w) << " backwards";
  }
}

// Which bytes match which: every pair of bytes, as a pattern of one byte in
// a text of one (the inline and short paths) and inside 300 bytes of a
// filler that is neither (the scans of every way).
TEST(Fold, EachByteMatchesWhatTheHeaderSays) {
  for (const fold f : foldings) {
    for (unsigned p = 0; p < 256; ++p) {
      const std::string pattern(1, static_cast<char>(p));
      for (unsigned t = 0; t < 256; ++t) {
        const std::string text(1, static_cast<char>(t));
        const bool same = oracle_lower(static_cast<unsigned char>(p), f) ==
                          oracle_lower(static_cast<unsigned char>(t), f);
        ASSERT_EQ(trouve::find(text, pattern, f), same ? 0 : npos)
            << name(f) << ": " << p << " in " << t;
      }
    }
  }
  // The bytes that a blind | 0x20 would join, and those without a capital.
  struct row {
    const char* label;
    char a, b;
  };
  const row apart[] = {{"@ and `", '@', '`'},
                       {"[ and {", '[', '{'},
                       {"^ and ~", '^', '~'},
                       {"0x90 and 0xB0", '\x90', '\xB0'},
                       {"times and divide", '\xD7', '\xF7'},
                       {"sharp s and y diaeresis", '\xDF', '\xFF'},
                       {"micro and its | 0x20", '\xB5', '\x95'}};
  for (const row& r : apart) {
    const std::string text = std::string(100, '.') + r.a + std::string(100, '.');
    for (const way w : usable_ways()) {
      EXPECT_EQ(trouve::internal::find(text, std::string(3, '.') + r.b, w, nullptr, fold::latin1),
                npos)
          << r.label << ", " << trouve::internal::name(w);
    }
  }
  EXPECT_EQ(trouve::find("\xC9"
                         "COLE",
                         "\xE9"
                         "cole",
                         fold::latin1),
            0U);
  EXPECT_EQ(trouve::find("\xC9"
                         "COLE",
                         "\xE9"
                         "cole",
                         fold::ascii),
            npos);
}

// The comparison of candidates eight bytes a word, against the bytes one by
// one: every pair of bytes, at every place of a word, in patterns of 5, 8
// and 11 bytes (whose last word overlaps the first).
TEST(Fold, TheWordComparisonAgreesWithTheBytes) {
  for (const fold f : foldings) {
    const trouve::internal::loose_table& t = trouve::internal::loose_of(f);
    for (unsigned p = 0; p < 256; ++p) {
      for (unsigned x = 0; x < 256; ++x) {
        for (const std::size_t m : {5U, 8U, 11U}) {
          std::string pattern = std::string(m, 'k');
          std::string text = std::string(m, 'K');
          const std::size_t at = (p + x) % m;
          pattern[at] = static_cast<char>(p);
          text[at] = static_cast<char>(x);
          const bool same = oracle_lower(static_cast<unsigned char>(p), f) ==
                            oracle_lower(static_cast<unsigned char>(x), f);
          ASSERT_EQ(trouve::internal::same_folded(
                        reinterpret_cast<const unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(pattern.data()), m, t),
                    same)
              << name(f) << ": " << p << " against " << x << " at " << at << " of " << m;
        }
      }
    }
  }
}

// Texts over a tiny alphabet of both cases and of the bytes that must not
// match them, at every size to 300, with patterns taken from the text (so
// found, often deep) and drawn at random (mostly absent).
TEST(Fold, TinyAlphabetsAtEverySize) {
  std::mt19937 random(23);
  constexpr std::string_view alphabet = "aA@`\xE9\xC9\xDF\xFF";
  for (std::size_t n = 0; n <= 300; n += n < 70 ? 1 : 7) {
    std::string text(n, ' ');
    for (char& c : text) c = alphabet[random() % (n % 3 == 0 ? 2 : alphabet.size())];
    for (const std::size_t m : {1U, 2U, 3U, 5U, 9U, 17U, 40U}) {
      std::string pattern(m, ' ');
      for (char& c : pattern) c = alphabet[random() % alphabet.size()];
      const std::size_t at = n > m ? random() % (n - m) : 0;
      const std::string inside = text.substr(at, m);
      for (const fold f : foldings) {
        agrees(text, pattern, f, "n " + std::to_string(n) + ", random m " + std::to_string(m));
        agrees(text, inside, f,
               "n " + std::to_string(n) + ", from the text, m " + std::to_string(m));
      }
    }
  }
}

// Periodic patterns of mixed case in texts of their period, broken at every
// offset, and runs of one letter in both cases: where the filters give up
// and the linear searches take over.
TEST(Fold, PeriodicPatternsAndRuns) {
  for (const std::string_view block : {"aB", "abA", "\xE9\xC9x", "aaAb"}) {
    std::string text;
    while (text.size() < 2000) text += block;
    std::string pattern;
    while (pattern.size() < 24) pattern += block;
    for (std::size_t k = 0; k < pattern.size(); k += 5) {
      std::string broken = pattern;
      broken[k] = 'q';
      for (const fold f : foldings)
        agrees(text, broken, f, "periodic, broken at " + std::to_string(k));
    }
    for (const fold f : foldings) agrees(text, lowered(pattern, fold::latin1), f, "periodic");
  }
  std::string run;
  for (std::size_t i = 0; i < 3000; ++i) run += i % 3 == 0 ? 'A' : 'a';
  for (const std::string_view pattern :
       {"aaaaB", "AAAAAAAAAAAAAAAAAAAAb", "aAaA", "BaaaaaaaaaaaaaaaaaaaaA"}) {
    for (const fold f : foldings) agrees(run, pattern, f, "run, " + std::string(pattern));
  }
}

// Texts that end with all but the last byte of the pattern, in either case:
// its first byte stands past the last position with room, where nothing may
// be compared (the copies end where readable memory ends).
TEST(Fold, NothingPastTheLastPositionWithRoom) {
  for (const std::string_view pattern : {"Qabcd", "qABCDEFGHIJ", "\xC9t\xC9"}) {
    for (std::size_t n = pattern.size(); n < 140; ++n) {
      std::string text(n - pattern.size() + 1, 'x');
      text += lowered(pattern.substr(0, pattern.size() - 1), fold::latin1);
      for (const fold f : foldings) agrees(text, pattern, f, "n " + std::to_string(text.size()));
    }
  }
}

// Prose with capitals at the start of its sentences and in capitals
// throughout, searched for words in other cases, each at every offset near
// both ends of the text.
TEST(Fold, ProseWithCapitals) {
  const std::string text = trouve::testing::prose(1 << 13);
  std::string upper = text;
  for (char& c : upper) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
      c = static_cast<char>(b - 0x20);
  }
  for (const std::string_view word : {"Soci\xC9T\xC9", "FRAN\xC7\x41ISE", "la", "DE LA",
                                      "pr\xC9sident absent", "\xC0 ", "jardin, voiture"}) {
    for (const fold f : foldings) {
      agrees(text, word, f, "prose, " + std::string(word));
      agrees(upper, word, f, "capitals, " + std::string(word));
    }
  }
  const std::string word = "R\xC9GION";
  for (std::size_t at = 0; at < 70; ++at) {
    for (const bool end : {false, true}) {
      std::string bytes = upper;
      const std::size_t place = end ? bytes.size() - word.size() - at : at;
      bytes.replace(place, word.size(), lowered(word, fold::latin1));
      agrees(bytes, word, fold::latin1, "r\xE9gion at " + std::to_string(place));
    }
  }
}

// The linear searches stay linear folded: the two-way searches compare at
// most twice the text, the direct scans agree from every position, and a
// whole folded search charges its filters within the allowance of the
// exact search.
TEST(Fold, TheFallbacksStayLinear) {
  const trouve::internal::loose_table& t = trouve::internal::loose_latin1;
  std::string text;
  while (text.size() < (1 << 16)) text += "aAaAaAaAaAaAaAaAaAaAaAaAaAaAaAb";
  for (const std::string_view pattern : {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAc", "aaaaaaaaaab",
                                         "baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaAAA"}) {
    const trouve::internal::two_way forward(pattern, &t);
    const trouve::internal::two_way_backward backward(pattern, &t);
    const oracle o(text, pattern, fold::latin1);
    std::size_t compared = 0;
    EXPECT_EQ(forward.find(text, 0, compared), o.find()) << pattern;
    EXPECT_LE(compared, 2 * text.size()) << pattern;
    compared = 0;
    EXPECT_EQ(backward.rfind(text, npos, compared), o.rfind()) << pattern;
    EXPECT_LE(compared, 2 * text.size()) << pattern;
    for (const way w : usable_ways()) {
      trouve::internal::trace record;
      EXPECT_EQ(trouve::internal::find(text, pattern, w, &record, fold::latin1), o.find())
          << pattern;
      EXPECT_LE(record.charged_in_all,
                2 * trouve::internal::charged_at_most(text.size(), pattern.size()))
          << pattern << ", " << trouve::internal::name(w);
      EXPECT_LE(record.compared_linearly, 2 * text.size())
          << pattern << ", " << trouve::internal::name(w);
      EXPECT_EQ(record.revisits, 0U);
      trouve::internal::trace back;
      EXPECT_EQ(trouve::internal::rfind(text, pattern, w, &back, fold::latin1), o.rfind())
          << pattern;
      EXPECT_LE(back.charged_in_all,
                2 * trouve::internal::charged_at_most(text.size(), pattern.size()))
          << pattern << ", " << trouve::internal::name(w) << " backwards";
      EXPECT_LE(back.compared_linearly, 2 * text.size())
          << pattern << ", " << trouve::internal::name(w);
    }
  }
  std::mt19937 random(5);
  for (const way w : usable_ways()) {
    const trouve::internal::direct_function exact = trouve::internal::direct_of(w);
    if (exact == nullptr) continue;
    for (const std::size_t m : {2U, 7U, 16U}) {
      std::string bytes(m + 150, ' ');
      for (char& c : bytes) c = "aAbB"[random() % 4];
      const std::string pattern = lowered(bytes.substr(bytes.size() - m), fold::ascii);
      const fenced_text copy(bytes);
      const oracle o(copy.view(), pattern, fold::ascii);
      const auto* x = reinterpret_cast<const unsigned char*>(copy.view().data());
      const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
      for (std::size_t at = 0; at + m <= bytes.size(); ++at) {
        ASSERT_EQ(exact(x, bytes.size(), at, p, m, trouve::internal::loose_ascii), o.find(at))
            << trouve::internal::name(w) << ", m " << m << ", from " << at;
      }
    }
  }
}

// A folded finder: its folding, copies, std::search, and every occurrence
// of one letter in both cases (found 64 bytes at a time).
TEST(Fold, AFinderSearchesWithItsFolding) {
  const trouve::finder ecole(
      "\xC9"
      "cole",
      fold::latin1);
  EXPECT_EQ(ecole.folding(), fold::latin1);
  EXPECT_EQ(ecole.pattern(),
            "\xC9"
            "cole");
  EXPECT_EQ(trouve::finder("x").folding(), fold::none);
  const trouve::finder copy = ecole;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.find("l'\xE9"
                      "cole"),
            2U);
  const std::string_view text =
      "Une \xC9"
      "COLE, des \xE9"
      "coles";
  const auto at = std::search(text.begin(), text.end(), ecole);
  EXPECT_EQ(at - text.begin(), 4);
  std::string letters;
  for (std::size_t i = 0; i < 1000; ++i) letters += "eEx\xE9"[i * 7 % 4];
  for (const fold f : foldings) {
    agrees(letters, "E", f, "one letter");
    agrees(letters, "\xC9", f, "one accented letter");
  }
}

// The examples of the header and the README, as they stand there.
TEST(Fold, TheExamplesOfTheHeaderAndTheReadme) {
  EXPECT_EQ(trouve::find("L'\xC9"
                         "COLE est l\xE0",
                         "\xE9"
                         "cole",
                         fold::latin1),
            2U);
  EXPECT_EQ(trouve::find("L'\xC9"
                         "COLE est l\xE0",
                         "\xE9"
                         "cole",
                         fold::ascii),
            npos);
  EXPECT_EQ(trouve::rfind("Voir et revoir", "VOIR", fold::ascii), 10U);
  const trouve::finder ecole(
      "\xC9"
      "cole",
      trouve::fold::latin1);
  EXPECT_EQ(ecole.find("l'\xE9"
                       "cole"),
            2U);
}

}  // namespace
