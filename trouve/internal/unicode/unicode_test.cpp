// UTF-8 under Unicode's full case folding: the generated tables against
// Unicode's own file, every code point; the units of ill-formed text; and
// the search against an oracle that folds each part of the text between two
// boundaries and compares.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/unicode/folding.hpp"
#include "trouve/internal/unicode/search.hpp"
#include "trouve/testing/utf8_oracle.hpp"

namespace {

namespace unicode = trouve::internal::unicode;
using trouve::testing::oracle;
using trouve::testing::oracle_back;
using unicode::no_offset;
using unicode::span;

constexpr const char* case_folding_file = "/usr/share/unicode/CaseFolding.txt";

// Every code point's folding as CaseFolding.txt gives it (statuses C and F),
// against fold(). Made to leave out one pair of the table (ΐ's, or K's), it
// fails here.
TEST(Unicode, TheTablesAreUnicodesFullCaseFolding) {
  std::ifstream file(case_folding_file);
  if (!file) GTEST_SKIP() << case_folding_file << " not found (Debian's unicode-data has it)";
  std::map<char32_t, std::vector<char32_t>> expected;
  for (std::string line; std::getline(file, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string code;
    std::string status;
    std::string mapping;
    if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') ||
        !std::getline(fields, mapping, ';')) {
      continue;
    }
    if (status != " C" && status != " F") continue;
    std::vector<char32_t> to;
    std::istringstream points(mapping);
    for (std::string point; points >> point;)
      to.push_back(static_cast<char32_t>(std::stoul(point, nullptr, 16)));
    expected[static_cast<char32_t>(std::stoul(code, nullptr, 16))] = to;
  }
  ASSERT_GT(expected.size(), 1500U);
  std::size_t differing = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const unicode::folding f = unicode::fold(c);
    const auto at = expected.find(c);
    const std::vector<char32_t> want = at == expected.end() ? std::vector<char32_t>{c} : at->second;
    const std::vector<char32_t> got(f.code, f.code + f.size);
    if (got != want && ++differing <= 5)
      ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c);
  }
  EXPECT_EQ(differing, 0U);
}

// The units of a text, as sizes.
std::vector<std::size_t> units(std::string_view text) {
  std::vector<std::size_t> sizes;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    sizes.push_back(unicode::unit_at(p + at, text.size() - at).size);
    at += sizes.back();
  }
  return sizes;
}

// Each byte of an ill-formed sequence is a unit of its own.
TEST(Unicode, EachByteOutsideACharacterIsAUnit) {
  const struct {
    std::string_view text;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {"a\xC3\xA9z", {1, 2, 1}},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", {3, 4}},  // the euro sign, an emoji
      {"\x82", {1}},                             // a lone continuation byte
      {"\xE2\x82"
       "A",
       {1, 1, 1}},           // a truncated sequence
      {"\xC0\x80", {1, 1}},  // overlong forms
      {"\xE0\x80\x80", {1, 1, 1}},
      {"\xF0\x80\x80\x80", {1, 1, 1, 1}},
      {"\xED\xA0\x80", {1, 1, 1}},         // a surrogate
      {"\xF4\x90\x80\x80", {1, 1, 1, 1}},  // past U+10FFFF
      {"\xF5\x80", {1, 1}},
      {"\xFF", {1}},
      {"\xC3", {1}},                             // a lead at the end
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", {3, 4}},  // the last of each length
  };
  for (const auto& c : cases) EXPECT_EQ(units(c.text), c.sizes) << testing::PrintToString(c.text);
  // A stray byte folds to a value of its own, which no character has.
  const auto* lone = reinterpret_cast<const unsigned char*>("\xC9");
  EXPECT_EQ(unicode::unit_at(lone, 1).code, unicode::stray_byte(0xC9));
  EXPECT_GT(unicode::stray_byte(0), 0x10FFFFU);
}

span find(std::string_view text, std::string_view pattern, std::size_t from = 0) {
  return unicode::folded_pattern(pattern).find(text, from);
}

