// The public entries under fold::utf8: each gives the answers of the oracle
// that folds every part of the text (testing/utf8_oracle.hpp), and each that
// takes the matched bytes takes the match's own size, not the pattern's.
// (The search itself, its tables, its anchor and its bound on the work:
// internal/unicode/unicode_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trouve/replace.hpp"
#include "trouve/testing/utf8_oracle.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve::fold;
using trouve::npos;

// The matches that all() gives, by the oracle: each looked for from the
// end of the one before, after an empty one from the next byte.
std::vector<trouve::internal::unicode::span> oracle_all(std::string_view text,
                                                        std::string_view pattern) {
  std::vector<trouve::internal::unicode::span> all;
  for (std::size_t from = 0; from <= text.size();) {
    const auto s = trouve::testing::oracle(text, pattern, from);
    if (s.offset == trouve::internal::unicode::no_offset) break;
    all.push_back(s);
    from = s.offset + (s.size == 0 ? 1 : s.size);
  }
  return all;
}

// Every entry on one text and pattern, against the oracle.
void expect_as_the_oracle(std::string_view text, std::string_view pattern) {
  SCOPED_TRACE(::testing::Message() << "text \"" << text << "\", pattern \"" << pattern << '"');
  const trouve::finder f(pattern, fold::utf8);
  EXPECT_EQ(f.folding(), fold::utf8);
  for (std::size_t from = 0; from <= text.size() + 1; ++from) {
    const auto want = trouve::testing::oracle(text, pattern, from);
    const std::size_t at = from > text.size() ? npos : want.offset;
    EXPECT_EQ(trouve::find(text, pattern, from, fold::utf8), at) << "from " << from;
    EXPECT_EQ(f.find(text, from), at) << "from " << from;
    // The size of the match at each offset, or npos where none begins.
    if (from <= text.size()) {
      EXPECT_EQ(f.match_size(text, from), want.offset == from ? want.size : npos) << "at " << from;
    }
    const trouve::pattern_match match =
        at == npos ? trouve::pattern_match{} : trouve::pattern_match{0, at, want.size};
    EXPECT_EQ(f.find_match(text, from), match) << "from " << from;
    const auto back = trouve::testing::oracle_back(text, pattern, from);
    EXPECT_EQ(trouve::rfind(text, pattern, from, fold::utf8), back.offset) << "pos " << from;
    EXPECT_EQ(f.rfind(text, from), back.offset) << "pos " << from;
  }
  EXPECT_EQ(trouve::rfind(text, pattern, fold::utf8),
            trouve::testing::oracle_back(text, pattern, npos).offset);
  const auto all = oracle_all(text, pattern);
  EXPECT_EQ(trouve::contains(text, pattern, fold::utf8), !all.empty());
  EXPECT_EQ(f.contains(text), !all.empty());
  EXPECT_EQ(f.count(text), all.size());
  std::vector<std::size_t> offsets;
  offsets.reserve(all.size());
  for (const auto& s : all) offsets.push_back(s.offset);
  std::vector<std::size_t> got;
  for (const std::size_t at : f.all(text)) got.push_back(at);
  EXPECT_EQ(got, offsets);

  // The entries that take the matched bytes.
  std::string replaced;
  std::vector<std::string_view> fields;
  std::size_t written = 0;
  for (const auto& s : all) {
    replaced.append(text.substr(written, s.offset - written)).append("<>");
    if (!pattern.empty()) fields.push_back(text.substr(written, s.offset - written));
    written = s.offset + s.size;
  }
  replaced.append(text.substr(written));
  fields.push_back(pattern.empty() ? text : text.substr(written));
  EXPECT_EQ(trouve::replace_all(text, pattern, "<>", fold::utf8), replaced);
  EXPECT_EQ(trouve::replace_all(f, text, "<>"), replaced);
  std::vector<std::string_view> split;
  for (const std::string_view field : trouve::split(text, f)) split.push_back(field);
  EXPECT_EQ(split, fields);
  EXPECT_EQ(std::search(text.begin(), text.end(), f) - text.begin(),
            static_cast<std::ptrdiff_t>(all.empty() ? text.size() : all[0].offset));
  const auto [first, last] = f(text.begin(), text.end());
  if (all.empty()) {
    EXPECT_EQ(first, text.end());
  } else {
    EXPECT_EQ(first - text.begin(), static_cast<std::ptrdiff_t>(all[0].offset));
    EXPECT_EQ(last - first, static_cast<std::ptrdiff_t>(all[0].size));
  }
}

