// Several patterns at once against a plain oracle: each offset tried left to
// right, every pattern compared there in lower case, the winner by the rule;
// every method and way, both rules, every folding.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <iterator>
#include <random>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/set_passes.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/folding.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/testing/ways.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve::fold;
using trouve::match_kind;
using trouve::npos;
using trouve::pattern_match;
using trouve::internal::pattern_method;
using trouve::internal::way;
using trouve::internal::several::candidate_cost;
using trouve::internal::several::candidate_cost_from_memory;
using trouve::internal::several::first_allowance;
namespace several = trouve::internal::several;

struct oracle {
  std::vector<std::string> low;  // the patterns in lower case
  match_kind kind;
  // The patterns that may begin with each byte, in the list's order (an
  // empty one with any), and the empty ones: only those are tried at a
  // place (a debug build's whole comparisons made sets of a hundred
  // patterns cost seconds).
  std::vector<std::vector<std::size_t>> starting{256};
  std::vector<std::size_t> empty;

  oracle(const std::vector<std::string>& list, fold f, match_kind k) : kind(k) {
    for (const std::string& p : list) low.push_back(trouve::testing::lowered(p, f));
    for (std::size_t i = 0; i < low.size(); ++i) {
      if (low[i].empty()) {
        empty.push_back(i);
        for (std::vector<std::size_t>& some : starting) some.push_back(i);
      } else {
        starting[static_cast<unsigned char>(low[i][0])].push_back(i);
      }
    }
  }

  [[nodiscard]] pattern_match find(const std::string& low_text, std::size_t from) const {
    for (std::size_t at = from; at <= low_text.size(); ++at) {
      std::size_t winner = npos;
      const std::vector<std::size_t>& tried =
          at == low_text.size() ? empty : starting[static_cast<unsigned char>(low_text[at])];
      for (const std::size_t i : tried) {
        if (low_text.compare(at, low[i].size(), low[i]) != 0 ||
            at + low[i].size() > low_text.size()) {
          continue;
        }
        if (winner == npos ||
            (kind == match_kind::leftmost_longest && low[i].size() > low[winner].size())) {
          winner = i;
        }
        if (kind == match_kind::leftmost_first) break;
      }
      if (winner != npos) return {winner, at, low[winner].size()};
    }
    return {};
  }

  [[nodiscard]] std::vector<pattern_match> all(const std::string& low_text) const {
    std::vector<pattern_match> out;
    for (pattern_match m = find(low_text, 0); m;) {
      out.push_back(m);
      const std::size_t from = m.offset + std::max<std::size_t>(m.size, 1);
      if (from > low_text.size()) break;
      m = find(low_text, from);
    }
    return out;
  }
};

// 64 words of six of the commonest letters of prose, none in the tests'
// prose: every window of each is common, so the buckets' tables pass much
// of a text.
std::vector<std::string> crowding_words() {
  std::mt19937 random(11);
  const std::string_view letters = "esaitnrul";
  std::vector<std::string> words;
  while (words.size() < 64) {
    std::string w(6, ' ');
    for (char& c : w) c = letters[random() % letters.size()];
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  }
  return words;
}

// Whether the set's buckets here are looked up in whole tables, where the
// halves' cross products would pass more (set_choice.cpp).
bool whole_tables_here() { return trouve::internal::has_whole_tables(trouve::internal::fastest()); }

// 64 words of rare bytes: a capital, a number, a capital.
std::vector<std::string> rare_bytes_words() {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < 64; ++i) {
    // (Appended, as hundred()'s below.)
    words.emplace_back("Q");
    words.back() += std::to_string(i);
    words.back() += 'Z';
  }
  return words;
}

// A hundred patterns, each a first byte (those of `firsts` in turn) and its
// number.
std::vector<std::string> hundred(std::string_view firsts) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < 100; ++i) {
    // (Appended, not prefixed: MinGW's GCC 12 takes the insertion that
    // operator+ makes for an overlapping copy, -Wrestrict.)
    words.emplace_back(1, firsts[i % firsts.size()]);
    words.back() += std::to_string(i);
  }
  return words;
}

std::string describe(const std::vector<std::string>& list, std::string_view text, fold f,
                     match_kind k) {
  std::string out = "patterns";
  for (const std::string& p : list) out += " '" + p + "'";
  out += ", text '" + std::string(text) + "', folding " + std::to_string(static_cast<int>(f)) +
         (k == match_kind::leftmost_first ? ", leftmost_first" : ", leftmost_longest");
  return out;
}

// The matches of the internal search with `method` and `w`, every one from
// the end of the last, going on where the last stopped (as all() does) or
// not.
std::vector<pattern_match> matches_by(const trouve::internal::automaton& a, std::string_view text,
                                      pattern_method method, way w,
                                      trouve::internal::pattern_trace* record = nullptr,
                                      bool resumed = true) {
  std::vector<pattern_match> out;
  trouve::detail::pattern_resume resume;
  for (std::size_t from = 0; from <= text.size();) {
    const pattern_match m =
        trouve::internal::find(a, text, from, method, w, record, resumed ? &resume : nullptr);
    if (!m) break;
    out.push_back(m);
    from = m.offset + std::max<std::size_t>(m.size, 1);
  }
  return out;
}

// The matches of find_each with `method` and `w`, `batch` at a time: each
// batch one pass from the end of the last batch's last match, going on
// where that pass stopped reading (as replace_all's batches do).
std::vector<pattern_match> matches_in_batches(const trouve::internal::automaton& a,
                                              std::string_view text, pattern_method method, way w,
                                              std::size_t batch,
                                              trouve::internal::pattern_trace* record = nullptr) {
  std::vector<pattern_match> out;
  trouve::detail::pattern_resume resume;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t taken = 0;
    auto kept = [&](pattern_match m) {
      out.push_back(m);
      return ++taken < batch;
    };
    trouve::internal::find_each(a, text, from, method, w, resume, kept, record);
    if (taken < batch) break;
    from = out.back().offset + std::max<std::size_t>(out.back().size, 1);
  }
  return out;
}

// Every entry on one input, on an exact-size copy of the text, against the
// oracle; and each method and way of the internal search.
// (On a long text, the searches from an offset are tried every `stride`
// offsets.)
void agrees(const std::vector<std::string>& list, std::string_view bytes, fold f, match_kind k,
            std::size_t stride = 1) {
  const trouve::testing::fenced_text copy(bytes);
  const std::string_view text = copy.view();
  const oracle o(list, f, k);
  const std::string low_text = trouve::testing::lowered(text, f);
  const std::vector<pattern_match> expected = o.all(low_text);
  const trouve::patterns set(list, f, k);
  ASSERT_EQ(set.size(), list.size());
  const auto got = set.all(text);
  const std::vector<pattern_match> all(got.begin(), got.end());
  ASSERT_EQ(all, expected) << describe(list, text, f, k);
  EXPECT_EQ(set.count(text), expected.size()) << describe(list, text, f, k);
  EXPECT_EQ(set.contains(text), !expected.empty()) << describe(list, text, f, k);
  for (std::size_t from = 0; from <= text.size() + 1; from += stride) {
    ASSERT_EQ(set.find(text, from), o.find(low_text, from))
        << describe(list, text, f, k) << ", from " << from;
  }
  // Each match replaced by its pattern's replacement (here its index and a
  // mark), the text between copied as it was given.
  std::vector<std::string> replacements;
  for (std::size_t i = 0; i < list.size(); ++i)
    replacements.push_back("<" + std::to_string(i) + ">");
  std::string replaced;
  std::size_t copied = 0;
  for (const pattern_match& m : expected) {
    replaced.append(text.substr(copied, m.offset - copied)) += replacements[m.pattern];
    copied = m.offset + m.size;
  }
  replaced.append(text.substr(copied));
  EXPECT_EQ(trouve::replace_all(set, text, replacements), replaced) << describe(list, text, f, k);
  std::string out = "kept:";
  trouve::replace_all(set, text, replacements, out);
  EXPECT_EQ(out, "kept:" + replaced);

  std::vector<std::string_view> views(list.begin(), list.end());
  const trouve::internal::automaton a(views.data(), views.size(), f, k);
  for (const pattern_method method :
       {pattern_method::AUTOMATON, pattern_method::SKIP, pattern_method::BUCKETS,
        pattern_method::SUBSTRING, pattern_method::PAIR}) {
    for (const way w : trouve::testing::usable_ways()) {
      for (const bool resumed : {true, false}) {
        ASSERT_EQ(matches_by(a, text, method, w, nullptr, resumed), expected)
            << describe(list, text, f, k) << ", method " << static_cast<int>(method) << ", way "
            << trouve::internal::name(w) << (resumed ? ", resumed" : "");
      }
      for (const std::size_t batch : {std::size_t{1}, std::size_t{3}, npos}) {
        ASSERT_EQ(matches_in_batches(a, text, method, w, batch), expected)
            << describe(list, text, f, k) << ", method " << static_cast<int>(method) << ", way "
            << trouve::internal::name(w) << ", in batches of " << batch;
      }
    }
  }
}

constexpr std::array kinds = {match_kind::leftmost_first, match_kind::leftmost_longest};
constexpr std::array folds = {fold::none, fold::ascii, fold::latin1};

TEST(Patterns, TheSetsThatBreakMultiPatternSearchers) {
  struct input {
    std::vector<std::string> list;
    std::string text;
  };
  const std::vector<input> inputs = {
      // A pattern that begins earlier and ends later than one seen first.
      {{"bc", "abcd"}, "abcd abce"},
      // Prefixes of one another, each order.
      {{"a", "ab", "abc"}, "abcabxab"},
      {{"abc", "ab", "a"}, "abcabxab"},
      // Suffixes of one another: the failure links.
      {{"abcd", "bcd", "cd", "d"}, "abcdbcdcdd xabcdx"},
      {{"she", "he", "hers", "his"}, "ushers his hershey"},
      // One pattern a run of one byte, and the run in the text.
      {{"aaaa", "aa", "a"}, "aaaaaaaaaab"},
      {{"a", "aaaab"}, "aaaaaaaab"},
      {{"aaaab", "a"}, "aaaaaaaab"},
      // Every pattern the same first bytes.
      {{"prefix1", "prefix2", "prefix33", "pre"}, "prefix3 prefix33 prefix2pre"},
      // Duplicates, and the empty pattern before and after others.
      {{"ab", "ab", "b"}, "abab"},
      {{"", "a"}, "bab"},
      {{"a", ""}, "bab"},
      {{"ab", "", "b"}, "abxb"},
      // Matches at both ends, and a pattern the whole text.
      {{"xy", "zz"}, "xyazz"},
      {{"whole"}, "whole"},
      {{"longer than the text"}, "short"},
      // No patterns, and patterns on an empty text.
      {{}, "anything"},
      {{"a", "b"}, ""},
      {{""}, ""},
      // Folding: letters of each case, Latin-1's and the bytes it leaves.
      {{"\xC9t\xC9", "ETE", "\xD7x"}, "\xE9t\xE9 \xC9T\xC9 \xD7X \xF7x ete"},
      {{"Ab", "aB", "b"}, "AB ab aB"},
  };
  for (const input& in : inputs) {
    for (const match_kind k : kinds) {
      for (const fold f : folds) agrees(in.list, in.text, f, k);
    }
  }
}