TEST(Unicode, TheSearchFoldsFully) {
  const struct {
    std::string_view text;
    std::string_view pattern;
    std::size_t from;
    span found;
  } cases[] = {
      // clang-format off
      {"L'\xC3\x89" "COLE", "\xC3\xA9" "cole", 0, {2, 6}},  // ÉCOLE by école
      {"la STRASSE", "stra\xC3\x9F" "e", 0, {3, 7}},       // STRASSE by straße
      {"stra\xC3\x9F" "e", "STRASSE", 0, {0, 7}},
      {"\xEF\xAC\x81n", "FIN", 0, {0, 4}},                 // the ligature fi
      {"FIN", "\xEF\xAC\x81n", 0, {0, 3}},
      {"\xCE\xA3", "\xCF\x82", 0, {0, 2}},                 // Σ by ς
      {"\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3", 0, {0, 4}}, // σς by ΣΣ
      {"x\xE2\x84\xAA", "k", 0, {1, 3}},                   // KELVIN SIGN by k
      {"\xE1\xBA\x9E", "ss", 0, {0, 3}},                   // capital sharp s
      {"\xC3\x9F", "s", 0, {no_offset, 0}},                // never inside a character
      {"\xC3\xA9", "e", 0, {no_offset, 0}},
      {"e\xCC\x81", "\xC3\xA9", 0, {no_offset, 0}},        // no normalisation
      {"\xC4\xB0", "i\xCC\x87", 0, {0, 2}},                // İ is i and a dot above
      {"\xC4\xB0", "i", 0, {no_offset, 0}},                // and not i alone
      {"\xE2\x82" "A", "\x82", 0, {1, 1}},                 // a stray byte by itself
      {"\xC9", "\xE9", 0, {no_offset, 0}},                  // and by nothing else
      {"\xC9", "\xC9", 0, {0, 1}},
      {"\xC3\x9F\xC3\x9F", "s\xC3\x9Fs", 0, {0, 4}},       // both fold to ssss
      {"\xC3\x9Fs", "ss", 0, {0, 2}},
      {"a\xC3\x9F", "as", 0, {no_offset, 0}},              // it would end inside the sharp s
      {"s\xC3\x9Fs", "sss", 0, {0, 3}},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89", 1, {3, 2}},        // from inside é: after it
      {"\xC3\xA9t\xC3\xA9", "", 1, {2, 0}},                // the empty pattern too
      {"abc", "", 3, {3, 0}},
      {"abc", "a", 4, {no_offset, 0}},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.text, c.pattern, c.from), c.found)
        << testing::PrintToString(c.text) << " / " << testing::PrintToString(c.pattern);
  }
  // Null views, as callers pass them, text and pattern.
  const std::string_view null{};
  EXPECT_EQ(unicode::folded_pattern(null).find(null), (span{0, 0}));
  EXPECT_EQ(unicode::folded_pattern(null).rfind(null), (span{0, 0}));
  EXPECT_EQ(unicode::folded_pattern("\xC3\x89"
                                    "COLE")
                .find(null)
                .offset,
            no_offset);
  EXPECT_EQ(unicode::folded_pattern("ss").rfind(null).offset, no_offset);
}