// Pieces whose foldings cross one another's: cases of one bit and of more,
// foldings of two and three code points (sharp s, the ligatures), of other
// lengths in bytes (KELVIN SIGN, ANGSTROM SIGN, capital sharp s), the three
// sigmas, Cyrillic, and bytes that are no characters.
const std::vector<std::string> pieces = {
    "s",
    "S",
    "k",
    "K",
    "e",
    "E",
    "f",
    "i",
    "n",
    "a",
    " ",
    "\xC3\xA9",      // e acute
    "\xC3\x89",      // E acute
    "\xC3\x9F",      // sharp s
    "\xE1\xBA\x9E",  // capital sharp s
    "\xEF\xAC\x81",  // ligature fi
    "\xEF\xAC\x86",  // ligature st
    "\xE2\x84\xAA",  // KELVIN SIGN
    "\xC3\xA5",      // a ring
    "\xE2\x84\xAB",  // ANGSTROM SIGN
    "\xCF\x83",      // sigma
    "\xCF\x82",      // final sigma
    "\xCE\xA3",      // capital sigma
    "\xD0\xBA",      // Cyrillic ka
    "\xD0\x9A",      // Cyrillic capital ka
    "\xC5\xBF",      // long s
    "\x80",          // a lone continuation byte
    "\xC3",          // a lead without its continuation
    "\xE2\x82",      // a truncated sequence
    "\xC9",          // a lone lead, not e acute of Latin-1
    "\xE9",          // a lone byte, Latin-1's e acute
};

std::string random_text(std::mt19937& random, std::size_t most) {
  std::string s;
  const std::size_t count = std::uniform_int_distribution<std::size_t>(0, most)(random);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (std::size_t i = 0; i < count; ++i) s += pieces[pick(random)];
  return s;
}

TEST(Utf8, EveryEntryAnswersAsTheOracle) {
  std::mt19937 random(48);
  for (int round = 0; round < 600; ++round) {
    const std::string text = random_text(random, 10);
    std::string pattern = random_text(random, 3);
    // Half of the patterns cut from the text, so that most of them occur.
    if (round % 2 == 0 && !text.empty()) {
      const std::size_t at = random() % text.size();
      pattern = text.substr(at, random() % 7);
    }
    expect_as_the_oracle(text, pattern);
  }
}