// Matches one after another across the steps of the buckets, where a
// pattern's fingerprint lies far into it (so a match is settled only by a
// candidate well after it, maybe a step later): two short patterns end to
// end at every place around the steps' borders, then another, every way
// and every rule, whole passes and batches.
TEST(Patterns, MatchesOneAfterAnotherAcrossTheSteps) {
  const std::vector<std::string> list = {
      "ab", "cd", "ef", "gh", "ij", "kl", "mn", "op", "eeeeeeeeeeeeeeeeezq"};
  std::vector<std::string_view> views(list.begin(), list.end());
  const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                      match_kind::leftmost_first);
  ASSERT_EQ(a.method, pattern_method::BUCKETS);
  ASSERT_GE(a.reach, 12U);  // the long pattern's fingerprint: its rare end
  for (std::size_t at = 30; at < 140; ++at) {
    std::string text(220, 'x');
    text.replace(at, 4, "abcd");
    text.replace(at + 40, 2, "ef");
    for (const match_kind k : kinds) agrees(list, text, fold::none, k, 11);
  }
  // The long pattern at the end of texts whose last bytes are copied into
  // a step of their own: its fingerprint in the copy, its start before it.
  const std::string& longest = list.back();
  for (std::size_t n = 64 + 8; n < 64 + 8 + 64 + 8; ++n) {
    std::string text(n, 'x');
    text.replace(n - longest.size(), longest.size(), longest);
    for (const match_kind k : kinds) agrees(list, text, fold::none, k, 13);
  }
}

// Two patterns, which texts of a step or more search by their two filters:
// sizes about a step and two, each pattern at the first position, at the
// last where it fits and one before, over a background of its own letters;
// prefixes of one another, runs, patterns of two bytes and one whose
// filter would read past the shorter one.
TEST(Patterns, TwoPatternsInTextsOfAStepAndMore) {
  const std::vector<std::vector<std::string>> sets = {
      {"xy", "zz"},   {"ab", "abc"},          {"abc", "ab"},        {"aaaa", "aa"},
      {"bc", "abcd"}, {"prefix1", "prefix2"}, {"qu", "zzzzzzzzzq"}, {"ba", "ab"},
  };
  std::mt19937 random(2);
  for (const std::vector<std::string>& list : sets) {
    std::string letters = list[0] + list[1];
    for (const std::size_t n : {63U, 64U, 65U, 66U, 67U, 70U, 80U, 127U, 128U, 129U, 200U, 1000U}) {
      std::string background(n, ' ');
      for (char& c : background) c = random() % 3 == 0 ? letters[random() % letters.size()] : '.';
      for (const std::string& pattern : list) {
        if (pattern.size() > n) continue;
        for (const std::size_t at : {std::size_t{0}, n - pattern.size(), n - pattern.size() - 1}) {
          if (at > n - pattern.size()) continue;
          std::string bytes = background;
          bytes.replace(at, pattern.size(), pattern);
          for (const match_kind k : kinds) agrees(list, bytes, fold::none, k, 7);
        }
      }
    }
  }
}

// Two patterns over texts long enough for their finders (a few KiB and
// more): each pattern's frontier and the first start it found, overlapped
// by the other's matches or not, the ties on one start by either rule, in
// either case under a folding, across the finders' windows; matches a few
// hundred bytes apart, so that the finders keep the text to its end.
TEST(Patterns, TwoPatternsByTheirFindersAWindowAtATime) {
  const std::vector<std::vector<std::string>> sets = {
      {"ab", "aab"}, {"aab", "ab"}, {"a", "aa"}, {"ba", "ab"}, {"abab", "bab"}, {"aB", "Ab"},
  };
  std::mt19937 random(5);
  for (const std::vector<std::string>& list : sets) {
    for (const std::size_t n :
         {several::finders_from, several::finders_from + 1, several::finders_window + 900}) {
      std::string text(n, 'x');
      for (std::size_t at = random() % 200; at + 8 < n; at += 100 + random() % 300) {
        for (std::size_t k = 0, size = 1 + random() % 6; k < size; ++k) {
          text[at + k] = "abAB"[random() % 4];
        }
      }
      // And at the ends of the first window, where a finder's window is cut.
      for (const std::size_t at : {several::finders_window - 2, several::finders_window - 1}) {
        if (at + list[1].size() <= n) text.replace(at, list[1].size(), list[1]);
      }
      for (const fold f : {fold::none, fold::ascii}) {
        for (const match_kind k : kinds) agrees(list, text, f, k, 61);
      }
    }
  }
}

// Where a pair's matches crowd (one every few bytes, after the first
// sixteen), its finders hand the rest of the text to the buckets' pass,
// which settles matches in its one pass: the same matches, both paths taken.
TEST(Patterns, APairsCrowdedMatchesGoToTheBucketsPass) {
  const std::vector<std::string> list = {"ab", "ba"};
  std::string text(3 * several::finders_from, 'x');
  std::size_t planted = 0;
  for (std::size_t at = 0; at + 2 < text.size(); at += 5, ++planted) text.replace(at, 3, "aba");
  for (const match_kind k : kinds) agrees(list, text, fold::none, k, 509);
  const std::vector<std::string_view> views(list.begin(), list.end());
  const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                      match_kind::leftmost_first);
  trouve::internal::pattern_trace trace;
  EXPECT_EQ(
      matches_in_batches(a, text, pattern_method::PAIR, trouve::internal::fastest(), npos, &trace)
          .size(),
      planted);
  const unsigned both = (1U << static_cast<unsigned>(pattern_method::PAIR)) |
                        (1U << static_cast<unsigned>(pattern_method::BUCKETS));
  EXPECT_EQ(trace.methods & both, both);
  // (One pass: the finders see the first seventeen matches, then hand over.)
  EXPECT_LT(trace.searched, text.size() / 16);
}

// A pair's finders read a long text in windows, each once a pattern: what
// they read is the text twice and a pattern's length for each window and
// each match. (Made to drop the other pattern's start at each match, not
// only where the match overlaps it, the one "abx" near the end is found
// again after each "aab": it fails.) Through the public entries, a pair
// takes no other path.
TEST(Patterns, APairsFindersReadTheTextTwice) {
  const std::vector<std::string_view> list = {"aab", "abx"};
  const trouve::internal::automaton a(list.data(), list.size(), fold::none,
                                      match_kind::leftmost_first);
  ASSERT_EQ(a.method, pattern_method::PAIR);
  std::string text = trouve::testing::prose(std::size_t{256} << 10);
  text.replace(250, 4, "aabx");  // "aab" wins; the start of "abx" it overlaps is dropped
  std::size_t planted = 1;
  for (std::size_t at = 500; at + 100 < text.size(); at += 1000, ++planted) {
    text.replace(at, 4, "aab.");
  }
  text.replace(text.size() - 10, 3, "abx");
  ++planted;
  trouve::internal::pattern_trace trace;
  {
    const trouve::internal::watching watch(trace);
    const trouve::patterns set(list);
    EXPECT_EQ(set.count(text), planted);
  }
  const std::size_t windows = text.size() / several::finders_window + 1;
  EXPECT_EQ(trace.methods, 1U << static_cast<unsigned>(pattern_method::PAIR));
  EXPECT_EQ(trace.read, 0U);
  EXPECT_LE(trace.searched, 2 * text.size() + 3 * (2 * windows + 3 * planted) + 2);
  EXPECT_GE(trace.searched, text.size());
}

// A pair's finders hand their starts a few at a time, not overlapping one
// another: where a match of the other pattern overlaps one of them, the
// pattern's next start may lie inside that one, and the search goes on
// from the match's end ("aa" at 4 of "aabcaaa" dropped, "aa" at 5 found).
// Texts of such pieces, long enough for the finders; and the pair of
// words of prose that match every few hundred bytes, found by a search
// for several starts at a time.
TEST(Patterns, APairsFindersHandTheirStartsAFewAtATime) {
  std::mt19937 random(2027);
  const std::array<std::string, 6> pieces = {"aa", "a", "bca", "ab", "x", "xxxxxxxx"};
  for (const std::vector<std::string>& list :
       {std::vector<std::string>{"aa", "bca"}, std::vector<std::string>{"aba", "ca"},
        std::vector<std::string>{"bca", "aaa"}}) {
    std::string text;
    while (text.size() < 3 * several::finders_from) text += pieces[random() % pieces.size()];
    for (const match_kind k : kinds) agrees(list, text, fold::none, k, 509);
  }
  const std::string text = trouve::testing::prose(std::size_t{128} << 10);
  const std::vector<std::string_view> list = {"elle", "les"};
  const trouve::internal::automaton a(list.data(), list.size(), fold::none,
                                      match_kind::leftmost_first);
  ASSERT_EQ(a.method, pattern_method::PAIR);
  trouve::internal::pattern_trace trace;
  const std::size_t found =
      matches_in_batches(a, text, pattern_method::PAIR, trouve::internal::fastest(), npos, &trace)
          .size();
  EXPECT_GT(found, text.size() / 1024);
  EXPECT_LT(trace.searches, found / 4);
}

// all()'s iterator takes its batches of a pair's matches by the finders
// too, each batch's finders handing several starts a search from the
// first (where the batch before ended theirs), and each window of the
// text twice as large where the last held fewer than a batch: about as
// many searches as count() makes. (Each batch's finders from one start
// made 2.6 times count()'s searches; windows of 4 KiB throughout, twice
// them.)
TEST(Patterns, AllTakesAPairsMatchesInBatchesOfFewSearches) {
  const std::string prose = trouve::testing::prose(std::size_t{128} << 10);
  const trouve::patterns set(std::vector<std::string>{"elle", "les"});
  trouve::internal::pattern_trace counted;
  trouve::internal::pattern_trace iterated;
  std::size_t found = 0;
  {
    const trouve::internal::watching watch(counted);
    found = set.count(prose);
  }
  std::size_t taken = 0;
  {
    const trouve::internal::watching watch(iterated);
    for ([[maybe_unused]] const pattern_match m : set.all(prose)) ++taken;
  }
  EXPECT_EQ(taken, found);
  EXPECT_GT(found, prose.size() / 512);
  EXPECT_NE(iterated.methods & (1U << static_cast<unsigned>(pattern_method::PAIR)), 0U);
  EXPECT_LE(iterated.searches, counted.searches * 3 / 2);
  // A text read from memory is the pair's steps' through the iterator too,
  // as through count(), while what is left of it is (its windows come from
  // where the text does); the finders take the rest. (Taken by the
  // windows' own size, its matches were the finders' throughout, 2.9 GB/s
  // against 4.1 to 4.4 so in 64 MiB.)
  const std::string long_text = trouve::testing::prose(std::size_t{16} << 20);
  trouve::internal::pattern_trace from_memory;
  std::size_t far = 0;
  {
    const trouve::internal::watching watch(from_memory);
    for ([[maybe_unused]] const pattern_match m : set.all(long_text)) ++far;
  }
  EXPECT_GT(far, long_text.size() / 512);
  EXPECT_NE(from_memory.methods & (1U << static_cast<unsigned>(pattern_method::BUCKETS)), 0U);
  // (Each finder given the last 8 MiB or so.)
  EXPECT_LT(from_memory.searched, long_text.size() * 5 / 4);
}