// Texts and patterns of the characters whose foldings change length or
// cross scripts, their ASCII look-alikes and stray bytes, at random; and
// every `from`.
TEST(Unicode, TheSearchAnswersAsTheOracle) {
  // clang-format off
  const std::string_view pieces[] = {
      "s", "S", "\xC3\x9F", "\xE1\xBA\x9E", "f", "i", "\xEF\xAC\x81", "k", "K", "\xE2\x84\xAA", "e",
      "\xC3\xA9", "\xC3\x89", "\xCC\x81", "\xCF\x83", "\xCF\x82", "\xCE\xA3", "\xC4\xB0",
      "\xCC\x87", "\x80", "\xC3", "\xE2\x82", "a",
      "\xD1\x96", "\xD0\x86", "\xD1\x86", "\xD0\xA6"};  // і І ц Ц
  // clang-format on
  std::mt19937 random(48);
  const auto made = [&](std::size_t most) {
    std::string s;
    const std::size_t count = random() % (most + 1);
    for (std::size_t i = 0; i < count; ++i) s += pieces[random() % std::size(pieces)];
    return s;
  };
  // Long texts, where the anchor's finder takes its vector steps: the two
  // methods alike, the stream being the oracle's on short texts.
  for (int round = 0; round < 300; ++round) {
    std::string text;
    while (text.size() < 3000) text += made(10) + " la rue ";
    const std::string pattern = made(3) + (round % 2 == 0 ? "ru" : "") + made(2);
    const unicode::folded_pattern prepared(pattern);
    for (std::size_t from = 0; from <= text.size(); from += 97) {
      ASSERT_EQ(prepared.find(text, from), prepared.streamed_find(text, from))
          << testing::PrintToString(text) << " / " << testing::PrintToString(pattern) << " from "
          << from;
      ASSERT_EQ(prepared.rfind(text, from), prepared.streamed_rfind(text, from))
          << testing::PrintToString(text) << " / " << testing::PrintToString(pattern) << " to "
          << from;
    }
  }
  for (int round = 0; round < 4000; ++round) {
    const std::string text = made(10);
    const std::string pattern = made(3);
    const unicode::folded_pattern prepared(pattern);
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const span expected = oracle(text, pattern, from);
      ASSERT_EQ(prepared.streamed_find(text, from), expected)
          << testing::PrintToString(text) << " / " << testing::PrintToString(pattern) << " from "
          << from;
      ASSERT_EQ(prepared.find(text, from), expected)
          << testing::PrintToString(text) << " / " << testing::PrintToString(pattern) << " from "
          << from << ", anchor " << testing::PrintToString(prepared.anchor());
      const span last = oracle_back(text, pattern, from);
      ASSERT_EQ(prepared.streamed_rfind(text, from), last)
          << testing::PrintToString(text) << " / " << testing::PrintToString(pattern) << " to "
          << from;
      ASSERT_EQ(prepared.rfind(text, from), last)
          << testing::PrintToString(text) << " / " << testing::PrintToString(pattern) << " to "
          << from << ", anchor " << testing::PrintToString(prepared.anchor());
    }
    ASSERT_EQ(prepared.rfind(text), oracle_back(text, pattern, text.size()));
  }
}

