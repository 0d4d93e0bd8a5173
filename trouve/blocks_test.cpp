// A text fed in pieces against the whole text: every occurrence once, by
// its offset in the whole, and the replaced text, piece by piece, equal to
// finder::all and replace_all on the whole; for blocks of every size from
// 1 to 8, at random, and shorter than the pattern; and a set of patterns'
// matches against patterns::all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/prose.hpp"

// The bytes a replacer has copied from its search's pending ones.
namespace trouve::detail {
struct block_probe {
  template <class Replacer>
  static std::size_t copied(const Replacer& r) {
    const block_writer& writer = r;
    return writer.copied_;
  }
};
}  // namespace trouve::detail

namespace {

using trouve::fold;

// The whole text fed to both states in blocks of the sizes `cut` gives.
template <class Cut>
void agrees(std::string_view text, std::string_view pattern, fold f, const Cut& cut,
            const std::string& how) {
  const trouve::finder whole(pattern, f);
  const std::vector<std::size_t> expected(whole.all(text).begin(), whole.all(text).end());
  const std::string replaced = trouve::replace_all(whole, text, "<>");
  trouve::block_finder search{trouve::finder(pattern, f)};
  trouve::block_replacer replacer(trouve::finder(pattern, f), "<>");
  std::vector<std::size_t> found;
  std::string out;
  const auto on_match = [&](std::size_t at) { found.push_back(at); };
  const auto into = [&](std::string_view piece) { out += piece; };
  for (std::size_t at = 0, k = 0; at < text.size(); ++k) {
    const std::size_t size = std::min<std::size_t>(cut(k), text.size() - at);
    search.feed(text.substr(at, size), on_match);
    replacer.feed(text.substr(at, size), into);
    at += size;
  }
  const std::size_t fed = search.fed();
  search.finish(on_match);
  replacer.finish(into);
  const auto where = [&] {
    return "text of " + std::to_string(text.size()) + ", pattern '" + std::string(pattern) +
           "', folding " + std::to_string(static_cast<int>(f)) + ", " + how;
  };
  ASSERT_EQ(found, expected) << where();
  ASSERT_EQ(out, replaced) << where() << ", replaced";
  ASSERT_EQ(fed, text.size()) << where();
}

void every_cut(std::string_view text, std::string_view pattern, fold f, std::mt19937& random) {
  for (std::size_t size = 1; size <= 8; ++size) {
    agrees(
        text, pattern, f, [&](std::size_t) { return size; }, "blocks of " + std::to_string(size));
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::vector<std::size_t> sizes(64);
  for (std::size_t& size : sizes) size = random() % 3 == 0 ? 0 : 1 + random() % 40;
  agrees(
      text, pattern, f, [&](std::size_t k) { return sizes[k % sizes.size()]; }, "at random");
}

TEST(Blocks, TinyAlphabetsEveryCut) {
  std::mt19937 random(31);
  const std::vector<std::string> patterns = {
      "", "a", "aa", "aba", "abaab", "Ab", std::string(12, 'a'), "abababababab"};
  for (std::size_t n = 0; n <= 90; n += 3) {
    std::string text(n, 'a');
    for (char& c : text) c = "aAb"[random() % 3];
    for (const std::string& pattern : patterns) {
      for (const fold f : {fold::none, fold::ascii}) {
        every_cut(text, pattern, f, random);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Prose in blocks of 64 KiB and at random, a pattern longer than its blocks.
TEST(Blocks, ProseAndLongPatterns) {
  std::mt19937 random(37);
  const std::string text = trouve::testing::prose(1 << 18);
  for (const std::string_view pattern : {"de ", "e", "Zurichois", "la maison de la"}) {
    every_cut(text.substr(0, 3000), pattern, fold::none, random);
    agrees(
        text, pattern, fold::none, [](std::size_t) { return std::size_t{1} << 16; }, "64 KiB");
    if (HasFatalFailure()) return;
  }
  const std::string long_pattern = text.substr(1000, 100);
  agrees(
      text.substr(0, 5000), long_pattern, fold::none, [](std::size_t) { return std::size_t{7}; },
      "blocks of 7, a pattern of 100");
  agrees(
      text.substr(0, 5000), "DE LA", fold::ascii, [](std::size_t) { return std::size_t{2}; },
      "blocks of 2, folded");
}

// A set of patterns fed in blocks against patterns::all on the whole text.
template <class Cut>
void set_agrees(std::string_view text, const std::vector<std::string>& list, fold f,
                trouve::match_kind k, const Cut& cut, const std::string& how) {
  const trouve::patterns set(list, f, k);
  const auto all = set.all(text);
  const std::vector<trouve::pattern_match> expected(all.begin(), all.end());
  trouve::block_pattern_finder search{set};
  std::vector<trouve::pattern_match> found;
  const auto on_match = [&](trouve::pattern_match m) { found.push_back(m); };
  for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
    const std::size_t size = std::min<std::size_t>(cut(i), text.size() - at);
    search.feed(text.substr(at, size), on_match);
    at += size;
  }
  ASSERT_EQ(search.fed(), text.size());
  search.finish(on_match);
  std::string patterns;
  for (const std::string& p : list) patterns += " '" + p + "'";
  ASSERT_EQ(found, expected) << "text of " << text.size() << ", patterns" << patterns << ", "
                             << how;
  // Replaced as it arrives, by replacements longer, shorter and empty: the
  // pieces end to end are the whole text's replace_all.
  std::vector<std::string> replacements;
  for (std::size_t i = 0; i < list.size(); ++i) replacements.emplace_back(i % 3 * 2, 'X');
  trouve::block_pattern_replacer replacer(set, replacements);
  std::string out;
  const auto into = [&](std::string_view piece) { out += piece; };
  for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
    const std::size_t size = std::min<std::size_t>(cut(i), text.size() - at);
    replacer.feed(text.substr(at, size), into);
    at += size;
  }
  replacer.finish(into);
  ASSERT_EQ(out, trouve::replace_all(set, text, replacements))
      << "text of " << text.size() << ", patterns" << patterns << ", " << how << ", replaced";
}

// Sets whose matches straddle blocks of every size from 1 to 8 and at
// random, patterns longer than the blocks, prefixes of one another, the
// empty pattern among others and alone; both rules, folded or not; and
// the same replaced as it arrives.
TEST(Blocks, SetsOfPatternsEveryCut) {
  std::mt19937 random(41);
  const std::vector<std::vector<std::string>> sets = {{"a", "ab", "abab"},
                                                      {"abab", "ab", "b"},
                                                      {"aa", "", "b"},
                                                      {""},
                                                      {"Ab", "aB", "abaab"},
                                                      {std::string(12, 'a'), "ba"},
                                                      {}};
  for (std::size_t n = 0; n <= 60; n += 4) {
    std::string text(n, 'a');
    for (char& c : text) c = "aAb"[random() % 3];
    for (const auto& list : sets) {
      for (const trouve::match_kind k :
           {trouve::match_kind::leftmost_first, trouve::match_kind::leftmost_longest}) {
        for (const fold f : {fold::none, fold::ascii}) {
          for (std::size_t size = 1; size <= 8; ++size) {
            set_agrees(
                text, list, f, k, [&](std::size_t) { return size; },
                "blocks of " + std::to_string(size));
          }
          std::vector<std::size_t> sizes(32);
          for (std::size_t& size : sizes) size = random() % 3 == 0 ? 0 : 1 + random() % 30;
          set_agrees(
              text, list, f, k, [&](std::size_t i) { return sizes[i % sizes.size()]; },
              "at random");
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  const std::string prose = trouve::testing::prose(1 << 16);
  set_agrees(
      prose, {"de ", "la maison de la", "e"}, fold::none, trouve::match_kind::leftmost_longest,
      [](std::size_t) { return std::size_t{4096}; }, "prose in blocks of 4 KiB");
}

}  // namespace

// The replacers linear whatever the blocks: the bytes they copy from their
// searches' pending ones, fewer than two a byte fed and 4m for the end,
// blocks of one byte included (they copied up to 2m - 1 bytes on every feed,
// O(m) a byte), and their output still replace_all's.
TEST(Blocks, ReplacersCopyFewerThanTwoBytesAByteFed) {
  const std::string text = trouve::testing::prose(std::size_t{64} << 10);
  for (const std::size_t m : {16U, 3000U}) {
    std::string pattern(m, 'Z');  // (the prose has no 'Z')
    pattern.replace(0, 3, "de ");
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, m, 2 * m + 1}) {
      const std::string where = "m = " + std::to_string(m) + ", blocks of " + std::to_string(block);
      std::string one;
      std::string many;
      const auto into_one = [&](std::string_view piece) { one += piece; };
      const auto into_many = [&](std::string_view piece) { many += piece; };
      trouve::block_replacer single(trouve::finder(pattern), "X");
      trouve::block_pattern_replacer set(trouve::patterns({std::string_view(pattern), "ZZ"}),
                                         {"X", "Y"});
      for (std::size_t at = 0; at < text.size(); at += block) {
        const std::string_view piece = std::string_view(text).substr(at, block);
        single.feed(piece, into_one);
        set.feed(piece, into_many);
      }
      single.finish(into_one);
      set.finish(into_many);
      EXPECT_EQ(one, text) << where;
      EXPECT_EQ(many, text) << where;
      EXPECT_LE(trouve::detail::block_probe::copied(single), 2 * text.size() + 4 * m) << where;
      EXPECT_LE(trouve::detail::block_probe::copied(set), 2 * text.size() + 4 * m) << where;
    }
  }
}

// The edges the four states share: finish() ends the text and starts a new
// one (a second finish() ends an empty text); a match is reported by the
// feed that brings the text to its offset + 2m bytes (2l for a set), blocks
// of one byte included; a state moves with its memory and is not copied.
TEST(Blocks, TheEdgesOfTheFourStates) {
  static_assert(!std::is_copy_constructible_v<trouve::block_finder> &&
                !std::is_copy_constructible_v<trouve::block_replacer> &&
                !std::is_copy_constructible_v<trouve::block_pattern_finder> &&
                !std::is_copy_constructible_v<trouve::block_pattern_replacer>);
  static_assert(std::is_nothrow_move_constructible_v<trouve::block_finder> &&
                std::is_nothrow_move_constructible_v<trouve::block_replacer> &&
                std::is_nothrow_move_constructible_v<trouve::block_pattern_finder> &&
                std::is_nothrow_move_constructible_v<trouve::block_pattern_replacer>);
  // Texts one after another through one state of each kind, the second of
  // them empty (finish() twice), each its own text.
  struct row {
    const char* label;
    std::string_view pattern;
    std::vector<std::string_view> texts;
  };
  const row rows[] = {
      {"a match split by a finish()", "ab", {"xa", "", "b", "abab"}},
      {"the empty pattern", "", {"ab", "", "c"}},
      {"a long pattern", "abcabd", {"abcab", "dabcabd", "", "abcabdabcabd"}},
  };
  for (const row& r : rows) {
    const trouve::finder f(r.pattern);
    const trouve::patterns set({r.pattern, std::string_view("zz")});
    trouve::block_finder one(f);
    trouve::block_replacer one_replaced(f, "-");
    trouve::block_pattern_finder several(set);
    trouve::block_pattern_replacer several_replaced(set, {"-", "+"});
    for (const std::string_view text : r.texts) {
      const std::string where = std::string(r.label) + ", text '" + std::string(text) + "'";
      std::vector<std::size_t> found;
      std::vector<trouve::pattern_match> matches;
      std::string out;
      std::string outs;
      for (const char c : text) {
        const std::string_view block(&c, 1);
        one.feed(block, [&](std::size_t at) { found.push_back(at); });
        one_replaced.feed(block, [&](std::string_view piece) { out += piece; });
        several.feed(block, [&](trouve::pattern_match m) { matches.push_back(m); });
        several_replaced.feed(block, [&](std::string_view piece) { outs += piece; });
      }
      EXPECT_EQ(one.fed(), text.size()) << where;
      EXPECT_EQ(one_replaced.fed(), text.size()) << where;
      EXPECT_EQ(several.fed(), text.size()) << where;
      EXPECT_EQ(several_replaced.fed(), text.size()) << where;
      one.finish([&](std::size_t at) { found.push_back(at); });
      one_replaced.finish([&](std::string_view piece) { out += piece; });
      several.finish([&](trouve::pattern_match m) { matches.push_back(m); });
      several_replaced.finish([&](std::string_view piece) { outs += piece; });
      EXPECT_EQ(found, std::vector<std::size_t>(f.all(text).begin(), f.all(text).end())) << where;
      EXPECT_EQ(out, trouve::replace_all(f, text, "-")) << where;
      EXPECT_EQ(matches,
                std::vector<trouve::pattern_match>(set.all(text).begin(), set.all(text).end()))
          << where;
      EXPECT_EQ(outs, trouve::replace_all(set, text, {"-", "+"})) << where;
      EXPECT_EQ(one.fed(), 0U) << where;
      EXPECT_EQ(several.fed(), 0U) << where;
    }
  }
  // When a match is reported: by then, at most its offset + 2m bytes were
  // fed (2l for a set), in blocks of one byte and of three.
  const std::string text = trouve::testing::prose(std::size_t{16} << 10);
  for (const std::size_t block : {std::size_t{1}, std::size_t{3}}) {
    for (const std::string_view pattern : {std::string_view("de "), std::string_view("les ")}) {
      const std::size_t m = pattern.size();
      trouve::block_finder one{trouve::finder(pattern)};
      const trouve::patterns set({pattern, std::string_view("chat"), std::string_view("maison")});
      trouve::block_pattern_finder several(set);
      std::size_t reported = 0;
      for (std::size_t at = 0; at < text.size(); at += block) {
        const std::string_view piece = std::string_view(text).substr(at, block);
        // (The text before this feed had fewer bytes than the bound.)
        one.feed(piece, [&](std::size_t offset) {
          ++reported;
          EXPECT_LT(at, offset + 2 * m) << pattern << ", blocks of " << block;
        });
        several.feed(piece, [&](trouve::pattern_match found) {
          ++reported;
          EXPECT_LT(at, found.offset + 2 * set.longest())
              << pattern << ", blocks of " << block << ", a set";
        });
      }
      EXPECT_GT(reported, 100U);
    }
  }
  // A state moved half way through its text goes on with it.
  trouve::block_finder first{trouve::finder("chat")};
  std::vector<std::size_t> found;
  const auto on_match = [&](std::size_t at) { found.push_back(at); };
  first.feed(std::string_view(text).substr(0, 5000), on_match);
  trouve::block_finder moved = std::move(first);
  moved.feed(std::string_view(text).substr(5000), on_match);
  moved.finish(on_match);
  const trouve::finder chat("chat");
  EXPECT_EQ(found, std::vector<std::size_t>(chat.all(text).begin(), chat.all(text).end()));
}

// A set's block finder linear whatever the blocks: the bytes its searches
// read (through the automaton, or passed by the buckets' steps and the
// skips) in blocks of one byte, of seven and of 4 KiB, within a few times
// the text, as the trace of the public entries counts them.
TEST(Blocks, ASetsBlockFinderReadsEachByteAFewTimes) {
  const std::string text = trouve::testing::prose(std::size_t{64} << 10);
  const trouve::patterns set({"maison", "jardin", "de la", "chemin de fer"});
  const std::size_t l = set.longest();
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    trouve::internal::pattern_trace trace;
    std::size_t found = 0;
    {
      const trouve::internal::watching watch(trace);
      trouve::block_pattern_finder blocks(set);
      const auto on_match = [&](trouve::pattern_match) { ++found; };
      for (std::size_t at = 0; at < text.size(); at += block) {
        blocks.feed(std::string_view(text).substr(at, block), on_match);
      }
      blocks.finish(on_match);
    }
    EXPECT_EQ(found, set.count(text)) << "blocks of " << block;
    // (Gathered blocks are searched once 2l bytes are held, each byte of
    // them in at most two such searches and each search reading up to l
    // bytes past a match it settles.)
    EXPECT_LE(trace.read + trace.skipped, 3 * text.size() + (found + 1) * l)
        << "blocks of " << block;
  }
}