TEST(Patterns, RandomSetsOnSmallAlphabets) {
  std::mt19937 random(20261217);
  const std::string alphabet = "abAB\xE9\xC9";
  const auto word = [&](std::size_t most) {
    std::string w(std::uniform_int_distribution<std::size_t>(0, most)(random), 'a');
    for (char& c : w) c = alphabet[std::uniform_int_distribution<std::size_t>(0, 5)(random)];
    return w;
  };
  for (int round = 0; round < 400; ++round) {
    // (Up to 20: past eight, the buckets take each pattern's rarest window,
    // which may lie after its first byte.)
    std::vector<std::string> list(std::uniform_int_distribution<std::size_t>(1, 20)(random));
    for (std::string& p : list) {
      p = word(5);
      // Mostly not empty: an empty pattern matches everywhere. (Assigned, not
      // `= "a"`, in which GCC 12 for Windows sees a false overlap.)
      if (p.empty() && round % 8 != 0) p.assign(1, 'a');
    }
    const std::string text = word(70);
    for (const match_kind k : kinds) {
      for (const fold f : folds) agrees(list, text, f, k);
    }
  }
}

// Dozens of patterns, their fingerprints at many places in them, so that
// some buckets hold more of those places than the scan compares, planted in
// texts of random letters.
TEST(Patterns, DozensOfPatternsPlanted) {
  std::mt19937 random(40);
  const std::string letters = "abcdefghijklmnop";
  for (int round = 0; round < 6; ++round) {
    std::vector<std::string> list(64);
    for (std::string& p : list) {
      p.resize(4 + random() % 12);
      for (char& c : p) c = letters[random() % letters.size()];
    }
    std::vector<std::string_view> views(list.begin(), list.end());
    const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                        match_kind::leftmost_first);
    ASSERT_EQ(a.method, pattern_method::BUCKETS);
    std::size_t compared = 0;
    for (const unsigned char checks : a.buckets.checks) compared += checks != 0 ? 1 : 0;
    ASSERT_LT(compared, 8U) << "a bucket of too many places, its candidates handed over";
    std::string text;
    while (text.size() < 3000) {
      if (random() % 4 == 0) {
        text += list[random() % list.size()];
      } else {
        text += letters[random() % letters.size()];
      }
    }
    for (const match_kind k : kinds) agrees(list, text, fold::none, k, 97);
  }
}

// Thousands of patterns, and long ones, on prose-like text with the
// patterns planted.
TEST(Patterns, ThousandsOfPatterns) {
  std::mt19937 random(7);
  const std::string letters = "etaoinshrdlu";
  std::vector<std::string> list(2000);
  for (std::string& p : list) {
    p.resize(std::uniform_int_distribution<std::size_t>(1, 12)(random));
    for (char& c : p) c = letters[std::uniform_int_distribution<std::size_t>(0, 11)(random)];
  }
  list.emplace_back(300, 'e');  // longer than many a text
  std::string text;
  while (text.size() < 3000) {
    text += list[std::uniform_int_distribution<std::size_t>(0, list.size() - 2)(random)];
    text += letters[std::uniform_int_distribution<std::size_t>(0, 11)(random)];
  }
  text += std::string(310, 'e');
  for (const match_kind k : kinds) agrees(list, text, fold::ascii, k);
}

// The work of a whole iteration: the automaton reads each byte once, and
// the bytes after a match again at most l - 1 times a match; a run matched
// byte by byte while a longer pattern of the run is followed (the next
// search goes on where the last stopped) and an absent set read each byte
// once, skipped or read.
TEST(Patterns, TheWorkOfAnIterationIsBounded) {
  struct input {
    std::vector<std::string> list;
    std::string text;
    match_kind kind;
    bool once;  // whether each byte is read once
  };
  const std::string run(5000, 'a');
  std::string periodic;
  while (periodic.size() < 5000) periodic += "ab";
  const std::vector<input> inputs = {
      {{"a", std::string(40, 'a') + "b"}, run, match_kind::leftmost_longest, true},
      {{std::string(40, 'a') + "b", "a"}, run, match_kind::leftmost_first, true},
      {{"zz", "qq", "xy"}, run, match_kind::leftmost_first, true},
      {{"ab", "b", "abababababababababc"},
       std::string(3000, 'x') + "abababababab",
       match_kind::leftmost_first,
       false},
      {{"a", periodic.substr(0, 50) + "c"}, periodic, match_kind::leftmost_longest, false},
  };
  for (const input& in : inputs) {
    std::vector<std::string_view> views(in.list.begin(), in.list.end());
    const trouve::internal::automaton a(views.data(), views.size(), fold::none, in.kind);
    for (const pattern_method method : {pattern_method::AUTOMATON, pattern_method::SKIP}) {
      trouve::internal::pattern_trace record;
      const std::size_t found =
          matches_by(a, in.text, method, trouve::internal::fastest(), &record).size();
      // (And the streams' starts, (streams - 1) l bytes a window of as many
      // spans.)
      const std::size_t windows =
          in.text.size() / (a.streams * trouve::internal::shortest_stream_span);
      const std::size_t bound = in.text.size() + (in.once ? 0 : found * (a.longest - 1)) +
                                windows * (a.streams - 1) * a.longest;
      EXPECT_LE(record.read + record.skipped, bound) << in.list[0] << ", " << found << " found";
      EXPECT_GE(record.read + record.skipped, in.text.size() - 1) << in.list[0];
    }
    // One pass for every match, every method: the same bound, and the
    // buckets' candidates within one allowance for the whole text (a
    // candidate more, and its comparisons).
    for (const pattern_method method :
         {pattern_method::AUTOMATON, pattern_method::SKIP, pattern_method::BUCKETS}) {
      trouve::internal::pattern_trace record;
      const std::size_t found =
          matches_in_batches(a, in.text, method, trouve::internal::fastest(), npos, &record).size();
      const std::size_t windows =
          in.text.size() / (a.streams * trouve::internal::shortest_stream_span);
      const std::size_t bound = in.text.size() + (in.once ? 0 : found * (a.longest - 1)) +
                                windows * (a.streams - 1) * a.longest;
      EXPECT_LE(record.read + record.skipped, bound) << in.list[0] << ", " << found << " found";
      EXPECT_LE(record.checked, in.text.size() + first_allowance + candidate_cost + 8 + a.longest)
          << in.list[0];
    }
  }
}

// The iterator takes the matches after the one it is asked for from the
// same pass, over a window of the text that grows where it holds none, and
// keeps only those that end a longest pattern's length before the window's
// end: a longer pattern planted across the windows' ends (its shorter
// prefix a pattern too, both rules and both orders), at gaps around the
// windows' sizes, against the oracle; an iterator copied halfway goes on
// as the one it was copied from.
TEST(Patterns, AllAcrossTheIteratorsWindows) {
  const std::string longer = "abcdefghijklmnopqrst";
  const std::vector<std::vector<std::string>> lists = {
      {"ab", longer}, {longer, "ab"}, {"", "xyz"}, {"ab", "cd", longer.substr(0, 12)}};
  std::mt19937 random(13);
  std::string text;
  const std::size_t gaps[] = {0,    1,    5,    4070, 4075, 4080,  4085,  4090,  4095, 4100,
                              4105, 8170, 8180, 8190, 8200, 12270, 12280, 20000, 40000};
  for (const std::size_t gap : gaps) {
    for (int i = 0; i < 3; ++i) {
      text += std::string(gap + random() % 24, '.');
      text += random() % 3 == 0 ? std::string("ab") : longer;
    }
  }
  // And at each place around the end of the first window after a match
  // (4,096 bytes from its end, then the longest pattern's length): a match
  // before it, then the longer pattern, its prefix "ab" a match of its own
  // where the window cuts it.
  for (std::size_t d = 4096 - 3; d <= 4096 + longer.size() + 3; ++d) {
    std::string cut = "ab..........ab";
    cut += std::string(2 + d - cut.size(), '.');
    cut += longer;
    cut += std::string(100, '.');
    for (const match_kind kind : kinds) {
      for (const std::vector<std::string>& list : {lists[0], lists[1]}) {
        const trouve::testing::fenced_text in(cut);
        const trouve::patterns set(list, fold::none, kind);
        const auto all = set.all(in.view());
        ASSERT_EQ(std::vector<pattern_match>(all.begin(), all.end()),
                  oracle(list, fold::none, kind).all(cut))
            << describe(list, "(the longer pattern " + std::to_string(d) + " bytes on)", fold::none,
                        kind);
      }
    }
  }
  const trouve::testing::fenced_text copy(text);
  for (const std::vector<std::string>& list : lists) {
    for (const match_kind kind : kinds) {
      const std::vector<pattern_match> expected = oracle(list, fold::none, kind).all(text);
      const trouve::patterns set(list, fold::none, kind);
      const auto all = set.all(copy.view());
      ASSERT_EQ(std::vector<pattern_match>(all.begin(), all.end()), expected)
          << describe(list, "(long)", fold::none, kind);
      const auto half = static_cast<std::ptrdiff_t>(expected.size() / 2);
      auto it = all.begin();
      std::ranges::advance(it, half);
      const auto copied = it;
      const std::vector<pattern_match> second_half(expected.begin() + half, expected.end());
      EXPECT_EQ(std::vector<pattern_match>(copied, all.end()), second_half);
      EXPECT_EQ(std::vector<pattern_match>(it, all.end()), second_half);
    }
  }
}