TEST(Utf8, TheMeaningAndItsEdges) {
  struct example {
    std::string_view text;
    std::string_view pattern;
    std::size_t at;
    std::size_t size;
  };
  const example examples[] = {
      {"L'\xC3\x89"
       "COLE",
       "\xC3\xA9"
       "cole",
       2, 6},
      {"STRASSE",
       "stra\xC3\x9F"
       "e",
       0, 7},
      {"stra\xC3\x9F"
       "e",
       "STRASSE", 0, 7},
      {"la \xEF\xAC\x81n", "FIN", 3, 4},  // the ligature fi and n, four bytes
      {"FIN", "\xEF\xAC\x81n", 0, 3},
      {"\xE2\x84\xAA", "k", 0, 3},     // KELVIN SIGN
      {"\xE1\xBA\x9E", "ss", 0, 3},    // capital sharp s
      {"\xCF\x82", "\xCE\xA3", 0, 2},  // final sigma and capital sigma
      {"\xD0\x9A\xD0\x98\xD0\x87\xD0\x92", "\xD0\xBA\xD0\xB8\xD1\x97\xD0\xB2", 0, 8},  // Kyiv
      // A Cyrillic ka's bytes, each up to a bit that other letters give it
      // (the i's and u's D0 and D1), spell nje: the lead's bit is not ka's.
      {"\xD0\x86 \xD0\x9A\xD0\xA3\xD0\x9A\xD0\x90\xD0\x9C\xD0\x98",
       "\xD1\x96 \xD0\xBA\xD1\x83\xD0\xBA\xD0\xB0\xD0\xBC\xD0\xB8", 0, 15},
      {"\xD1\x96 \xD1\x9A\xD1\x83\xD0\xBA\xD0\xB0\xD0\xBC\xD0\xB8",
       "\xD1\x96 \xD0\xBA\xD1\x83\xD0\xBA\xD0\xB0\xD0\xBC\xD0\xB8", npos, 0},
      {"\xC3\x9F", "s", npos, 0},  // never inside a character
      {"\xC3\xA9", "e", npos, 0},
      {"\xE2\x82"
       "A",
       "\x82", 1, 1},                      // each byte of a truncated sequence a unit
      {"\xC9", "\xE9", npos, 0},           // a lone byte matches only itself
      {"\xC4\xB0", "i\xCC\x87", 0, 2},     // capital I with a dot: i and U+0307
      {"I", "\xC4\xB1", npos, 0},          // no locale: dotless i is no letter of I
      {"e\xCC\x81", "\xC3\xA9", npos, 0},  // no normalisation
  };
  for (const example& e : examples) {
    SCOPED_TRACE(::testing::Message() << '"' << e.text << "\" for \"" << e.pattern << '"');
    const trouve::finder f(e.pattern, fold::utf8);
    EXPECT_EQ(f.find(e.text), e.at);
    if (e.at != npos) {
      EXPECT_EQ(f.match_size(e.text, e.at), e.size);
    }
  }
  // A `from` inside a character moves to the next boundary; an rfind `pos`
  // inside one to the boundary before it.
  EXPECT_EQ(trouve::find("\xC3\xA9\xC3\xA9", "\xC3\x89", 1, fold::utf8), 2U);
  EXPECT_EQ(trouve::rfind("\xC3\xA9\xC3\xA9", "\xC3\x89", 3, fold::utf8), 2U);
  EXPECT_EQ(trouve::rfind("\xC3\xA9\xC3\xA9", "\xC3\x89", 1, fold::utf8), 0U);
  // The empty pattern: at every boundary, the end included.
  const trouve::finder empty("", fold::utf8);
  EXPECT_EQ(empty.count("a\xC3\xA9\x80"), 4U);  // three units
  EXPECT_EQ(empty.find("\xC3\xA9", 1), 2U);
  EXPECT_EQ(trouve::replace_all("a\xC3\xA9", "", "|", fold::utf8), "|a|\xC3\xA9|");
  // Null views, text and pattern.
  EXPECT_EQ(trouve::find(std::string_view{}, std::string_view{}, fold::utf8), 0U);
  EXPECT_EQ(trouve::find(std::string_view{}, "a", fold::utf8), npos);
  EXPECT_EQ(trouve::rfind(std::string_view{}, std::string_view{}, fold::utf8), 0U);
  EXPECT_EQ(trouve::finder(std::string_view{}, fold::utf8).count(std::string_view{}), 1U);
}

// What a block search reported and a block replacer wrote, both fed `text`
// in blocks of 1 to `most` bytes, then finished.
template <class Match, class Search, class Replacer>
std::pair<std::vector<Match>, std::string> in_blocks(Search& search, Replacer& replacer,
                                                     std::string_view text, std::size_t most,
                                                     std::mt19937& random) {
  std::vector<Match> found;
  std::string out;
  const auto on_match = [&](Match m) { found.push_back(m); };
  const auto into = [&](std::string_view piece) { out += piece; };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = std::min(text.size() - at, 1 + random() % most);
    search.feed(text.substr(at, size), on_match);
    replacer.feed(text.substr(at, size), into);
    at += size;
  }
  EXPECT_EQ(search.fed(), text.size());
  search.finish(on_match);
  replacer.finish(into);
  return {found, out};
}