// Each pattern's anchor: the longest run of its folded code points that
// every matching text spells alike, up to a bit a byte.
TEST(Unicode, TheAnchorIsWhatEveryMatchSpellsAlike) {
  const struct {
    std::string_view pattern;
    std::string_view anchor;
  } cases[] = {
      // clang-format off
      {"\xC3\x89" "COLE", "\xC3\xA9" "cole"},
      {"stra\xC3\x9F" "e", "ra"},          // s has a long s; st a ligature
      // КИЇВ: Ї and ї differ in two bytes, a bit each; в has a rounded
      // small ve of three bytes (U+1C80) that folds to it.
      {"\xD0\x9A\xD0\x98\xD0\x87\xD0\x92", "\xD0\xBA\xD0\xB8\xD1\x97"},
      // КІРЦЮ: і's second byte differs from І's in 0x10, and ц's, the same
      // byte, from Ц's in 0x20: one group of both bits.
      {"\xD0\x9A\xD0\x86\xD0\xA0\xD0\xA6\xD0\xAE",
       "\xD0\xBA\xD1\x96\xD1\x80\xD1\x86\xD1\x8E"},
      {"fin", "n"},                         // f and i: the ligature fi
      {"ok", "o"},                          // k: KELVIN SIGN
      {"\xCF\x83", ""},                     // sigma: three spellings
      {"ss", ""},
      {"", ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    const unicode::folded_pattern prepared(c.pattern);
    EXPECT_EQ(prepared.anchor(), c.anchor) << testing::PrintToString(c.pattern);
    EXPECT_EQ(prepared.anchored(), !c.anchor.empty());
  }
}

// The anchor's filter, on Cyrillic in capitals, takes no lead byte: D0 and
// D1 begin every other byte of a Cyrillic text, and a filter on them had a
// candidate at every letter (filter.hpp's utf8_ranks; ranked as rare as
// Latin's leads, the filter of both patterns took D0 and D1).
TEST(Unicode, TheAnchorsFilterTakesNoLeadOfItsScript) {
  for (const std::string_view pattern :
       {std::string_view("\xD0\x96\xD0\x86\xD0\x9D\xD0\x9E\xD0\xA2\xD0\x86 "
                         "\xD0\x9A\xD0\xA3\xD0\x9A\xD0\x90\xD0\x9C\xD0\x98"),  // ЖІНОТІ КУКАМИ
        std::string_view("\xD0\x9F\xD0\x9E\xD0\x91\xD0\x86\xD0\x9B\xD0\x86 "
                         "\xD0\x9C\xD0\x90\xD0\x97\xD0\x95\xD0\xA0")}) {  // ПОБІЛІ МАЗЕР
    const unicode::folded_pattern prepared(pattern);
    ASSERT_NE(prepared.anchor_search(), nullptr);
    const trouve::internal::filter& f = prepared.anchor_search()->chosen;
    for (std::size_t i = 0; i < 3; ++i) {
      const unsigned char b = f.byte[i];
      EXPECT_TRUE(b != 0xD0 && b != 0xD1) << testing::PrintToString(pattern) << ", byte " << i;
    }
  }
}

// A place of the anchor is confirmed past the code points that the
// anchor's finder found spelt exactly: 'école', all anchor, compares none
// of its own at a match; Cyrillic i, whose two bytes differ from its
// capital's, is compared again, and so is a ka after it, whose lead D0 the
// group of i's leads (D0 and D1) makes loose too.
TEST(Unicode, TheConfirmationPassesOverTheAnchorSpeltExactly) {
  const struct {
    std::string_view pattern;
    std::string_view text;
    std::size_t compared;
  } cases[] = {
      // clang-format off
      {"\xC3\xA9" "cole", "L'\xC3\x89" "COLE", 0},
      {"\xC3\xA9" "coles", "L'\xC3\x89" "COLES", 1},                  // s: after the anchor
      {"\xD1\x96\xD0\xBA", "\xD0\x86\xD0\x9A", 2},                   // ік in capitals
      // clang-format on
  };
  for (const auto& c : cases) {
    const unicode::folded_pattern prepared(c.pattern);
    unicode::utf8_trace record;
    EXPECT_NE(prepared.find(c.text, 0, &record).offset, unicode::no_offset);
    EXPECT_EQ(record.confirmed, 1U) << testing::PrintToString(c.pattern);
    EXPECT_EQ(record.compared, c.compared) << testing::PrintToString(c.pattern);
  }
}

// The anchor's path: prose searched for an absent anchored pattern folds
// nothing by the stream, and its confirmations are the places of the
// anchor; a text that holds the anchor at every byte costs its
// confirmations no more than the bytes they pass, then the stream reads on.
// (Made to stream every search, or never to hand over, it fails here.)
TEST(Unicode, TheAnchorsPathAndItsHandingOver) {
  std::string prose;
  while (prose.size() < (std::size_t{1} << 16)) {
    prose +=
        "L'\xC3\xA9t\xC3\xA9 \xC3\xA0 l'\xC3\xA9"
        "cole, le caf\xC3\xA9 et la rue. ";
  }
  const unicode::folded_pattern ecole(
      "\xC3\x89"
      "COLES");
  unicode::utf8_trace quiet;
  EXPECT_EQ(ecole.find(prose, 0, &quiet).offset, no_offset);
  EXPECT_EQ(quiet.streamed, 0U);
  EXPECT_LE(quiet.confirmed, prose.size() / 40);  // once a sentence, where "école" stands
  // The anchor's filter takes ASCII's rare letters, not the bytes of é,
  // which French in UTF-8 holds as often as e: 20 GB/s so, 129 by the
  // letters, as the exact search of the same pattern (128 KiB of prose in
  // UTF-8, fifth Zen generation).
  const unicode::folded_pattern zurich(
      "\xC3\x89"
      "COLE ZURICHOISE");
  const trouve::internal::filter& f = zurich.anchor_search()->chosen;
  EXPECT_LT(f.byte[0], 0x80) << "a byte of UTF-8's";  // the two rarest, z and h
  EXPECT_LT(f.byte[1], 0x80) << "a byte of UTF-8's";
  // And in Cyrillic, the bytes of its rarer letters, ф and ш, not of а or
  // и, nor the leads that every letter has: 'Маші фризах' in 128 KiB of
  // Ukrainian, 30 GB/s with every Cyrillic byte ranked alike, 145 so.
  const unicode::folded_pattern ukrainian(
      "\xD0\x9C\xD0\x90\xD0\xA8\xD0\x86 \xD0\xA4\xD0\xA0\xD0\x98\xD0\x97\xD0\x90\xD0\xA5");
  const trouve::internal::filter& g = ukrainian.anchor_search()->chosen;
  const auto lowered = static_cast<unsigned char>(g.byte[0] | g.loose[0]);
  EXPECT_TRUE(lowered == 0x84 || lowered == 0x88 || lowered == 0xA4 || lowered == 0xA8)
      << static_cast<unsigned>(g.byte[0]);
  const std::string crowded(std::size_t{1} << 16, 'a');
  const unicode::folded_pattern as("as");  // anchor "a": s has a long s
  ASSERT_EQ(as.anchor(), "a");
  unicode::utf8_trace busy;
  EXPECT_EQ(as.find(crowded, 0, &busy).offset, no_offset);
  EXPECT_LE(busy.confirmed, 1100U);
  EXPECT_GT(busy.streamed, crowded.size() / 2);
  EXPECT_LE(busy.streamed, crowded.size());
  EXPECT_EQ(as.find(crowded + "\xC5\xBF", 0), (span{crowded.size() - 1, 3}));  // a and a long s
  // Backwards alike.
  unicode::utf8_trace back;
  EXPECT_EQ(as.rfind(crowded, unicode::no_offset, &back).offset, no_offset);
  EXPECT_LE(back.confirmed, 1100U);
  EXPECT_GT(back.streamed, crowded.size() / 2);
  EXPECT_LE(back.streamed, crowded.size());
  // "as" where the crowd ends, after a long s of two bytes at the front.
  const std::string framed = "\xC5\xBF" + crowded + "s";
  EXPECT_EQ(as.rfind(framed, crowded.size() + 1), (span{crowded.size() + 1, 2}));
  EXPECT_EQ(as.rfind(framed, crowded.size()).offset, no_offset);  // it begins after pos
  unicode::utf8_trace quiet_back;
  EXPECT_EQ(ecole.rfind(prose, unicode::no_offset, &quiet_back).offset, no_offset);
  EXPECT_EQ(quiet_back.streamed, 0U);
}

// A confirmation tells a code point by its spellings' bytes where it has
// few of its own length and no folding of several code points makes it
// there, and decodes and folds the units that none of them spells where
// a unit of another length folds to it too: 'ЖІНОТІ КУКАМИ' in capitals,
// found in lower case, decodes no unit; with the wide o (U+1C82, three
// bytes, which folds to о) in place of its о, that one. (With every unit
// decoded, the same text ran 12.3 GB/s where it runs 15.5: bench/README.md.)
TEST(Unicode, TheConfirmationComparesSpellingsWhereTheyTell) {
  const unicode::folded_pattern capitals(
      "\xD0\x96\xD0\x86\xD0\x9D\xD0\x9E\xD0\xA2\xD0\x86 "
      "\xD0\x9A\xD0\xA3\xD0\x9A\xD0\x90\xD0\x9C\xD0\x98");
  const std::string lower =
      "\xD0\xB6\xD1\x96\xD0\xBD\xD0\xBE\xD1\x82\xD1\x96 "
      "\xD0\xBA\xD1\x83\xD0\xBA\xD0\xB0\xD0\xBC\xD0\xB8";
  const std::string text = std::string(200, '.') + lower;
  unicode::utf8_trace record;
  EXPECT_EQ(capitals.find(text, 0, &record), (span{200, lower.size()}));
  EXPECT_EQ(record.confirmed, 1U);
  EXPECT_EQ(record.decoded, 0U);
  // And the wide o, three bytes, still an o.
  const std::string wide =
      "\xD0\xB6\xD1\x96\xD0\xBD\xE1\xB2\x82\xD1\x82\xD1\x96 "
      "\xD0\xBA\xD1\x83\xD0\xBA\xD0\xB0\xD0\xBC\xD0\xB8";
  unicode::utf8_trace wide_record;
  EXPECT_EQ(capitals.find(wide, 0, &wide_record), (span{0, wide.size()}));
  EXPECT_EQ(wide_record.decoded, 1U);
}

// Linear: a text of sharp s searched for "s" then sharp s n times, which
// folds to 2n + 1 s's and never begins on a boundary where it ends on one,
// is read once (each unit folded once; the count is of the stream's code
// points, bounded by the text's folding and the pattern's).
TEST(Unicode, ASearchReadsTheTextOnce) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "\xC3\x9F";
  std::string pattern = "s";
  for (int i = 0; i < 300; ++i) pattern += "\xC3\x9F";
  EXPECT_EQ(find(text, pattern).offset, no_offset);
  EXPECT_EQ(find(text + "s", pattern), (span{text.size() - 600, 601}));
}

}  // namespace