// A long text read in streams: matches planted where each stream's span
// begins and ends, across the spans' borders, and one early in a later
// stream's span with another late in an earlier one's (the earlier wins),
// against the oracle, every method; with six streams, and with eight for a
// set whose rows pass the second-level cache (the same three patterns
// among 120 of 32 bytes that the text lacks).
TEST(Patterns, TheStreamsOfALongTextFindTheLeftmost) {
  const std::vector<std::string> needles = {"needle", "pin", "thread and needle"};
  std::vector<std::string> crowd = needles;
  std::mt19937 random(11);
  const std::string_view others = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+-/<=>?@[]^_{|}~";
  for (int i = 0; i < 120; ++i) {
    std::string p(32, 'A');
    for (char& c : p) c = others[random() % others.size()];
    crowd.push_back(p);
  }
  for (const std::vector<std::string>& list : {needles, crowd}) {
    std::vector<std::string_view> views(list.begin(), list.end());
    const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                        match_kind::leftmost_first);
    const std::size_t k = a.streams;
    ASSERT_EQ(k, list.size() == needles.size() ? 6U : 8U);
    // The streams test whether any of their states has an output by their
    // OR, which is right only where the first of those is a power of two.
    EXPECT_TRUE(std::has_single_bit(a.first_output)) << a.first_output;
    // The streams begin after 1,024 bytes read alone, in windows of k
    // spans: two windows, then the rest in k parts.
    const std::size_t alone = 1024;
    const std::size_t span = trouve::internal::stream_span;
    const std::size_t after_windows = alone + 2 * k * span;
    const std::size_t size = after_windows + 6208;
    const std::size_t part = (size - after_windows) / k;
    std::string base(size, 'x');
    for (char& c : base) c = "xyz "[std::uniform_int_distribution<int>(0, 3)(random)];
    const std::vector<std::vector<std::size_t>> plantings = {
        {alone + span - 3},                            // across the first and second spans
        {alone + 2 * span + 10, alone + span - 20},    // late in span 1, early in span 2
        {alone + 3 * span + 1, alone + 3 * span - 1},  // at span 3's start, and before it
        {alone + k * span - 2},                        // across the window's end
        {alone + span * (k + 3) + 5, alone + span * (k + 1) + span - 6},
        {},
        {after_windows + part - 3},  // the parts after the windows
        {after_windows + 3 * part + 1, after_windows + 3 * part - 1},
        {after_windows + 2 * part + 10, after_windows + part - 20},
        {size - 6},
    };
    for (const auto& at : plantings) {
      std::string text = base;
      for (std::size_t i = 0; i < at.size(); ++i) {
        const std::string& p = needles[i % needles.size()];
        std::copy(p.begin(), p.end(), text.begin() + static_cast<std::ptrdiff_t>(at[i]));
      }
      // (find() from a few places: the oracle tries every pattern at each.)
      for (const match_kind kind : kinds) agrees(list, text, fold::none, kind, size / 3);
    }
    // A text shorter than a window: 1,024 bytes alone, then k parts of the
    // 3,976 left.
    const std::size_t short_part = (5000 - alone) / k;
    for (const std::size_t at :
         {alone + short_part - 3, alone + 3 * short_part - 1, alone + 2 * short_part + 1,
          std::size_t{5000 - 6}, alone + k * short_part - 4}) {
      std::string text = base.substr(0, 5000);
      text.replace(at, 6, "needle");
      text.replace(at > 2000 ? at - 1500 : at + 1500, 3, "pin");
      for (const match_kind kind : kinds) agrees(list, text, fold::none, kind, 1667);
    }
    // And the streams do read it, one search or a pass of every match:
    // their starts read some bytes again.
    trouve::internal::pattern_trace one;
    trouve::internal::pattern_trace pass;
    EXPECT_TRUE(matches_by(a, base, pattern_method::AUTOMATON, way::PLAIN, &one).empty());
    EXPECT_TRUE(
        matches_in_batches(a, base, pattern_method::AUTOMATON, way::PLAIN, npos, &pass).empty());
    // Each stream but the first of each of the three windows (two whole,
    // the parts after them) starts the longest pattern early.
    EXPECT_EQ(one.read, base.size() + 3 * (k - 1) * a.longest);
    EXPECT_GT(pass.read, base.size());
  }
}

// A text full of the patterns' first bytes: the skips stop paying and the
// search goes on without them; a text without them is skipped, not read.
// Skips are chosen only where they can pay on ordinary text.
TEST(Patterns, SkipsAreTakenWherePayAndGivenUpWhereNot) {
  const std::vector<std::string_view> list = {"ab", "ac"};
  const trouve::internal::automaton a(list.data(), list.size(), fold::none,
                                      match_kind::leftmost_first);
  trouve::internal::pattern_trace absent;
  EXPECT_FALSE(trouve::internal::find(a, std::string(10000, 'x'), 0, pattern_method::SKIP,
                                      trouve::internal::fastest(), &absent));
  EXPECT_EQ(absent.read, 0U);
  EXPECT_EQ(absent.skipped, 10000U);
  trouve::internal::pattern_trace crowded;
  EXPECT_FALSE(trouve::internal::find(a, std::string(10000, 'a'), 0, pattern_method::SKIP,
                                      trouve::internal::fastest(), &crowded));
  EXPECT_GT(crowded.read, 9000U);
  // More patterns than the buckets hold: skips where their first bytes are
  // rare in ordinary text, not where two are among its commonest.
  const std::vector<std::string> capitals = hundred("Q");
  const std::vector<std::string> lower = hundred("ea");
  const auto method_of = [](const std::vector<std::string>& words) {
    const std::vector<std::string_view> views(words.begin(), words.end());
    return trouve::internal::automaton(views.data(), views.size(), fold::none,
                                       match_kind::leftmost_first)
        .method;
  };
  EXPECT_EQ(method_of(capitals), pattern_method::SKIP);
  EXPECT_EQ(method_of(lower), pattern_method::AUTOMATON);
  // An empty pattern matches everywhere; nothing is skipped.
  const std::vector<std::string_view> with_empty = {"ab", ""};
  EXPECT_EQ(
      trouve::internal::automaton(with_empty.data(), 2, fold::none, match_kind::leftmost_first)
          .method,
      pattern_method::AUTOMATON);
}

// Candidates that the buckets pass and that fail their comparisons: the
// checks stay within their allowance (candidate_cost a candidate and one a
// comparison for each byte passed, and first_allowance), then the automaton reads on; and where
// candidates are few, nothing but the steps' reading.
TEST(Patterns, BucketChecksStayWithinTheirAllowance) {
  const std::vector<std::string_view> list = {"aaaab", "aaaac", "aaaad", "aaaae", "aaaaf",
                                              "aaaag", "aaaah", "aaaai", "aaaaj"};
  const trouve::internal::automaton a(list.data(), list.size(), fold::none,
                                      match_kind::leftmost_first);
  ASSERT_EQ(a.method, pattern_method::BUCKETS);  // a few dozen patterns or fewer
  const std::string crowded(100000, 'a');
  for (const way w : trouve::testing::usable_ways()) {
    trouve::internal::pattern_trace record;
    EXPECT_FALSE(trouve::internal::find(a, crowded, 0, pattern_method::BUCKETS, w, &record));
    EXPECT_LE(record.checked, record.skipped + first_allowance + candidate_cost + 9)
        << trouve::internal::name(w);
    // (Each byte once, but the starts of the automaton's streams: 3 times the
    // longest pattern a window of 16 KiB.)
    constexpr std::size_t starts = std::size_t{7} * 3 * 5;  // 7 windows, 3 streams, 5 bytes
    EXPECT_LE(record.read + record.skipped, crowded.size() + starts) << trouve::internal::name(w);
    EXPECT_GT(record.read, crowded.size() / 2)
        << trouve::internal::name(w) << ": the automaton read on";
    trouve::internal::pattern_trace sparse;
    const std::string text = std::string(100000, 'x') + "aaaaj";
    EXPECT_EQ(trouve::internal::find(a, text, 0, pattern_method::BUCKETS, w, &sparse),
              (pattern_match{8, 100000, 5}));
    // (The automaton reads the bytes after the last whole step, and all of
    // them where the way has no step.)
    if (trouve::internal::implementation_of(w).bucket_scan != nullptr) {
      EXPECT_LE(sparse.read, 64U + 2) << trouve::internal::name(w);
    } else {
      EXPECT_GE(sparse.read, text.size()) << trouve::internal::name(w);  // and its streams
    }
    // A candidate for each place the fingerprints take in the patterns (two
    // here: "aaaa" and "aaaj"), their nine patterns compared byte by byte
    // (the text ends).
    EXPECT_LE(sparse.checked, 2 * candidate_cost + std::size_t{9} * 5) << trouve::internal::name(w);
  }
}

// `count` slices of `source`, 3 to 12 bytes, each with letters changed
// until `prose` does not hold it (bench/'s absent patterns).
std::vector<std::string> absent_from(std::string_view source, std::string_view prose,
                                     std::size_t count) {
  std::vector<std::string> list;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = 3 + (i * 7) % 10;
    std::string p(source.substr((i * 7919 * 1000 + 17) % (source.size() - length), length));
    std::replace(p.begin(), p.end(), '\n', ' ');
    for (std::size_t round = 0; prose.find(p) != std::string::npos; ++round)
      p[(p.size() / 3 + round) % p.size()] = static_cast<char>('a' + (round * 7 + i) % 26);
    list.push_back(p);
  }
  return list;
}

// Where the buckets' candidates cost more than the automaton's reading of
// the bytes they pass, the automaton reads the text: 28 absent patterns
// cut from prose (letters changed until none occurs), whose candidates
// stand at some 2.6 % of its positions, are read by it after the first few
// KiB: in one text of 128 KiB, and in each of four texts of 128 KiB that
// 22 patterns cut from a longer text were made absent from together (which
// the buckets, charged 64 a candidate, kept at 2.7 GB/s where the
// automaton reads 4.4, as 26 and 28 at 2.2, and the bench's 28 at 2.3;
// fifth Zen generation); and in a text read from memory, where a candidate
// costs more, 20 patterns cut from it (3.2 GB/s by the buckets charged 128
// a candidate there, the automaton 4.4). Present words are not: a
// candidate that gives a match is not charged, the automaton paying for a
// match too. (Charged 32 a candidate, the first kept the buckets over the
// whole text; the words, charged for their matches, gave it to the
// automaton.)
TEST(Patterns, BucketsWhoseCandidatesCostMoreThanTheAutomatonGiveWayToIt) {
  constexpr std::size_t text_size = std::size_t{128} << 10;
  const std::string source = trouve::testing::prose(8 * text_size);
  const std::string_view four = std::string_view(source).substr(0, 4 * text_size);
  const std::string_view prose = four.substr(0, text_size);
  const std::vector<std::string> present = {"les",  "une",  "dans", "pour",
                                            "avec", "elle", "tout", "plus"};
  const std::string long_text = trouve::testing::prose(trouve::internal::from_memory + 4096);
  const std::string_view from_memory = long_text;
  struct searched {
    std::vector<std::string> list;
    std::string_view text;
    std::size_t slice;  // searched a slice of this many bytes at a time
    bool to_automaton;
  };
  const std::vector<searched> sets = {
      {absent_from(prose, prose, 28), prose, text_size, true},
      {absent_from(source, four, 22), four, text_size, true},
      {absent_from(from_memory.substr(0, trouve::internal::from_memory), from_memory, 20),
       from_memory, from_memory.size(), true},
      {present, prose, text_size, false}};
  for (const searched& one : sets) {
    const std::vector<std::string_view> views(one.list.begin(), one.list.end());
    const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                        match_kind::leftmost_first);
    ASSERT_EQ(a.method, pattern_method::BUCKETS) << one.list[0];
    for (const way w : trouve::testing::usable_ways()) {
      if (trouve::internal::implementation_of(w).bucket_scan == nullptr) continue;
      for (std::size_t at = 0; at < one.text.size(); at += one.slice) {
        const std::string_view text = one.text.substr(at, one.slice);
        trouve::internal::pattern_trace record;
        const std::size_t found =
            matches_in_batches(a, text, pattern_method::BUCKETS, w, npos, &record).size();
        EXPECT_EQ(found == 0, one.to_automaton) << one.list[0];
        if (one.to_automaton) {
          EXPECT_GT(record.read, text.size() * 3 / 4)
              << trouve::internal::name(w) << ", the text at " << at;
        } else {
          EXPECT_LT(record.read, text.size() / 8) << trouve::internal::name(w);
        }
      }
    }
  }
}