// The block states: the matches of the whole text and replace_all's
// string, whatever the blocks, those that cut a character included; on
// texts past the bytes that one search of the states settles (4 KiB), so
// that their matches and characters straddle what the states keep.
TEST(Utf8, TheBlockStatesAnswerAsTheWholeText) {
  std::mt19937 random(4848);
  // Matches of three times the pattern's bytes (KELVIN SIGN for k), across
  // what a search settles and past it.
  std::string kelvins;
  for (int i = 0; i < 700; ++i) kelvins += (i % 7 == 0 ? "k" : "\xE2\x84\xAA");
  for (int round = 0; round < 300; ++round) {
    std::string text = random_text(random, round % 3 == 0 ? 4000 : 12);
    std::string pattern = round % 2 == 0 && !text.empty()
                              ? text.substr(random() % text.size(), random() % 9)
                              : random_text(random, 3);
    if (round % 5 == 1) {
      text = std::string(random() % 4200, 'a') + kelvins;
      pattern = std::string(1 + random() % 12, 'k');
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ", pattern \"" << pattern << '"');
    const trouve::finder f(pattern, fold::utf8);
    std::vector<std::size_t> whole;
    for (const std::size_t at : f.all(text)) whole.push_back(at);
    const std::string replaced = trouve::replace_all(f, text, "<>");
    trouve::block_finder search(f);
    trouve::block_replacer replacer(f, "<>");
    // Twice each: a state serves text after text.
    for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{700}}) {
      const auto [found, out] = in_blocks<std::size_t>(search, replacer, text, most, random);
      EXPECT_EQ(found, whole) << "blocks of up to " << most;
      EXPECT_EQ(out, replaced) << "blocks of up to " << most;
    }
  }
}

// What the oracle finds at each boundary of a text: the size of each
// pattern's match that begins there, or npos.
struct boundary_matches {
  std::vector<std::size_t> at;
  std::vector<std::vector<std::size_t>> sizes;
};

boundary_matches matches_at(std::string_view text, const std::vector<std::string>& list) {
  boundary_matches t{trouve::testing::boundaries(text), {}};
  std::vector<std::u32string> folded;
  folded.reserve(list.size());
  for (const std::string& p : list) folded.push_back(trouve::testing::folded(p));
  for (std::size_t i = 0; i < t.at.size(); ++i) {
    std::vector<std::size_t>& row = t.sizes.emplace_back(list.size(), npos);
    std::u32string part;  // the folding of the units from at[i] to at[j]
    for (std::size_t j = i;; ++j) {
      for (std::size_t p = 0; p < list.size(); ++p) {
        if (row[p] == npos && part == folded[p]) row[p] = t.at[j] - t.at[i];
      }
      if (j + 1 == t.at.size()) break;
      part += trouve::testing::folded(text.substr(t.at[j], t.at[j + 1] - t.at[j]));
    }
  }
  return t;
}

// A set's leftmost match by the oracle: the first boundary at or after
// `from` where a pattern's folding is a part of the text, and there the
// first of the list (leftmost_first) or the longest part of the text, the
// first of the list among equal ones (leftmost_longest).
trouve::pattern_match set_oracle(const boundary_matches& t, trouve::match_kind kind,
                                 std::size_t from) {
  for (std::size_t i = 0; i < t.at.size(); ++i) {
    if (t.at[i] < from) continue;
    trouve::pattern_match best;
    for (std::size_t p = 0; p < t.sizes[i].size(); ++p) {
      const std::size_t size = t.sizes[i][p];
      if (size == npos) continue;
      if (!best || (kind == trouve::match_kind::leftmost_longest && size > best.size)) {
        best = {p, t.at[i], size};
      }
    }
    if (best) return best;
  }
  return {};
}

