#include "trouve/internal/strategy/search.hpp"

#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/algorithms/short_text.hpp"
#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/testing/ways.hpp"

namespace {

using trouve::internal::npos;
using trouve::internal::way;
using trouve::testing::fenced_text;
using trouve::testing::plain_scan;

using SearchByWay = trouve::testing::each_way;

using trouve::internal::name;

// The way `w`, both directions, on an exact-size copy of `bytes`, against
// the oracle; `label()` names the input in a failure.
template <class Label>
void way_agrees(way w, const std::string& bytes, const std::string& pattern, const Label& label) {
  const fenced_text text(bytes);
  const std::size_t expected = plain_scan(text.view(), pattern);
  const std::size_t last = text.view().rfind(pattern);
  ASSERT_EQ(trouve::internal::find(text.view(), pattern, w), expected)
      << name(w) << ": " << label();
  ASSERT_EQ(trouve::internal::rfind(text.view(), pattern, w), last)
      << name(w) << ": " << label() << ", backwards";
}

TEST(Search, EveryMethodIsAvailableOrSaysSo) {
  EXPECT_TRUE(trouve::internal::available(way::PLAIN));
  EXPECT_TRUE(trouve::internal::available(trouve::internal::way_for(
      trouve::internal::direction::FORWARD, 1 << 20, trouve::internal::ends("ab"))));
#if TROUVE_INTERNAL_X86
  EXPECT_TRUE(trouve::internal::available(way::SSE2)) << "SSE2 is the x86-64 baseline";
#endif
#if TROUVE_INTERNAL_NEON
  EXPECT_TRUE(trouve::internal::available(way::NEON)) << "NEON is the 64-bit ARM baseline";
#endif
}

// The paths that exist for speed alone, each taken where it is meant to be
// (each answer is the same without it: only this tells that it is gone).
// Every vector way has the tables of byte classes and of the buckets of
// several patterns, SSE2 too where the processor has SSSE3's shuffle (SSE2
// without them scanned a set of 15 bytes 11 times slower, 8 patterns 2.3);
// and every occurrence of a short text is found by one vector step (a
// search an occurrence, 1.5 times slower on texts of 64 bytes).
TEST(Search, ThePathsForSpeedAreTaken) {
  for (const way w : trouve::testing::usable_ways()) {
    if (w == way::PLAIN) continue;
#if TROUVE_INTERNAL_X86
    if (w == way::SSE2 && __builtin_cpu_supports("ssse3") == 0) continue;
#endif
    const trouve::internal::implementation& i = trouve::internal::implementation_of(w);
    EXPECT_NE(i.tables_scan, nullptr) << name(w);
    EXPECT_NE(i.map_scan, nullptr) << name(w);
    EXPECT_NE(i.class_count, nullptr) << name(w);
    EXPECT_NE(i.bucket_scan, nullptr) << name(w);
    EXPECT_NE(i.confirming_bucket_scan, nullptr) << name(w);
    EXPECT_NE(i.pair_scan, nullptr) << name(w);
  }
  const std::string text = trouve::testing::prose(64);
  const trouve::internal::plan p =
      trouve::internal::plan_for(trouve::internal::direction::FORWARD, text, "les");
  trouve::internal::trace record;
  std::size_t found = 0;
  auto counted = [&](std::size_t) { return ++found, true; };
  trouve::internal::find_each(p, text, counted, &record);
  std::size_t expected = 0;
  for (std::size_t at = text.find("les"); at != npos; at = text.find("les", at + 3)) ++expected;
  EXPECT_EQ(found, expected);
  EXPECT_EQ(record.one_steps, p.by == way::PLAIN ? 0U : 1U) << name(p.by);
  if (trouve::internal::fastest() != way::PLAIN) {
    EXPECT_NE(p.by, way::PLAIN);
  }
  // A rare first byte in a small text: memchr on it (the plain way), as
  // std::string_view::find does; a common one, the vectors.
  using trouve::internal::direction;
  EXPECT_EQ(trouve::internal::way_for(direction::FORWARD, 1000, trouve::internal::choose("Zurich")),
            way::PLAIN);
  EXPECT_EQ(trouve::internal::way_for(direction::FORWARD, 1000, trouve::internal::choose("les")),
            trouve::internal::fastest());
  // The header's inline look: a tiny text, or a rare byte found or absent,
  // without a call into the library; a common byte, the library's search.
  const auto inline_look = [](std::string_view in, std::string_view pattern) {
    int calls = 0;
    const std::size_t at = trouve::detail::find_inline(in, pattern, 0, 0, [&](std::size_t) {
      ++calls;
      return npos;
    });
    return std::make_pair(at, calls);
  };
  const std::string prose = trouve::testing::prose(1000);
  EXPECT_EQ(inline_look(prose, "Zurich"), std::make_pair(npos, 0));
  EXPECT_EQ(inline_look(prose + "Zurich", "Zurich"), std::make_pair(prose.size(), 0));
  EXPECT_EQ(inline_look("xxZurich", "Zurich"), std::make_pair(std::size_t{2}, 0));
  EXPECT_EQ(inline_look(prose, "les").second, 1);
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
TEST_P(SearchByWay, FindsTheFirstOccurrenceInTextsOfEverySize) {
  std::mt19937 random(11);
  for (const std::size_t m : {2U, 3U, 7U, 16U, 33U, 64U, 100U}) {
    const std::string pattern = over_pattern_bytes(m, random);
    for (std::size_t n = m; n <= m + 200; ++n) {
      for (const bool dense : {true, false}) {
        std::string bytes = dense ? over_pattern_bytes(n, random) : std::string(n, 'b');
        for (const bool at_end : {false, true}) {
          if (at_end) bytes.replace(n - m, m, pattern);
          const fenced_text text(bytes);
          const std::size_t expected = plain_scan(text.view(), pattern);
          for (const way w : {this_way()}) {
            trouve::internal::trace record;
            ASSERT_EQ(trouve::internal::find(text.view(), pattern, w, &record), expected)
                << name(w) << ": pattern of " << m << " in " << n << (dense ? " dense" : " sparse")
                << (at_end ? ", at the end" : "");
            ASSERT_EQ(record.revisits, 0U) << name(w) << ": a candidate compared twice";
            ASSERT_EQ(trouve::internal::rfind(text.view(), pattern, w, &record),
                      text.view().rfind(pattern))
                << name(w) << ": backwards, pattern of " << m << " in " << n
                << (dense ? " dense" : " sparse") << (at_end ? ", at the end" : "");
            ASSERT_EQ(record.revisits, 0U) << name(w) << ": backwards, a candidate compared twice";
          }
        }
      }
    }
  }
}

// The pattern written at every position in turn: on both sides of every 16-,
// 32- and 64-byte edge.
TEST_P(SearchByWay, FindsTheFirstOccurrenceAtEveryPlace) {
  std::mt19937 random(7);
  for (const std::size_t m : {2U, 3U, 7U, 16U, 33U, 64U, 100U}) {
    const std::string pattern = over_pattern_bytes(m, random);
    for (const std::size_t n :
         {m + 70, m + 127, std::size_t{260}}) {  // 128 positions: two whole steps
      const std::string background = over_pattern_bytes(n, random);
      for (std::size_t at = 0; at + m <= n; ++at) {
        std::string bytes = background;
        bytes.replace(at, m, pattern);
        const fenced_text text(bytes);
        const std::size_t expected = plain_scan(text.view(), pattern);
        for (const way w : {this_way()}) {
          ASSERT_EQ(trouve::internal::find(text.view(), pattern, w), expected)
              << name(w) << ": pattern of " << m << " written at " << at << " in " << n;
          ASSERT_EQ(trouve::internal::rfind(text.view(), pattern, w), text.view().rfind(pattern))
              << name(w) << ": backwards, pattern of " << m << " written at " << at << " in " << n;
        }
      }
    }
  }
}

// A pattern with a rare first byte, where a scan may test that byte alone
// (AVX-512 does, four steps a round): decoys of that byte without the rest
// stand every 37 or every 301 bytes (so that some rounds hold the pattern
// alone), and the pattern is written at every place of texts long enough for
// many rounds, with the filter chosen from the ends (under 4 KiB) and by rank
// (above).
TEST_P(SearchByWay, FindsAPatternWithARareFirstByteAmongDecoys) {
  const std::string pattern = "Zurich";
  for (const auto& [n, every] :
       {std::pair<std::size_t, std::size_t>{1500, 37}, {1500, 301}, {5000, 37}, {5000, 301}}) {
    std::string background(n, 'a');
    for (std::size_t at = 3; at < n; at += every) background[at] = 'Z';
    for (std::size_t at = 0; at + pattern.size() <= n; at += n < 4096 ? 1 : 7) {
      std::string bytes = background;
      bytes.replace(at, pattern.size(), pattern);
      const std::string where =
          " in " + std::to_string(n) + ", decoys every " + std::to_string(every);
      way_agrees(this_way(), bytes, pattern,
                 [&] { return "written at " + std::to_string(at) + where; });
    }
  }
}

// A text where the filter's two rarest bytes stand together every few bytes
// and the third never does: a scan may turn from testing two bytes to
// testing all three part way, and the pattern, written at every place of the
// first steps, must be found wherever that happens, and be the one
// candidate.
TEST_P(SearchByWay, FindsThePatternWhereTheRarestPairIsCommon) {
  const std::string pattern = "jxz";  // z, then j, are the rarest
  std::string background;
  while (background.size() < 5000) background += "jaz ";
  for (std::size_t at = 0; at < 1200; ++at) {
    std::string bytes = background;
    bytes.replace(at, pattern.size(), pattern);
    const fenced_text text(bytes);
    for (const way w : {this_way()}) {
      trouve::internal::trace record;
      ASSERT_EQ(trouve::internal::find(text.view(), pattern, w, &record), at)
          << name(w) << ": written at " << at;
      // Only the match has all three bytes: no other position is taken for
      // one (the plain way may give up on its stops first, with none).
      ASSERT_LE(record.candidates, 1U) << name(w) << ": written at " << at;
    }
  }
}

TEST_P(SearchByWay, ShortTextsAndPatterns) {
  const fenced_text voiture("voiture");
  for (const way w : {this_way()}) {
    EXPECT_EQ(trouve::internal::find(voiture.view(), "tu", w), 3U) << name(w);
    EXPECT_EQ(trouve::internal::find(voiture.view(), "e", w), 6U) << name(w);
    EXPECT_EQ(trouve::internal::find(voiture.view(), "voiture", w), 0U) << name(w);
    EXPECT_EQ(trouve::internal::find(voiture.view(), "voitures", w), npos) << name(w);
    EXPECT_EQ(trouve::internal::find("", "a", w), npos) << name(w);
  }
}

// "aaa...a" in runs of "a" cut by an "x": nearly every position passes the
// filter and its comparison runs deep before it fails. The filter must give
// up within its allowance and let the linear search finish.
TEST_P(SearchByWay, GivesUpOnAFilterThatDoesNotPay) {
  constexpr std::size_t m = 4096;
  std::string bytes;
  while (bytes.size() < (std::size_t{1} << 20)) bytes += std::string(m - 1, 'a') + 'x';
  const std::string pattern(m, 'a');
  const std::string with_match = bytes + pattern;
  const fenced_text absent(bytes);
  const fenced_text present(with_match);
  for (const way w : {this_way()}) {
    trouve::internal::trace record;
    EXPECT_EQ(trouve::internal::find(absent.view(), pattern, w, &record), npos) << name(w);
    ASSERT_NE(record.fell_back_at, npos) << name(w);
    // The allowance: 4 per position passed, the slack, and the one candidate
    // that went over it (see search.cpp).
    EXPECT_LE(record.charged, trouve::internal::charged_at_most(record.fell_back_at, m)) << name(w);
    EXPECT_EQ(trouve::internal::find(present.view(), pattern, w), bytes.size()) << name(w);
  }
}

// Work counted, not timed: on a fixed MiB of prose, absent word patterns
// never make the filter give up, and every way's candidates stay within
// 1536 per MiB (measured at most 1021). A filter that ignored the ranking,
// taking the first bytes, has up to 4727.
TEST_P(SearchByWay, ProseKeepsCandidatesFew) {
  const fenced_text text(trouve::testing::prose(std::size_t{1} << 20));
  for (const std::string_view pattern :
       {"jardins", "voisine", "maisons", "quelques", "la vie est", "gouvernements", "qu'elle",
        "nous sommes", "toujours triste", "premier"}) {
    for (const way w : {this_way()}) {
      trouve::internal::trace record;
      EXPECT_EQ(trouve::internal::find(text.view(), pattern, w, &record), npos) << name(w);
      EXPECT_EQ(record.fell_back_at, npos) << name(w) << ": " << pattern;
      EXPECT_LE(record.candidates, 1536U) << name(w) << ": " << pattern;
      EXPECT_EQ(record.revisits, 0U) << name(w) << ": " << pattern;
    }
  }
}

// Which bytes the filter takes: the rarest, the second apart from the
// first unless the neighbour is far rarer than any byte apart (a pattern's
// neighbouring bytes are one of its language's pairs, as common together as
// either alone: "chollene" by h and c ran half as fast over German as by h
// and l), and where the rarest is a byte the ranks do not name (another
// alphabet's, in UTF-8), the rarest as they stand, a character's lead and
// the byte after it.
TEST(Search, TheFilterTakesANeighbourWhereNothingApartIsAsRare) {
  const trouve::internal::loose_table& loose = trouve::internal::loose_of(trouve::fold::ascii);
  const struct {
    std::string_view pattern;
    std::array<std::size_t, 3> offsets;
  } cases[] = {
      {"chollene", {1, 3, 0}},                  // h, then l apart, c third
      {"eeeezqeeee", {4, 5, 0}},                // z and q, whatever stands apart
      {"la ", {0, 1, 2}},                       // l and a: never the space apart
      {"zq", {0, 1, 0}},                        // two bytes, one pair
      {"\xD0\x9C\xD0\x90\xD0\xA8", {0, 1, 2}},  // М А Ш in UTF-8, unranked
      {"a\xD0\x9C", {1, 2, 0}},                 // unranked, next to each other
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trouve::internal::choose(c.pattern).offset, c.offsets)
        << testing::PrintToString(c.pattern);
    EXPECT_EQ(trouve::internal::choose(c.pattern, loose).offset, c.offsets)
        << testing::PrintToString(c.pattern) << ", folded";
  }
}

// A folded search of a text of a step's bytes but fewer positions compares
// the pattern only where both its filter's bytes stand: in a text of the
// first byte alone (in the other case), none; then one where both do.
TEST(Search, FoldedShortTextsCompareWhereBothFilterBytesStand) {
  const trouve::internal::loose_table& loose = trouve::internal::loose_of(trouve::fold::ascii);
  const std::string pattern = "quiz";
  const trouve::internal::filter f = trouve::internal::choose(pattern, loose);
  ASSERT_NE(pattern[f.offset[0]], pattern[f.offset[1]]);
  for (const std::size_t n : {std::size_t{64}, std::size_t{66}}) {
    std::string text(n, static_cast<char>(std::toupper(pattern[f.offset[0]])));
    std::size_t compared = 0;
    EXPECT_EQ(trouve::internal::in_short_text(text, pattern, f, loose, &compared), npos);
    EXPECT_EQ(compared, 0U) << n << " bytes";
    text.replace(30, 4, "QuIz");
    compared = 0;
    EXPECT_EQ(trouve::internal::in_short_text(text, pattern, f, loose, &compared), 30U);
    EXPECT_EQ(compared, 1U) << n << " bytes";
  }
}

// The ranking against the bytes of real prose: a byte at least ten times as
// frequent as another, and frequent itself (1% or more), ranks above it.
TEST(Search, RanksTheLettersOfProseAboveTheRareBytes) {
  const std::string text = trouve::testing::prose(std::size_t{1} << 20);
  std::array<std::size_t, 256> seen{};
  for (const char c : text) ++seen.at(static_cast<unsigned char>(c));
  std::size_t compared = 0;
  for (unsigned a = 0; a < 256; ++a) {
    if (seen.at(a) * 100 < text.size()) continue;
    for (unsigned b = 0; b < 256; ++b) {
      if (seen.at(b) * 10 > seen.at(a)) continue;
      ++compared;
      EXPECT_GT(trouve::internal::commonness(static_cast<unsigned char>(a)),
                trouve::internal::commonness(static_cast<unsigned char>(b)))
          << "byte " << a << " (" << seen.at(a) << " times) against " << b << " (" << seen.at(b)
          << " times)";
    }
  }
  EXPECT_GT(compared, 3000U);
}

// Where the filter gives up, by its stated bound (search.cpp): each failed
// candidate is charged m + 32, and the filter gives up at the first one that
// takes the charges past 4 (positions passed) + m + 64 * 32. Here candidates
// are cheap and dense (runs of a^7 x, pattern a^8), so the filter gives up
// late, where a change of any constant shows.
TEST_P(SearchByWay, GivesUpWhereItsBoundSays) {
  constexpr std::size_t m = 8;
  std::string bytes;
  while (bytes.size() < 65536) bytes += "aaaaaaax";
  const fenced_text text(bytes);
  const std::string pattern(m, 'a');
  for (const way w : {this_way()}) {
    trouve::internal::trace record;
    EXPECT_EQ(trouve::internal::find(text.view(), pattern, w, &record), npos) << name(w);
    ASSERT_NE(record.fell_back_at, npos) << name(w);
    // The second filter (the pattern's ends, all of them 'a' too) gives up
    // as well, on an allowance of its own from where it took over.
    ASSERT_NE(record.refiltered_at, npos) << name(w);
    const std::size_t passed = record.fell_back_at - record.refiltered_at;
    EXPECT_GT(record.charged, trouve::internal::allowance(passed, m))
        << name(w) << ": gave up too early";
    EXPECT_LE(record.charged, trouve::internal::charged_at_most(passed, m))
        << name(w) << ": gave up too late";
    if (w != way::PLAIN) {  // memchr's stops are charged too
      EXPECT_EQ(record.charged, record.candidates * (m + trouve::internal::candidate_cost))
          << name(w);
    }
    EXPECT_GT(record.fell_back_at, 64U) << name(w) << ": the slack lets a slow start pass";
    EXPECT_EQ(record.revisits, 0U) << name(w);
  }
}

// Periodic texts searched for patterns of their own letters, where nearly
// every position passes the filter: it must give up within the first few
// hundred positions (by its allowance: the slack of m + 64 * 32 is used up
// by some 20 to 60 such candidates), and leave the rest to the two-way
// search, which is as fast as the C library's memmem there.
TEST_P(SearchByWay, GivesUpEarlyOnPeriodicTexts) {
  const auto times = [](std::string_view block, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += block;
    return out;
  };
  struct row {
    const char* label;
    std::string text;
    std::string pattern;
  };
  const std::vector<row> rows = {
      {"(a^7 b)^*, a^8", times("aaaaaaab", 8192), std::string(8, 'a')},
      {"(ab)^*, (ab)^100 aa", times("ab", 32768), times("ab", 100) + "aa"},
      {"(abaabaa)^*, (abaabaa)^9 b", times("abaabaa", 9362), times("abaabaa", 9) + "b"},
  };
  for (const row& r : rows) {
    const fenced_text text(r.text);
    for (const way w : {this_way()}) {
      trouve::internal::trace record;
      EXPECT_EQ(trouve::internal::find(text.view(), r.pattern, w, &record), npos) << r.label;
      // The first filter gives up early; so does the second, where it does
      // (memchr's stops on the plain way's second byte, 'b', cost it more).
      const std::size_t first = std::min(record.refiltered_at, record.fell_back_at);
      EXPECT_LE(first, 256U) << name(w) << ": " << r.label;
      if (record.refiltered_at != npos && record.fell_back_at != npos) {
        EXPECT_LE(record.fell_back_at - record.refiltered_at, 512U) << name(w) << ": " << r.label;
      }
      trouve::internal::trace back;
      EXPECT_EQ(trouve::internal::rfind(text.view(), r.pattern, w, &back), npos) << r.label;
      const std::size_t first_back =
          back.refiltered_at != npos ? back.refiltered_at : back.fell_back_at;
      ASSERT_NE(first_back, npos) << name(w) << ": " << r.label << ", backwards";
      EXPECT_GE(first_back + 256, r.text.size() - r.pattern.size())
          << name(w) << ": " << r.label << ", backwards";
    }
  }
}

// Periodic texts of the pattern's letters, past where the first filter gives
// up: on "abab..." the second filter, on the pattern's ends ("aa"), has no
// candidate at all; on "aaaaaaab..." it gives up too, and a short pattern
// goes to the direct scan. The pattern written at every place there is found.
TEST_P(SearchByWay, PeriodicTextsPastTheFirstFilter) {
  const auto times = [](std::string_view block, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += block;
    return out;
  };
  {
    const fenced_text text(times("ab", 4096));
    const std::string pattern = times("ab", 100) + "aa";
    for (const way w : {this_way()}) {
      if (w == way::PLAIN) continue;  // memchr stops at every 'a'
      trouve::internal::trace record;
      EXPECT_EQ(trouve::internal::find(text.view(), pattern, w, &record), npos) << name(w);
      EXPECT_LE(record.refiltered_at, 256U) << name(w);
      EXPECT_EQ(record.fell_back_at, npos) << name(w);
      EXPECT_EQ(record.candidates, 0U) << name(w);
    }
  }
  for (const auto& [block, pattern] :
       {std::pair<std::string, std::string>{"ab", times("ab", 100) + "aa"},
        {"aaaaaaab", std::string(8, 'a')},
        {"aaab", "aaaabaa"}}) {
    const std::string background = times(block, 4096 / block.size());
    // Every place of a stretch after both filters gave up, the first places
    // left to the linear search, and every place near the end.
    std::vector<std::size_t> places;
    for (std::size_t at = 300; at < 300 + 160; ++at) places.push_back(at);
    for (const way w : {this_way()}) {
      trouve::internal::trace record;
      (void)trouve::internal::find(fenced_text(background).view(), pattern, w, &record);
      if (record.fell_back_at == npos) continue;
      for (std::size_t d = 0; d < 3; ++d) places.push_back(record.fell_back_at + d);
    }
    for (std::size_t k = 0; k < 70; ++k) places.push_back(background.size() - pattern.size() - k);
    for (const std::size_t at : places) {
      std::string bytes = background;
      bytes.replace(at, pattern.size(), pattern);
      way_agrees(this_way(), bytes, pattern,
                 [&, &p = pattern] { return p + " written at " + std::to_string(at); });
    }
  }
}

// The direct scans alone, from every position, on texts of two letters
// whose sizes leave every count of positions for the last step.
TEST_P(SearchByWay, TheExactScansFindTheFirstOccurrenceFromEveryPosition) {
  std::mt19937 random(11);
  for (const way w : {this_way()}) {
    const trouve::internal::direct_function exact = trouve::internal::direct_of(w);
    if (exact == nullptr) continue;
    for (const std::size_t m : {2U, 3U, 8U, 16U}) {
      for (std::size_t n = m + 63; n < m + 200; n += 5) {
        std::string bytes(n, 'a');
        for (char& c : bytes) c = "ab"[random() % 2];
        const std::string pattern = bytes.substr(n - m);  // at least one occurrence
        const fenced_text text(bytes);
        const auto* t = reinterpret_cast<const unsigned char*>(text.view().data());
        const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
        for (std::size_t at = 0; at <= n - m; ++at) {
          ASSERT_EQ(exact(t, n, at, p, m, trouve::internal::loose_none),
                    text.view().find(pattern, at))
              << name(w) << ": m " << m << ", n " << n << ", from " << at;
        }
      }
    }
  }
}

// The filters giving up one position before the last one, where the
// pattern is: the linear search must still look there. Runs of q before
// "qqq" + a^40: the first filter ("qqq") passes at every q of the run and
// fails; the second (the last two bytes and the first) at the last 38
// positions before the match, where it gives up in turn; the run's length is
// chosen so that it does so one position before the match.
TEST_P(SearchByWay, FallsBackAtTheLastPositionAndFindsTheMatchThere) {
  const std::string pattern = "qqq" + std::string(40, 'a');
  for (const way w : {this_way()}) {
    bool reached = false;
    for (std::size_t run = 1; run < 2000 && !reached; ++run) {
      const std::string bytes = std::string(4000, 'x') + std::string(run, 'q') + pattern;
      const fenced_text text(bytes);
      trouve::internal::trace record;
      const std::size_t found = trouve::internal::find(text.view(), pattern, w, &record);
      ASSERT_EQ(found, bytes.size() - pattern.size()) << name(w) << ", run " << run;
      reached = record.fell_back_at == found;
    }
    EXPECT_TRUE(reached) << name(w) << ": no run made the linear search take over at the match";
  }
}

// Backwards, the filters giving up at position 0, where the pattern is not:
// nothing is left, and the linear search must not run (it would search the
// whole text again). The mirror of the text above, without the pattern.
TEST_P(SearchByWay, NothingIsLeftWhereTheFilterGivesUpAtTheFirstPosition) {
  const std::string pattern(8, 'a');
  std::string periodic;
  while (periodic.size() < 3000) periodic += "baaaaaaa";
  for (const way w : {this_way()}) {
    bool reached = false;
    for (std::size_t size = 72; size < 3000 && !reached; ++size) {
      const fenced_text text(periodic.substr(periodic.size() - size));
      trouve::internal::trace record;
      ASSERT_EQ(trouve::internal::rfind(text.view(), pattern, w, &record), npos)
          << name(w) << ", size " << size;
      if (record.fell_back_at != 0) continue;
      reached = true;
      EXPECT_EQ(record.compared_linearly, 0U) << name(w) << ", size " << size;
    }
    EXPECT_TRUE(reached) << name(w) << ": the filters never gave up at position 0";
  }
}

// The forward scans alone, on ranges that end at every position: each hit
// holds the candidates of its step from `at` to `last` and no other, and the
// hits together are every position there that passes the filter.
TEST_P(SearchByWay, TheScansStayInTheRangeTheyAreGiven) {
  std::mt19937 random(3);
  const std::string pattern = "abcab";
  const trouve::internal::filter f = trouve::internal::ends(pattern);
  std::string bytes(400, 'a');
  for (char& c : bytes) c = "abc"[random() % 3];
  const fenced_text text(bytes);
  const auto* t = reinterpret_cast<const unsigned char*>(text.view().data());
  const std::size_t n = bytes.size();
  for (const way w : {this_way()}) {
    const trouve::internal::scan_function scan = trouve::internal::scan_of(w);
    if (scan == nullptr) continue;
    for (std::size_t last = 63; last <= n - pattern.size(); ++last) {
      for (const std::size_t from : {std::size_t{0}, std::size_t{1}, last / 2, last - 1, last}) {
        std::vector<std::size_t> expected;
        for (std::size_t at = from; at <= last; ++at) {
          if (trouve::internal::passes(t, at, f)) expected.push_back(at);
        }
        std::vector<std::size_t> seen;
        for (std::size_t at = from; at <= last;) {
          const trouve::internal::hit h = scan(t, n, at, last, f);
          if (h.mask == 0) break;
          for (std::uint64_t mask = h.mask; mask != 0; mask &= mask - 1) {
            seen.push_back(h.at + static_cast<std::size_t>(std::countr_zero(mask)));
          }
          at = h.next;
        }
        ASSERT_EQ(seen, expected) << name(w) << ": from " << from << " to " << last;
      }
    }
  }
}

// Texts read from memory (scan.hpp's from_memory, 8 MiB), whose steps test
// their three bytes without a branch: each way's step of that form, forwards
// and backwards, exact and folded, must report the candidates it holds. The
// pattern stands once near the far end of the search, and once more in
// capitals for the folded search; a pattern of common letters also passes
// the first two bytes of the filter in many steps without the third.
TEST_P(SearchByWay, TextsReadFromMemory) {
  const way w = this_way();
  const std::size_t n = trouve::internal::from_memory + 4000;
  std::string bytes = trouve::testing::prose(n);
  for (const std::string_view pattern :
       {std::string_view("Zurichoise"), std::string_view("ouiiiez")}) {
    ASSERT_EQ(bytes.find(pattern), npos) << pattern;
    std::string forwards = bytes;
    forwards.replace(n - 3000, pattern.size(), pattern);
    std::string backwards = bytes;
    backwards.replace(2000, pattern.size(), pattern);
    std::string capitals(pattern);
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string folded = bytes;
    folded.replace(n - 3000, pattern.size(), capitals);
    folded.replace(2000, pattern.size(), capitals);
    ASSERT_TRUE(trouve::internal::read_from_memory(n - 3000));
    EXPECT_EQ(trouve::internal::find(forwards, pattern, w), n - 3000) << name(w) << ": " << pattern;
    EXPECT_EQ(trouve::internal::rfind(backwards, pattern, w), 2000U) << name(w) << ": " << pattern;
    EXPECT_EQ(trouve::internal::find(folded, pattern, w, nullptr, trouve::fold::ascii), 2000U)
        << name(w) << ": " << pattern << ", folded";
    EXPECT_EQ(trouve::internal::find(folded.substr(2100), pattern, w, nullptr, trouve::fold::ascii),
              n - 3000 - 2100)
        << name(w) << ": " << pattern << ", folded";
    EXPECT_EQ(trouve::internal::rfind(folded, pattern, w, nullptr, trouve::fold::latin1), n - 3000)
        << name(w) << ": " << pattern << ", folded backwards";
    const trouve::internal::prepared ready(pattern);
    EXPECT_EQ(trouve::internal::find(ready, forwards, w), n - 3000) << name(w) << ": " << pattern;
    EXPECT_EQ(trouve::internal::rfind(ready, backwards, w), 2000U) << name(w) << ": " << pattern;
  }
}

// Every occurrence in one pass (find_each) against a search from the end of
// each occurrence found: on prose, on texts dense with candidates where the
// filters give up and the linear search goes on to find the rest, folded
// and not, texts that end just past an occurrence, and a sink that stops.
// One pass keeps one search's bound: its charges within the allowance of
// the whole text, each candidate compared once.
// The places of a rare byte looked for by memchr: every occurrence among
// them, and where the places that are no occurrences come too often, the
// offset for the scan to go on from, the charges within their bound (the
// bytes passed, four places' charges and the one that went over).
TEST(Search, ARareBytesPlacesAreChargedAgainstTheBytesPassed) {
  using trouve::internal::rare_stop_cost;
  struct row {
    std::string label;
    std::string text;
    std::string pattern;
    std::size_t seek;
    bool hands_over;  // whether the places that are no occurrences stop the memchr
  };
  const auto decoyed = [](std::size_t every, std::size_t size, std::string_view pattern,
                          std::size_t planted_every) {
    std::string text(size, '.');
    for (std::size_t at = every / 2; at < size; at += every) text[at] = 'Z';
    for (std::size_t at = planted_every / 3; at + pattern.size() <= size; at += planted_every) {
      std::copy(pattern.begin(), pattern.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return text;
  };
  const std::vector<row> rows = {
      {"decoys every 3 bytes", decoyed(3, 20000, "Zurich", 5000), "Zurich", 0, true},
      {"decoys every 300 bytes", decoyed(300, 200000, "Zurich", 7000), "Zurich", 0, true},
      {"decoys every 3 KiB", decoyed(3000, 200000, "Zurich", 7000), "Zurich", 0, false},
      {"occurrences only", decoyed(1 << 30, 100000, "Zurich", 50), "Zurich", 0, false},
      {"abutting, the byte second", decoyed(1 << 30, 5000, "aZ", 2), "aZ", 1, false},
      {"a long pattern among decoys",
       decoyed(1000, 300000, "Z" + std::string(900, '.') + "!", 20000),
       "Z" + std::string(900, '.') + "!", 0, true},
  };
  for (const row& r : rows) {
    const fenced_text text(r.text);
    const std::vector<std::size_t> all = trouve::testing::every_occurrence(text.view(), r.pattern);
    std::vector<std::size_t> found;
    auto kept = [&](std::size_t at) { return found.push_back(at), true; };
    trouve::internal::trace record;
    const std::size_t rest =
        trouve::internal::each_by_rare_byte(text.view(), r.pattern, r.seek, kept, &record);
    EXPECT_EQ(rest != npos, r.hands_over) << r.label;
    const std::size_t passed = rest == npos ? r.text.size() : rest;
    const std::vector<std::size_t> before(
        all.begin(),
        std::find_if(all.begin(), all.end(), [&](std::size_t at) { return at >= passed; }));
    EXPECT_EQ(found, before) << r.label;
    const std::size_t stop = r.pattern.size() + rare_stop_cost;
    EXPECT_LE(record.charged_in_all, passed + 5 * stop) << r.label;
    EXPECT_EQ(record.charged_in_all, record.candidates * stop) << r.label;
    // Stopped by its sink after the second occurrence: npos, nothing more.
    found.clear();
    auto two = [&](std::size_t at) { return found.push_back(at), found.size() < 2; };
    if (all.size() >= 2 && !r.hands_over) {
      EXPECT_EQ(trouve::internal::each_by_rare_byte(text.view(), r.pattern, r.seek, two), npos);
      EXPECT_EQ(found, std::vector<std::size_t>(all.begin(), all.begin() + 2)) << r.label;
    }
  }
}

TEST_P(SearchByWay, EveryOccurrenceInOnePass) {
  const way w = this_way();
  const auto times = [](std::string_view block, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += block;
    return out;
  };
  struct row {
    std::string label;
    std::string text;
    std::string pattern;
    trouve::fold folding;
  };
  std::vector<row> rows = {
      {"prose, 'les'", trouve::testing::prose(20000), "les", trouve::fold::none},
      {"prose, 'LES' folded", trouve::testing::prose(20000), "LES", trouve::fold::ascii},
      {"prose, 'de la'", trouve::testing::prose(70000), "de la", trouve::fold::latin1},
      {"(a^7 b)^*, a^3 b", times("aaaaaaab", 2048), "aaab", trouve::fold::none},
      {"(a^7 b)^*, A^3 B folded", times("aaaaaaab", 2048), "AAAB", trouve::fold::ascii},
      {"(ab)^*, (ab)^20", times("ab", 8192), times("ab", 20), trouve::fold::none},
      {"a^*, a^40", std::string(9000, 'a'), std::string(40, 'a'), trouve::fold::none},
      {"(aaab)^*, aaaabaa", times("aaab", 3000) + "aaaabaa", "aaaabaa", trouve::fold::none},
  };
  // Occurrences now and then in texts where nearly every position is a
  // candidate that fails: the filters give up, and the linear search finds
  // the occurrences after.
  const auto planted = [](std::string text, const std::string& pattern, std::size_t every) {
    for (std::size_t at = every / 2; at + pattern.size() <= text.size(); at += every) {
      text.replace(at, pattern.size(), pattern);
    }
    return text;
  };
  rows.push_back(
      {"(a^7 b)^* with a^8 planted, then a^800",
       planted(times("aaaaaaab", 2048), std::string(8, 'a'), 600) + std::string(800, 'a'),
       std::string(8, 'a'), trouve::fold::none});
  rows.push_back({"(ab)^* with (ab)^20 aa planted",
                  planted(times("ab", 8192), times("ab", 20) + "aa", 1000), times("ab", 20) + "aa",
                  trouve::fold::none});
  rows.push_back({"(aaab)^* with AAAABAA planted, folded",
                  planted(times("aaab", 3000), "AAAABAA", 700), "aaaabaa", trouve::fold::ascii});
  std::mt19937 random(5);
  for (int k = 0; k < 40; ++k) {
    std::string bytes(64 + random() % 400, 'a');
    for (char& c : bytes) c = "ab"[random() % 2];
    const std::size_t m = 2 + random() % 6;
    rows.push_back(
        {"random " + std::to_string(k), bytes, bytes.substr(bytes.size() - m), trouve::fold::none});
  }
  std::size_t fell_back = 0;  // rows where the linear search found the rest
  for (const row& r : rows) {
    const fenced_text text(r.text);
    const auto folded = [&](std::string s) {
      if (r.folding != trouve::fold::none) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      return s;
    };
    const std::string haystack = folded(r.text);
    const std::string needle = folded(r.pattern);
    std::vector<std::size_t> expected;
    for (std::size_t at = haystack.find(needle); at != npos;
         at = haystack.find(needle, at + needle.size())) {
      expected.push_back(at);
    }
    trouve::internal::plan p = trouve::internal::plan_for(trouve::internal::direction::FORWARD,
                                                          text.view(), r.pattern, r.folding);
    p.by = w;
    trouve::internal::trace record;
    std::vector<std::size_t> found;
    auto kept = [&](std::size_t at) { return found.push_back(at), true; };
    trouve::internal::find_each(p, text.view(), kept, &record);
    ASSERT_EQ(found, expected) << name(w) << ": " << r.label;
    EXPECT_LE(record.charged_in_all,
              2 * trouve::internal::charged_at_most(r.text.size(), r.pattern.size()))
        << name(w) << ": " << r.label;
    EXPECT_EQ(record.revisits, 0U) << name(w) << ": " << r.label;
    EXPECT_LE(record.compared_linearly, 2 * r.text.size()) << name(w) << ": " << r.label;
    // (Each linear search notes where it starts: one past the middle
    // occurrence, where the linear search found those after it.)
    fell_back += found.size() > 1 && record.fell_back_at != npos &&
                 record.fell_back_at > found[found.size() / 2];
    if (expected.size() < 2) continue;
    // Stopped after the second; and cut just past an occurrence.
    found.clear();
    auto two = [&](std::size_t at) { return found.push_back(at), found.size() < 2; };
    trouve::internal::find_each(p, text.view(), two);
    EXPECT_EQ(found, std::vector<std::size_t>(expected.begin(), expected.begin() + 2))
        << name(w) << ": " << r.label << ", stopped";
    const std::size_t end = expected[expected.size() / 2] + r.pattern.size();
    const fenced_text cut(r.text.substr(0, end));
    found.clear();
    trouve::internal::find_each(p, cut.view(), kept);
    expected.resize(expected.size() / 2 + 1);
    EXPECT_EQ(found, expected) << name(w) << ": " << r.label << ", cut";
  }
  EXPECT_GE(fell_back, 1U) << name(w) << ": no row reached the linear search with occurrences left";
  // Texts too short for a step, of every size, patterns up to a step's
  // width and one past it, exactly and folded.
  for (const std::size_t m : {2U, 3U, 5U, 17U, 64U, 65U}) {
    for (std::size_t n = m; n < m + 70; ++n) {
      std::string bytes(n, 'a');
      for (char& c : bytes) c = "ab"[random() % 4 == 0 ? 1 : 0];
      const std::string pattern = bytes.substr(random() % (n - m + 1), m);
      std::vector<std::size_t> expected;
      for (std::size_t at = bytes.find(pattern); at != npos; at = bytes.find(pattern, at + m)) {
        expected.push_back(at);
      }
      for (const trouve::fold folding : {trouve::fold::none, trouve::fold::ascii}) {
        const fenced_text text(bytes);
        trouve::internal::plan p = trouve::internal::plan_for(trouve::internal::direction::FORWARD,
                                                              text.view(), pattern, folding);
        p.by = w;
        std::vector<std::size_t> found;
        auto kept = [&](std::size_t at) { return found.push_back(at), true; };
        trouve::internal::find_each(p, text.view(), kept);
        ASSERT_EQ(found, expected) << name(w) << ": m " << m << ", n " << n << ", " << bytes;
      }
    }
  }
}

TROUVE_EVERY_WAY(SearchByWay);

}  // namespace