// Each way's scan hands over the positions, and their buckets, that its
// tables pass: the halves', or the whole tables' where the way has them and
// they pass far fewer (32 words of prose's commonest letters, whose halves
// cross into other letters: 5.7 GB/s by the halves, 22 by the whole
// tables, fifth Zen generation). Made to read the halves on the VBMI way,
// it fails here.
// (And with their e's accented, so that the tables have bytes of 0x80 and
// more: both lookups of 128 entries and the blend.)
void each_way_hands_over_what_its_tables_pass(const std::vector<std::string>& words,
                                              std::string_view prose, bool whole_tables = true);

TEST(Patterns, EachWayHandsOverWhatItsTablesPass) {
  std::vector<std::string> ascii = crowding_words();
  ascii.resize(32);
  std::vector<std::string> accented = ascii;
  for (std::string& word : accented) std::replace(word.begin(), word.end(), 'e', '\xE9');
  const std::string prose = trouve::testing::prose(std::size_t{32} << 10);
  std::string accented_prose = prose;
  std::replace(accented_prose.begin(), accented_prose.end(), 'e', '\xE9');
  for (const auto& [words, text] : {std::pair{ascii, prose}, std::pair{accented, accented_prose}}) {
    each_way_hands_over_what_its_tables_pass(words, text);
  }
}

// The same from memory, from a place that is not a line's start, and for
// every width of the steps (the shortest pattern's bytes, up to 4): the
// offsets' bytes built from the lines give the positions that loads there
// give. Made to take the loads, or to shift by one byte too few, it fails.
TEST(Patterns, TheScanFromMemoryHandsOverWhatItsTablesPass) {
  const std::string prose = trouve::testing::prose(trouve::internal::from_memory + 4000);
  const std::size_t start =
      64 - reinterpret_cast<std::uintptr_t>(prose.data()) % 64 + 17;  // 17 into a line
  const std::string_view text = std::string_view(prose).substr(start);
  ASSERT_TRUE(trouve::internal::read_from_memory(text.size()));
  // (Eight words of distinct first bytes take their shortest's bytes, up
  // to 3, in the caches, and from memory their longest's, up to 5, where
  // the first bytes pass much of prose: the capitals with a word of one
  // byte look up 5 offsets from memory where they look up one in the
  // caches, and 4 where the longest has four bytes; 32 words, the crowding
  // words' many candidates among them, take 4 everywhere.)
  const std::vector<std::string> capitals = {"Depuis", "Leur",  "Pour",  "Quand",
                                             "Jamais", "Kilos", "Wagon", "Xavier"};
  std::vector<std::string> crowd = crowding_words();
  crowd.resize(32);
  std::vector<std::string> mixed = capitals;
  mixed[0].resize(1);
  struct shape {
    std::vector<std::string> words;
    std::size_t width, cached_width;
  };
  std::vector<shape> shapes;
  for (const std::size_t width : {1U, 2U, 3U}) {
    shape cut{capitals, width, width};
    for (std::string& word : cut.words) word.resize(width);
    shapes.push_back(cut);
  }
  shapes.push_back({crowd, 4, 4});
  shapes.push_back({mixed, 5, 1});
  std::vector<std::string> four = mixed;
  for (std::string& word : four) word.resize(std::min<std::size_t>(word.size(), 4));
  shapes.push_back({four, 4, 1});
  // (A log's tokens, whose first three bytes prose holds too seldom for a
  // fourth to pay: three from memory too.)
  shapes.push_back({{"ERR-4711", "WARN-0815", "E_NOMEM", "0xDEADBEEF", "Traceback", "SIGSEGV",
                     "panicked", "FATAL:"},
                    3,
                    3});
  for (const shape& one : shapes) {
    SCOPED_TRACE(one.words[0]);
    const std::vector<std::string_view> views(one.words.begin(), one.words.end());
    const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                        match_kind::leftmost_first);
    ASSERT_EQ(a.buckets.width, one.width);
    ASSERT_EQ(a.buckets.cached_width, one.cached_width);
    each_way_hands_over_what_its_tables_pass(one.words, text, false);
  }
}

void each_way_hands_over_what_its_tables_pass(const std::vector<std::string>& words,
                                              std::string_view prose, bool whole_tables) {
  const std::vector<std::string_view> views(words.begin(), words.end());
  const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                      match_kind::leftmost_first);
  if (whole_tables) {
    ASSERT_TRUE(a.buckets.whole);
    EXPECT_EQ(a.buckets.low_bytes, words[0].find('\xE9') == std::string::npos);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(prose.data());
  const bool from_memory = trouve::internal::read_from_memory(prose.size());
  for (const way w : trouve::testing::usable_ways()) {
    const auto scan = trouve::internal::implementation_of(w).bucket_scan;
    if (scan == nullptr) continue;
    // (The offsets that the scan looks up: all of them from memory by
    // AVX-512, where a candidate costs the most, else the cached ones.)
    const bool avx512 = w == way::AVX512 || w == way::AVX512VBMI;
    const std::size_t width = from_memory && avx512 ? a.buckets.width : a.buckets.cached_width;
    std::size_t by_halves = 0;
    std::size_t by_whole = 0;
    for (std::size_t at = 0; at + width <= prose.size(); ++at) {
      by_halves += a.buckets.bits(bytes + at, width) != 0 ? 1U : 0U;
      by_whole += a.buckets.exact_bits(bytes + at, width) != 0 ? 1U : 0U;
    }
    if (whole_tables) {
      EXPECT_LT(by_whole, by_halves);  // the whole tables tell more
    }
    const bool whole = trouve::internal::has_whole_tables(w) && a.buckets.whole;
    unsigned char bits[64] = {};
    std::size_t handed = 0;
    std::size_t p = 0;
    for (;;) {
      const std::size_t from = p;
      const trouve::internal::hit h = scan(bytes, prose.size(), p, a.buckets, bits);
      // The steps passed over, and the step handed over, if any.
      for (; p < h.at; ++p) {
        const unsigned expected =
            whole ? a.buckets.exact_bits(bytes + p, width) : a.buckets.bits(bytes + p, width);
        ASSERT_EQ(expected, 0U) << trouve::internal::name(w) << " at " << p;
      }
      if (h.mask == 0) break;
      for (; p < h.at + 64; ++p) {
        const unsigned expected =
            whole ? a.buckets.exact_bits(bytes + p, width) : a.buckets.bits(bytes + p, width);
        const bool candidate = ((h.mask >> (p - h.at)) & 1U) != 0;
        ASSERT_EQ(candidate, expected != 0) << trouve::internal::name(w) << " at " << p;
        if (candidate) {
          ASSERT_EQ(bits[p - h.at], expected) << trouve::internal::name(w);
        }
        handed += candidate ? 1U : 0U;
      }
      // From memory, the steps by the halves after a call's first are the
      // text's lines, where the way builds the offsets' bytes from them
      // (steps.hpp's shifts_vectors: AVX-512's ways).
      if (from_memory && h.at != from && !whole && avx512) {
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(bytes + h.at) % 64, 0U)
            << trouve::internal::name(w) << " at " << h.at;
      }
    }
    EXPECT_GT(p + 128, prose.size()) << trouve::internal::name(w);
    EXPECT_LE(handed, whole ? by_whole : by_halves) << trouve::internal::name(w);
  }
}

// The scan compares its candidates with their buckets' heads, so that a
// text of their common first bytes hands none of them over; after a match, it
// hands them over for a few hundred bytes (where matches come often, most
// candidates are matches) and then compares them again.
TEST(Patterns, TheScanTurnsDownCandidatesThatDifferFromTheirPatterns) {
  const std::vector<std::string_view> list = {"the dog", "cat food", "sat down", "on top",
                                              "mat red", "and so",   "for me",   "not now"};
  const trouve::internal::automaton a(list.data(), list.size(), fold::ascii,
                                      match_kind::leftmost_first);
  ASSERT_EQ(a.method, pattern_method::BUCKETS);
  std::string prose;
  // (Eight candidates in 96 bytes: the scan compares eight a step.)
  while (prose.size() < 20000) prose += "the cat sat on the MAT and for " + std::string(65, '.');
  const std::string matched = "The Dog " + prose;
  for (const way w : trouve::testing::usable_ways()) {
    if (trouve::internal::implementation_of(w).bucket_scan == nullptr) continue;
    trouve::internal::pattern_trace none;
    EXPECT_FALSE(trouve::internal::find(a, prose, 0, pattern_method::BUCKETS, w, &none));
    // (Some of the last step's candidates, whose eight bytes the text has
    // not, each its cost and its bytes.)
    EXPECT_LE(none.checked, 4 * (candidate_cost + 8U)) << trouve::internal::name(w);
    EXPECT_LE(none.read, 64U + 2) << trouve::internal::name(w) << ": the buckets searched on";
    trouve::internal::pattern_trace one;
    EXPECT_EQ(matches_in_batches(a, matched, pattern_method::BUCKETS, w, matched.size(), &one),
              (std::vector<pattern_match>{{0, 0, 7}}));  // one pass
    // (The candidates of the 256 bytes after the match, and of the steps
    // that hold their ends, a few bytes each.)
    EXPECT_LE(one.checked, (256 + 2 * 64) / 4 * (candidate_cost + 8U)) << trouve::internal::name(w);
    EXPECT_LE(one.read, 64U + 2) << trouve::internal::name(w) << ": the buckets searched on";
  }
}