// Every entry of a set, its iterator and its block states included, on
// random sets of the pieces above, both rules, the empty pattern and
// repeated ones among them; and sets past the 64 whose search keeps its
// places on the stack.
TEST(Utf8, SetsAnswerAsTheOracle) {
  std::mt19937 random(4849);
  for (int round = 0; round < 400; ++round) {
    const std::string text = random_text(random, round % 4 == 0 ? 150 : 12);
    std::vector<std::string> list(1 + random() % (round % 10 == 0 ? 70 : 4));
    for (std::string& p : list) {
      p = random() % 2 == 0 && !text.empty() ? text.substr(random() % text.size(), random() % 7)
                                             : random_text(random, 3);
    }
    const boundary_matches table = matches_at(text, list);
    for (const auto kind :
         {trouve::match_kind::leftmost_first, trouve::match_kind::leftmost_longest}) {
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << ", rule " << static_cast<int>(kind));
      const trouve::patterns set(list, fold::utf8, kind);
      EXPECT_EQ(set.folding(), fold::utf8);
      std::vector<trouve::pattern_match> chain;
      for (std::size_t from = 0; from <= text.size();) {
        const trouve::pattern_match m = set_oracle(table, kind, from);
        if (!m) break;
        chain.push_back(m);
        from = m.offset + (m.size == 0 ? 1 : m.size);
      }
      if (text.size() < 100) {
        for (std::size_t from = 0; from <= text.size(); ++from) {
          EXPECT_EQ(set.find(text, from), set_oracle(table, kind, from)) << "from " << from;
        }
      }
      EXPECT_EQ(set.contains(text), !chain.empty());
      EXPECT_EQ(set.count(text), chain.size());
      std::vector<trouve::pattern_match> all;
      for (const trouve::pattern_match m : set.all(text)) all.push_back(m);
      EXPECT_EQ(all, chain);
      // Each pattern's matches reported under the first whose folding it repeats.
      for (const trouve::pattern_match& m : chain) {
        EXPECT_EQ(set.first_equal(m.pattern), m.pattern);
      }
      std::vector<std::string> replacements;
      for (std::size_t i = 0; i < list.size(); ++i)
        replacements.push_back("<" + std::to_string(i) + ">");
      std::string replaced;
      std::size_t written = 0;
      for (const trouve::pattern_match& m : chain) {
        replaced.append(text.substr(written, m.offset - written)).append(replacements[m.pattern]);
        written = m.offset + m.size;
      }
      replaced.append(text.substr(written));
      EXPECT_EQ(trouve::replace_all(set, text, replacements), replaced);
      // In blocks, of one byte and of a few hundred.
      trouve::block_pattern_finder search(set);
      trouve::block_pattern_replacer replacer(set, replacements);
      for (const std::size_t most : {std::size_t{1}, std::size_t{300}}) {
        const auto [found, out] =
            in_blocks<trouve::pattern_match>(search, replacer, text, most, random);
        EXPECT_EQ(found, chain) << "blocks of up to " << most;
        EXPECT_EQ(out, replaced) << "blocks of up to " << most;
      }
    }
  }
}

// The iterator looks ahead a window at a time (some KiB): the matches it
// cuts, three times the bytes of their patterns, are the next window's.
TEST(Utf8, TheIteratorsWindowsKeepWhatTheyCut) {
  // Matches of 10 bytes for patterns of 4, some 4 KiB apart, so that the
  // window after a match (4 KiB and a reach) ends inside the next one.
  const std::size_t matches = 20;
  for (const int gap : {4088, 4093, 4096, 4100}) {
    std::string text;
    for (std::size_t i = 0; i < matches; ++i) {
      text +=
          std::string(static_cast<std::size_t>(gap), 'b') + "a\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA";
    }
    for (const auto kind :
         {trouve::match_kind::leftmost_first, trouve::match_kind::leftmost_longest}) {
      const trouve::patterns set({"AKKK", "zzzz"}, fold::utf8, kind);
      std::size_t all = 0;
      for (const trouve::pattern_match m : set.all(text)) all += m.size == 10 ? 1 : 0;
      EXPECT_EQ(all, matches) << "gap " << gap;
      EXPECT_EQ(set.count(text), matches) << "gap " << gap;
    }
  }
}

// Under leftmost_longest the longest part of the text wins, not the
// pattern of most bytes: "ss" (2 bytes) over sharp s's "\xC3\x9F" (2) at a
// capital sharp s (3 bytes) is a tie that the first of the list wins; over
// "s" the part of two units beats that of one.
TEST(Utf8, TheLongestPartOfTheTextWins) {
  const trouve::patterns set({"s", "\xC3\x9F", "ss"}, fold::utf8,
                             trouve::match_kind::leftmost_longest);
  EXPECT_EQ(set.find("\xE1\xBA\x9E"), (trouve::pattern_match{1, 0, 3}));
  EXPECT_EQ(set.find("SS"), (trouve::pattern_match{1, 0, 2}));
  const trouve::patterns first({"s", "\xC3\x9F"}, fold::utf8);
  EXPECT_EQ(first.find("SS"), (trouve::pattern_match{0, 0, 1}));
  EXPECT_EQ(first.first_equal(1), 1U);
  EXPECT_EQ(trouve::patterns({"\xC3\x9F", "SS"}, fold::utf8).first_equal(1), 0U);
}

}  // namespace