TEST(Patterns, ListsOfAnyKindAndTheSetsValue) {
  const std::vector<std::string> owned = {"chat", "chien"};
  const char* const c_strings[] = {"chat", "chien"};
  const trouve::patterns from_strings(owned);
  const trouve::patterns from_array(c_strings, fold::ascii);
  const trouve::patterns from_list({"chat", "chien"}, fold::none, match_kind::leftmost_longest);
  const pattern_match expected{1, 3, 5};
  EXPECT_EQ(from_strings.find("un chien"), expected);
  EXPECT_EQ(from_array.find("un CHIEN"), expected);
  EXPECT_EQ(from_list.find("un chien"), expected);
  EXPECT_EQ(from_array.folding(), fold::ascii);
  EXPECT_EQ(from_list.kind(), match_kind::leftmost_longest);

  // Copies share the set; a moved-from or default-made one has none.
  trouve::patterns moved = from_strings;
  const trouve::patterns taken = std::move(moved);
  EXPECT_EQ(taken.find("un chat").pattern, 0U);
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): what is left
  EXPECT_EQ(moved.size(), 0U);
  EXPECT_FALSE(moved.find("chat"));
  const trouve::patterns none;
  EXPECT_FALSE(none.contains("chat"));
  EXPECT_EQ(none.count("chat"), 0U);
  EXPECT_TRUE(std::ranges::empty(none.all("chat")));

  // A forward range and a view; the range keeps the set alive.
  static_assert(std::ranges::forward_range<trouve::pattern_matches>);
  static_assert(std::ranges::view<trouve::pattern_matches>);
  const std::string_view text = "chat chien";
  const trouve::pattern_matches kept = trouve::patterns(owned).all(text);
  EXPECT_EQ(std::ranges::distance(kept), 2);
  // Null views are empty texts.
  EXPECT_FALSE(from_strings.find(std::string_view{}));
  EXPECT_EQ(trouve::patterns({""}).find(std::string_view{}), (pattern_match{0, 0, 0}));
  EXPECT_EQ(trouve::patterns({""}).count(std::string_view{}), 1U);
  EXPECT_EQ(std::ranges::distance(trouve::patterns({""}).all(std::string_view{})), 1);
  EXPECT_EQ(std::ranges::distance(from_strings.all(std::string_view{})), 0);
  EXPECT_EQ(trouve::replace_all(trouve::patterns({""}), std::string_view{}, "-"), "-");
}

TEST(Patterns, ReplaceAllTakesOneReplacementAPattern) {
  const trouve::patterns pets({"chat", "chien"});
  EXPECT_EQ(trouve::replace_all(pets, "chien et chat", {"dog", "cat"}), "cat et dog");
  const std::vector<std::string_view> one = {"x"};
  EXPECT_THROW((void)trouve::replace_all(pets, "chat", one), std::invalid_argument);
  // An empty pattern's matches: one at each offset where no other wins
  // (after "b", the next search begins at "c"), and one at the end.
  EXPECT_EQ(trouve::replace_all(trouve::patterns({"b", ""}), "abc", {"B", "-"}), "-aB-c-");
  EXPECT_EQ(trouve::replace_all(trouve::patterns({"", "b"}), "ab", {"-", "B"}), "-a-b-");
}

// One replacement for every pattern (the tokens to redact), in each form
// that takes a list: a literal, a std::string and a view, into a new string
// or one of the caller's, and by a replacer fed in blocks. A list of one is
// still one pattern's.
TEST(Patterns, OneReplacementForEveryPattern) {
  const trouve::patterns names({"Dupont", "Durand", "Martin"}, fold::ascii);
  const std::string_view text = "DUPONT a vu Martin, puis durand.";
  const std::string want = "[X] a vu [X], puis [X].";
  EXPECT_EQ(trouve::replace_all(names, text, "[X]"), want);
  EXPECT_EQ(trouve::replace_all(names, text, std::string("[X]")), want);
  std::string out = ">";
  trouve::replace_all(names, text, std::string_view("[X]"), out);
  EXPECT_EQ(out, ">" + want);
  EXPECT_EQ(trouve::replace_all(names, text, ""), " a vu , puis .");
  EXPECT_EQ(trouve::replace_all(trouve::patterns({"", "b"}), "ab", "-"), "-a-b-");
  EXPECT_THROW((void)trouve::replace_all(names, text, {"[X]"}), std::invalid_argument);

  for (const std::size_t block : {std::size_t{1}, std::size_t{5}, text.size()}) {
    trouve::block_pattern_replacer redact(names, "[X]");
    std::string written;
    const auto into = [&](std::string_view piece) { written += piece; };
    for (std::size_t at = 0; at < text.size(); at += block)
      redact.feed(text.substr(at, block), into);
    redact.finish(into);
    EXPECT_EQ(written, want) << "blocks of " << block;
  }
  EXPECT_THROW(trouve::block_pattern_replacer(names, {"[X]"}), std::invalid_argument);
  // Null views as the text and as the replacement; and a pair's.
  EXPECT_EQ(trouve::replace_all(names, std::string_view{}, std::string_view{}), "");
  EXPECT_EQ(trouve::replace_all(names, "Martin", std::string_view{}), "");
  const trouve::patterns pair({"Dupont", "Durand"});
  EXPECT_EQ(pair.count(std::string_view{}), 0U);
  EXPECT_EQ(trouve::replace_all(pair, std::string_view{}, "[X]"), "");
  trouve::block_pattern_replacer nothing(pair, std::string_view{});
  std::string written;
  const auto into = [&](std::string_view piece) { written += piece; };
  nothing.feed(std::string_view{}, into);
  nothing.feed("M. Durand", into);
  nothing.finish(into);
  EXPECT_EQ(written, "M. ");
}

// A repeated pattern (the same word twice in a dictionary, or in two cases
// under a folding) is reported under its first's index alone; first_equal()
// names that index for each, so that counts by pattern can be read for
// every entry of the list.
TEST(Patterns, RepeatedPatternsAreReportedUnderTheFirstOfThem) {
  const std::vector<std::string_view> list = {"chat", "chien", "Chat", "chat", "", "", "chiens"};
  const std::string_view text = "un chat, un CHAT, des chiens";
  for (const fold f : {fold::none, fold::ascii}) {
    for (const match_kind kind : {match_kind::leftmost_first, match_kind::leftmost_longest}) {
      const trouve::patterns set(std::vector<std::string_view>(list.begin(), list.begin() + 4), f,
                                 kind);
      const std::vector<std::size_t> want = f == fold::none ? std::vector<std::size_t>{0, 1, 2, 0}
                                                            : std::vector<std::size_t>{0, 1, 0, 0};
      std::vector<std::size_t> counts(set.size());
      for (const pattern_match m : set.all(text)) ++counts[m.pattern];
      for (std::size_t i = 0; i < set.size(); ++i) {
        EXPECT_EQ(set.first_equal(i), want[i]) << i;
        if (set.first_equal(i) != i) {
          EXPECT_EQ(counts[i], 0U) << "a repeat reported, " << i;
        }
      }
      EXPECT_EQ(counts[0], f == fold::none ? 1U : 2U);
      EXPECT_EQ(set.first_equal(set.size()), npos);
    }
  }
  // Empty patterns repeat one another; a longer word is no repeat.
  const trouve::patterns all(list);
  EXPECT_EQ(all.first_equal(5), 4U);
  EXPECT_EQ(all.first_equal(6), 6U);
  EXPECT_EQ(trouve::patterns().first_equal(0), npos);
}

}  // namespace

// The path that each kind of set takes through the public entries (find,
// contains, count, all and the block finder), as the trace of the public
// entries records it: the method chosen when the set was made, and for the
// buckets a vector way wherever the processor has one, whatever the
// patterns' first bytes, with no byte read by the automaton but at the
// very ends of a text. (A set of words that all begin with one letter was
// given the way of its one first byte, the plain way, which has no steps:
// the automaton read every byte.) A build without vector scans has no steps
// at all: there the method alone is checked.
TEST(Patterns, EachKindOfSetTakesItsPathThroughThePublicEntries) {
  const std::vector<std::string> capitals = hundred("Q");
  const std::vector<std::string> lower = hundred("ea");
  const std::vector<std::string> common_words = crowding_words();
  const std::vector<std::string> rare_words = rare_bytes_words();
  struct kind_of_set {
    const char* label;
    std::vector<std::string> words;
    fold folding;
    match_kind rule;
    pattern_method method;
  };
  const kind_of_set shapes[] = {
      {"distinct first bytes",
       {"baleine", "dauphin", "girafe", "hibou", "koala", "lynx", "morse", "yack"},
       fold::none,
       match_kind::leftmost_first,
       pattern_method::BUCKETS},
      {"two words of one first byte",
       {"chaton", "chiot"},
       fold::none,
       match_kind::leftmost_first,
       pattern_method::PAIR},
      {"two words, folded",
       {"Baleine", "dauphin"},
       fold::latin1,
       match_kind::leftmost_longest,
       pattern_method::PAIR},
      {"eight words of one first byte",
       {"cachalot", "camembert", "capuchon", "carambole", "cerceau", "citadelle", "coquelicot",
        "cylindre"},
       fold::none,
       match_kind::leftmost_first,
       pattern_method::BUCKETS},
      {"one prefix of five bytes",
       {"interdit", "interne", "interprete", "intervalle", "interview", "intercalaire", "interlude",
        "intersection"},
       fold::none,
       match_kind::leftmost_first,
       pattern_method::BUCKETS},
      {"one first byte, folded",
       {"CHATON", "chiot", "Cygne"},
       fold::ascii,
       match_kind::leftmost_first,
       pattern_method::BUCKETS},
      {"one first byte, leftmost-longest",
       {"cachalot", "cacha", "cygne"},
       fold::none,
       match_kind::leftmost_longest,
       pattern_method::BUCKETS},
      {"one pattern",
       {"cachalot"},
       fold::none,
       match_kind::leftmost_first,
       pattern_method::SUBSTRING},
      // (Their halves' tables pass 5 % of prose, their whole tables 2 %.)
      {"64 words of the commonest letters", common_words, fold::none, match_kind::leftmost_first,
       whole_tables_here() ? pattern_method::BUCKETS : pattern_method::AUTOMATON},
      {"64 words of rare bytes", rare_words, fold::none, match_kind::leftmost_first,
       pattern_method::BUCKETS},
      {"100 of rare first bytes", capitals, fold::none, match_kind::leftmost_first,
       pattern_method::SKIP},
      {"100 of common first bytes", lower, fold::none, match_kind::leftmost_first,
       pattern_method::AUTOMATON},
  };
  const std::string long_prose = trouve::testing::prose(std::size_t{128} << 10);
  const std::string short_prose = long_prose.substr(0, 1 << 10);
  for (const kind_of_set& kind : shapes) {
    const std::vector<std::string_view> views(kind.words.begin(), kind.words.end());
    const trouve::patterns set(kind.words, kind.folding, kind.rule);
    const trouve::internal::automaton a(views.data(), views.size(), kind.folding, kind.rule);
    ASSERT_EQ(a.method, kind.method) << kind.label;
    for (const std::string& text : {long_prose, short_prose}) {
      const trouve::internal::way w = trouve::internal::way_for(a, text.size());
      const std::string where = std::string(kind.label) + ", " + std::to_string(text.size()) +
                                " bytes, way " + trouve::internal::name(w);
      // A pair's short texts are the buckets' pass's (the pair's steps).
      const pattern_method taken =
          kind.method == pattern_method::PAIR && text.size() < several::finders_from
              ? pattern_method::BUCKETS
              : kind.method;
      if (taken == pattern_method::BUCKETS) {
        EXPECT_EQ(w, trouve::internal::fastest()) << where;
      }
      // The plain way has no steps (a build without vector scans): its
      // buckets hand the text to the automaton at once.
      const bool stepless = taken == pattern_method::BUCKETS && w == way::PLAIN;
      const unsigned method_bit = 1U << static_cast<unsigned>(taken);
      const unsigned way_bit = 1U << static_cast<unsigned>(w);
      const auto through = [&](const char* entry, const auto& call) {
        trouve::internal::pattern_trace trace;
        {
          const trouve::internal::watching watch(trace);
          call();
        }
        EXPECT_EQ(trace.ways & ~way_bit, 0U) << where << ", " << entry;
        if (stepless) {
          EXPECT_EQ(trace.methods & method_bit, method_bit) << where << ", " << entry;
          return;
        }
        EXPECT_EQ(trace.methods, method_bit) << where << ", " << entry;
        if (taken == pattern_method::BUCKETS || taken == pattern_method::PAIR) {
          EXPECT_EQ(trace.read, 0U) << where << ", " << entry;
        }
      };
      through("find", [&] { EXPECT_FALSE(set.find(text)) << where; });
      through("contains", [&] { EXPECT_FALSE(set.contains(text)) << where; });
      through("count", [&] { EXPECT_EQ(set.count(text), 0U) << where; });
      through("all", [&] { EXPECT_EQ(std::ranges::distance(set.all(text)), 0) << where; });
      if (text.size() == long_prose.size()) {
        trouve::internal::pattern_trace trace;
        {
          const trouve::internal::watching watch(trace);
          trouve::block_pattern_finder blocks(set);
          std::size_t found = 0;
          const auto on_match = [&](pattern_match) { ++found; };
          for (std::size_t at = 0; at < text.size(); at += 4096) {
            blocks.feed(std::string_view(text).substr(at, 4096), on_match);
          }
          blocks.finish(on_match);
          EXPECT_EQ(found, 0U) << where;
        }
        // (The few bytes of a block's joint with the next, or the text's
        // last few, fewer than a step's copy takes, are the automaton's. A
        // pair's blocks are searched as texts of a few KiB: by its finders
        // or by the pair's steps.)
        const unsigned either = (1U << static_cast<unsigned>(pattern_method::PAIR)) |
                                (1U << static_cast<unsigned>(pattern_method::BUCKETS));
        if (kind.method == pattern_method::PAIR) {
          EXPECT_NE(trace.methods & either, 0U) << where << ", blocks";
          EXPECT_LT(trace.read, text.size() / 64) << where << ", blocks";
        } else {
          EXPECT_EQ(trace.methods & method_bit, method_bit) << where << ", blocks";
        }
        if (kind.method == pattern_method::BUCKETS && !stepless) {
          EXPECT_EQ(trace.ways & (1U << static_cast<unsigned>(trouve::internal::fastest())),
                    trace.ways)
              << where << ", blocks";
          EXPECT_LT(trace.read, text.size() / 64) << where << ", blocks";
        }
      }
    }
  }
}

// Up to 64 patterns take the buckets unless their tables are expected to
// pass so many positions of ordinary text that the automaton reads it as
// fast (a short text faster: the buckets spend their allowance of
// candidates first). The expectation, by the bytes' ranks, against what
// the tables pass in the tests' prose: ordered alike, within a factor of
// three, and the choice made by it. (Made to take the buckets for any 64 patterns, it fails here
// and in the path test above.)
TEST(Patterns, SetsWhoseTablesPassMuchOfATextAreTheAutomatons) {
  const std::string prose = trouve::testing::prose(std::size_t{64} << 10);
  const auto* bytes = reinterpret_cast<const unsigned char*>(prose.data());
  const std::vector<std::string> rare = rare_bytes_words();
  std::vector<std::string> sixteen = crowding_words();
  sixteen.resize(16);
  double last = -1;
  // (The 64 words of the commonest letters: their halves pass 5 % of
  // prose, their whole tables 2 %, where a way has those.)
  for (const auto& [list, method] :
       {std::pair{rare, pattern_method::BUCKETS}, std::pair{sixteen, pattern_method::BUCKETS},
        std::pair{crowding_words(),
                  whole_tables_here() ? pattern_method::BUCKETS : pattern_method::AUTOMATON}}) {
    const std::vector<std::string_view> views(list.begin(), list.end());
    const trouve::internal::automaton a(views.data(), views.size(), fold::none,
                                        match_kind::leftmost_first);
    std::size_t passed = 0;
    std::size_t passed_whole = 0;
    // (The rates are the caches': by the offsets looked up there.)
    const std::size_t width = a.buckets.cached_width;
    for (std::size_t at = 0; at + width <= prose.size(); ++at) {
      passed += a.buckets.bits(bytes + at, width) != 0 ? 1U : 0U;
      passed_whole += a.buckets.exact_bits(bytes + at, width) != 0 ? 1U : 0U;
    }
    const double measured = static_cast<double>(passed) / static_cast<double>(prose.size());
    const double whole = static_cast<double>(passed_whole) / static_cast<double>(prose.size());
    EXPECT_GT(a.candidate_rate, last) << list.size() << " patterns, " << list[0];
    // (Within a factor of three: the offsets of prose are not independent;
    // words of its commonest letters pass half as often as expected.)
    EXPECT_GE(a.candidate_rate, measured / 3) << list[0];
    EXPECT_LE(a.candidate_rate, 3 * measured + 0.001) << list[0];
    EXPECT_GE(a.exact_candidate_rate, whole / 3) << list[0];
    EXPECT_LE(a.exact_candidate_rate, 3 * whole + 0.001) << list[0];
    EXPECT_EQ(a.method, method) << list.size() << " patterns, " << list[0] << ", expected "
                                << a.candidate_rate << " and " << a.exact_candidate_rate
                                << ", measured " << measured << " and " << whole;
    last = a.candidate_rate;
  }
}

// From memory, the buckets keep the fastest way and the pair's filters
// take the way that reads memory fastest for a filter (set_choice.cpp says
// what each rests on); in the caches both the fastest.
TEST(Patterns, TheWaysOfTheBucketsAndThePairFromMemory) {
  const std::vector<std::string_view> eight = {"baleine", "dauphin", "girafe", "hibou",
                                               "koala",   "lynx",    "morse",  "yack"};
  const std::vector<std::string_view> two = {"baleine", "dauphin"};
  const trouve::internal::automaton buckets(eight.data(), eight.size(), fold::none,
                                            match_kind::leftmost_first);
  const trouve::internal::automaton pair(two.data(), two.size(), fold::none,
                                         match_kind::leftmost_first);
  ASSERT_EQ(buckets.method, pattern_method::BUCKETS);
  ASSERT_TRUE(pair.paired);
  const std::size_t memory = std::size_t{64} << 20;
  EXPECT_EQ(trouve::internal::way_for(buckets, memory), trouve::internal::fastest());
  EXPECT_EQ(trouve::internal::way_for(pair, memory), trouve::internal::fastest_from_memory());
  EXPECT_EQ(trouve::internal::way_for(buckets, 1 << 17), trouve::internal::fastest());
  EXPECT_EQ(trouve::internal::way_for(pair, 1 << 17), trouve::internal::fastest());

  // And through the public entries, on a text read from memory: the pair's
  // steps in one pass (the buckets' pass), by the way for memory, nothing
  // given to its finders or read by the automaton but the last bytes. (Made
  // to search by the finders there too, it fails.)
  const std::string text = trouve::testing::prose(trouve::detail::from_memory);
  ASSERT_TRUE(trouve::internal::read_from_memory(text.size()));
  const trouve::patterns set(two);
  trouve::internal::pattern_trace trace;
  {
    const trouve::internal::watching watch(trace);
    EXPECT_EQ(set.count(text), 0U);
  }
  const unsigned buckets_bit = 1U << static_cast<unsigned>(pattern_method::BUCKETS);
  EXPECT_EQ(trace.ways, 1U << static_cast<unsigned>(trouve::internal::fastest_from_memory()));
  EXPECT_EQ(trace.searched, 0U);
  if (trouve::internal::fastest_from_memory() != way::PLAIN) {
    EXPECT_EQ(trace.methods, buckets_bit);
    EXPECT_LT(trace.read, 128U);
  } else {
    // (The plain way has no steps: its buckets' pass hands the text to the
    // automaton at once.)
    EXPECT_EQ(trace.methods & buckets_bit, buckets_bit);
  }
}

// Eight patterns or fewer by their first bytes look up up to five offsets of
// a text read from memory where they look up their shortest's bytes in the
// caches: the matches are the oracle's through the public entries and the
// buckets of every way, with the matches planted across the lines and at
// the text's end, patterns of one byte among longer ones, both rules and
// a folding.
TEST(Patterns, EightPatternsByFiveOffsetsFromMemory) {
  const std::vector<std::string> list = {"X",      "Leur",  "Pour",  "Quand",
                                         "Jamais", "Kilos", "Wagon", std::string("Z\xE8") + "bres"};
  std::string whole = trouve::testing::prose(trouve::internal::from_memory + 3000);
  const std::size_t skew = reinterpret_cast<std::uintptr_t>(whole.data()) % 64;
  std::mt19937 random(5);
  for (std::size_t i = 0; i < 400; ++i) {
    const std::string& word = list[random() % list.size()];
    // (Across the end of one of the text's lines, by up to 7 bytes.)
    const std::size_t at = (random() % (whole.size() / 64 - 2)) * 64 + 128 - skew - random() % 8;
    whole.replace(at, word.size(), word);
  }
  // (Two ends, each a match of four bytes or more after one of a byte: the
  // last step's bytes by loads, and their lines.)
  constexpr std::array cuts = {std::size_t{0}, std::size_t{29}};
  for (const std::size_t cut : cuts) whole.replace(whole.size() - cut - 6, 6, "XWagon");
  for (const std::size_t cut : cuts) {
    const std::string_view text = std::string_view(whole).substr(0, whole.size() - cut);
    ASSERT_TRUE(trouve::internal::read_from_memory(text.size()));
    for (const fold f : {fold::none, fold::ascii}) {
      for (const match_kind k : kinds) {
        const oracle o(list, f, k);
        const std::vector<pattern_match> expected = o.all(trouve::testing::lowered(text, f));
        ASSERT_GT(expected.size(), 400U);
        const trouve::patterns set(list, f, k);
        const auto got = set.all(text);
        EXPECT_EQ(std::vector<pattern_match>(got.begin(), got.end()), expected);
        std::vector<std::string_view> views(list.begin(), list.end());
        const trouve::internal::automaton a(views.data(), views.size(), f, k);
        ASSERT_EQ(a.buckets.width, 5U);
        ASSERT_EQ(a.buckets.cached_width, 1U);
        for (const way w : trouve::testing::usable_ways()) {
          EXPECT_EQ(matches_by(a, text, pattern_method::BUCKETS, w, nullptr, true), expected)
              << trouve::internal::name(w);
        }
      }
    }
  }
}

// Up to eight patterns are told apart by their first bytes, unless two
// begin alike: then by their rarest windows, as larger sets are, so that a
// text full of their common prefix has no candidate in their tables (by
// their first bytes every "int" of it was one of each bucket, turned down
// by the scan's comparisons one by one: 1.4 GB/s on such a text, 7.7 so).
TEST(Patterns, WordsOfOnePrefixAreToldApartByTheirOtherBytes) {
  const std::vector<std::string_view> list = {"interdit", "interne", "intervalle", "interlude"};
  const trouve::internal::automaton a(list.data(), list.size(), fold::none,
                                      match_kind::leftmost_first);
  ASSERT_EQ(a.method, pattern_method::BUCKETS);
  std::string text;
  while (text.size() < (std::size_t{16} << 10)) text += "un point, des points int\xE9rieurs. ";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t candidates = 0;
  for (std::size_t at = 0; at + a.buckets.width <= text.size(); ++at) {
    candidates += a.buckets.bits(bytes + at) != 0 ? 1U : 0U;
  }
  EXPECT_EQ(candidates, 0U);
  // And through the public entries, nothing but the buckets' steps.
  const trouve::patterns set(list);
  trouve::internal::pattern_trace trace;
  {
    const trouve::internal::watching watch(trace);
    EXPECT_EQ(set.count(text), 0U);
  }
  if (trouve::internal::fastest() == way::PLAIN) GTEST_SKIP() << "the plain way has no steps";
  // (The last few bytes, fewer than a step's copy takes, are the
  // automaton's.)
  EXPECT_LT(trace.read, 8U);
  EXPECT_EQ(trace.checked, 0U);
}

// The automaton reads a long text in streams side by side, a short one
// alone: the streams' starts are the only bytes read twice (without them
// its reading is one chain of loads, several times slower).
TEST(Patterns, TheAutomatonReadsALongTextInStreams) {
  const std::vector<std::string> words = hundred("ea");
  const trouve::patterns set(words);
  for (const std::size_t size : {std::size_t{100}, std::size_t{1} << 10, std::size_t{64} << 10}) {
    const std::string text = trouve::testing::prose(size);
    trouve::internal::pattern_trace trace;
    {
      const trouve::internal::watching watch(trace);
      EXPECT_EQ(set.count(text), 0U);
    }
    EXPECT_EQ(trace.methods, 1U << static_cast<unsigned>(pattern_method::AUTOMATON)) << size;
    if (size <= 100) {
      EXPECT_EQ(trace.reread, 0U) << size;
    } else {
      EXPECT_GT(trace.reread, 0U) << size;
    }
  }
}

// Where matches crowd, a pass of every match tells them from the states
// with an output that the automaton's plain reading meets, a window of
// streams at a time: on texts of a few letters, patterns that are prefixes
// and suffixes of one another, a long one whose end the search must wait
// for, both rules, folded, in batches that stop inside a window; and a
// text whose crowded parts stand between runs of no match, which the pass
// leaves for the search of each match in turn and comes back from.
TEST(Patterns, CrowdedMatchesAreToldFromTheAutomatonsOutputs) {
  namespace several = trouve::internal::several;
  std::mt19937 random(20270102);
  const std::string letters = "abcAB";
  const auto word = [&](std::size_t least, std::size_t most) {
    std::string w(std::uniform_int_distribution<std::size_t>(least, most)(random), 'a');
    for (char& c : w) c = letters[random() % (least > 20 ? 3 : letters.size())];
    return w;
  };
  for (int round = 0; round < 12; ++round) {
    std::vector<std::string> list(std::uniform_int_distribution<std::size_t>(2, 40)(random));
    for (std::string& p : list) p = word(1, 6);
    if (round % 3 == 0) list.push_back(word(60, several::dense_span / 4));
    std::string text;
    while (text.size() < 3 * several::dense_streams * several::dense_span) {
      text += round % 2 == 0 ? word(200, 2000) : list[random() % list.size()];
      if (round % 4 == 1 && random() % 300 == 0) text.append(3000, 'x');
    }
    for (const match_kind k : kinds) {
      for (const fold f : {fold::none, fold::ascii}) agrees(list, text, f, k, 211);
    }
    // (The windows were taken.)
    std::vector<std::string_view> views(list.begin(), list.end());
    const trouve::internal::automaton a(views.data(), views.size(), fold::ascii,
                                        match_kind::leftmost_first);
    trouve::internal::pattern_trace trace;
    EXPECT_FALSE(matches_in_batches(a, text, pattern_method::AUTOMATON, trouve::internal::fastest(),
                                    npos, &trace)
                     .empty());
    EXPECT_GE(trace.dense, round % 4 == 1 ? 1 : text.size() / 2)
        << describe(list, text, fold::ascii, match_kind::leftmost_first);
    // And the block states, whose searches of what they hold take them.
    const trouve::patterns set(list, fold::ascii);
    const auto all = set.all(text);
    const std::vector<pattern_match> expected(all.begin(), all.end());
    for (const std::size_t block : {std::size_t{700}, std::size_t{5000}}) {
      std::vector<pattern_match> found;
      trouve::block_pattern_finder blocks(set);
      const auto on_match = [&](pattern_match m) { found.push_back(m); };
      for (std::size_t at = 0; at < text.size(); at += block) {
        blocks.feed(std::string_view(text).substr(at, block), on_match);
      }
      blocks.finish(on_match);
      EXPECT_EQ(found, expected) << "blocks of " << block;
    }
  }
}

// Through the public entries: a hundred words of prose that occur every
// dozen bytes are counted by the windows of outputs, and absent ones are
// not (their search for each match in turn reads in streams that keep no
// outputs); all()'s iterator, in batches, by the same windows.
TEST(Patterns, PresentWordsOfProseAreToldFromTheOutputs) {
  const std::string text = trouve::testing::prose(std::size_t{64} << 10);
  std::vector<std::string> words;
  for (std::size_t at = 0; words.size() < 100;) {
    const std::size_t end = text.find_first_of(" \n,.;:'", at);
    const std::string word = text.substr(at, end - at);
    if (word.size() >= 3 &&
        std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; }) &&
        std::ranges::find(words, word) == words.end()) {
      words.push_back(word);
    }
    at = end + 1;
  }
  const trouve::patterns present(words);
  const trouve::patterns absent(hundred("ea"));
  trouve::internal::pattern_trace counted;
  trouve::internal::pattern_trace none;
  std::size_t found = 0;
  {
    const trouve::internal::watching watch(counted);
    found = present.count(text);
  }
  {
    const trouve::internal::watching watch(none);
    EXPECT_EQ(absent.count(text), 0U);
  }
  EXPECT_GT(found, text.size() / 32);
  EXPECT_GT(counted.dense, text.size() * 3 / 4);
  EXPECT_EQ(none.dense, 0U);
  EXPECT_EQ(counted.methods, 1U << static_cast<unsigned>(pattern_method::AUTOMATON));
  // all()'s iterator takes them in batches by the same windows, each batch
  // after a crowded one by the windows from its start, and its windows
  // after the first sized to what the batch still takes: little of the
  // text read twice.
  trouve::internal::pattern_trace iterated;
  std::vector<pattern_match> matches;
  {
    const trouve::internal::watching watch(iterated);
    for (const pattern_match m : present.all(text)) matches.push_back(m);
  }
  std::vector<pattern_match> expected;
  for (std::size_t from = 0;;) {
    const pattern_match m = present.find(text, from);
    if (!m) break;
    expected.push_back(m);
    from = m.offset + m.size;
  }
  EXPECT_EQ(matches, expected);
  // (The windows overlap by the longest pattern: more than the text in
  // all. Without the crowded batches' windows at once, 1.06 times the
  // text; with windows of twice the size each, the bytes read 1.47 times
  // it, against 1.26.)
  EXPECT_GT(iterated.dense, text.size() * 11 / 10);
  EXPECT_LT(iterated.read, text.size() * 4 / 3);
}

// Through the public entries, a text read from memory is searched with the
// offsets past the cached ones where the way's steps take them (AVX-512's):
// a text full of the eight patterns' first four bytes, never their
// fifth, has a few candidates that way. (Given the size of a window of it in place of the
// text's, the entries would look up the cached offsets: a candidate at
// every capital.) Elsewhere the text's candidates are its capitals.
TEST(Patterns, ThePublicEntriesTakeTheOffsetsPastTheCachedOnesFromMemory) {
  const std::vector<std::string> list = {"X",      "Leurs", "Pourvu", "Quand",
                                         "Jamais", "Kilos", "Wagon",  "Zebres"};
  std::string text;
  while (text.size() < trouve::internal::from_memory + 4096) {
    text += "Leur Pour Quan Jama Kilo Wago Zebr ";
  }
  const trouve::patterns set(list);
  trouve::internal::pattern_trace trace;
  {
    const trouve::internal::watching watch(trace);
    EXPECT_EQ(set.count(text), 0U);
  }
  const way fastest = trouve::internal::fastest();
  EXPECT_NE(trace.methods & (1U << static_cast<unsigned>(pattern_method::BUCKETS)), 0U);
  if (fastest == way::AVX512 || fastest == way::AVX512VBMI) {
    // (A few candidates of the last steps, each its charge and a word.)
    EXPECT_LT(trace.checked, 8 * (candidate_cost_from_memory + 8));
    EXPECT_LT(trace.read, 1024U);
  } else {
    EXPECT_GT(trace.checked + trace.read, text.size() / 64) << trouve::internal::name(fastest);
  }
}
