// The searches for sets of bytes against std::string_view's, which is their
// oracle: every entry, every way in both directions, on exact-size copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trouve/internal/strategy/sets.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/testing/ways.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve::npos;
using trouve::internal::way;
using trouve::testing::fenced_text;
using trouve::testing::guarded;
using kind = trouve::detail::byte_class::kind;

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The sets that the tables find hard, and the edges of each kind.
std::vector<std::string> hard_sets() {
  std::vector<std::string> sets = {
      "",
      ",",
      bytes({0}),
      bytes({0xFF}),
      bytes({0x7F, 0x80}),
      ",\n",
      ",\n\"",
      bytes({0, 0x7F, 0x80, 0xFF}),
      " \t\r\n",
      // Low halves shared by every byte, high halves shared by every byte.
      bytes({0x01, 0x11, 0x21, 0x31, 0x41, 0x81, 0xF1}),
      bytes({0x40, 0x41, 0x42, 0x43, 0x4E, 0x4F}),
      // Ten distinct patterns of low halves: too many for the buckets.
      bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}),
      bytes({0x00, 0x10, 0x11, 0x21, 0x22, 0x32, 0x33, 0x43, 0x44, 0x54, 0x55,
             0x65, 0x66, 0x76, 0x77, 0x87, 0x88, 0x98, 0x99, 0xA9, 0xAA, 0xFF}),
  };
  // Every byte but one, two, three and four; every byte.
  for (const int missing : {1, 2, 3, 4, 0}) {
    std::string s;
    for (int b = missing; b < 256; ++b) s.push_back(static_cast<char>(b));
    sets.push_back(s);
  }
  return sets;
}

using trouve::testing::usable_ways;

// The class of the bytes of `set`, or of the others.
trouve::detail::byte_class class_for(std::string_view set, bool outside = false) {
  std::uint64_t member[4] = {};
  for (const char c : set) {
    const auto b = static_cast<unsigned char>(c);
    member[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  if (outside) {
    for (std::uint64_t& word : member) word = ~word;
  }
  return trouve::detail::class_of(member);
}

// Every entry from `at` (the free functions, a byte_set's members and the
// forced ways) against std::string_view's, for `set` in `text`.
void every_entry_agrees(std::string_view text, std::string_view set, std::size_t at,
                        const trouve::byte_set& prepared, const trouve::detail::byte_class& in,
                        const trouve::detail::byte_class& out) {
  const std::size_t first = text.find_first_of(set, at);
  const std::size_t last = text.find_last_of(set, at);
  const std::size_t first_not = text.find_first_not_of(set, at);
  const std::size_t last_not = text.find_last_not_of(set, at);
  const auto where = [&] {
    return "set of " + std::to_string(set.size()) + " bytes, text of " +
           std::to_string(text.size()) + ", at " + std::to_string(at);
  };
  ASSERT_EQ(trouve::find_first_of(text, set, at), first) << where();
  ASSERT_EQ(trouve::find_last_of(text, set, at), last) << where();
  ASSERT_EQ(trouve::find_first_not_of(text, set, at), first_not) << where();
  ASSERT_EQ(trouve::find_last_not_of(text, set, at), last_not) << where();
  ASSERT_EQ(prepared.find_first_of(text, at), first) << where();
  ASSERT_EQ(prepared.find_last_of(text, at), last) << where();
  ASSERT_EQ(prepared.find_first_not_of(text, at), first_not) << where();
  ASSERT_EQ(prepared.find_last_not_of(text, at), last_not) << where();
  if (text.empty()) return;
  const std::size_t high = std::min(at, text.size() - 1);
  for (const way w : usable_ways()) {
    const char* name = trouve::internal::name(w);
    if (at < text.size()) {
      ASSERT_EQ(trouve::internal::first_in(text, at, in, w), first) << name << ", " << where();
      ASSERT_EQ(trouve::internal::first_in(text, at, out, w), first_not)
          << name << ", not, " << where();
    }
    ASSERT_EQ(trouve::internal::last_in(text, high, in, w), last) << name << ", " << where();
    ASSERT_EQ(trouve::internal::last_in(text, high, out, w), last_not)
        << name << ", not, " << where();
  }
}

// `set` in `bytes` from the offsets near both ends and a few between, on
// copies guarded at either end.
void agrees_near_the_ends(const std::string& bytes, const std::string& set, std::size_t near) {
  const trouve::byte_set prepared(set);
  const auto in = class_for(set);
  const auto out = class_for(set, true);
  for (const guarded edge : {guarded::END, guarded::START}) {
    const fenced_text copy(bytes, edge);
    const std::string_view text = copy.view();
    const std::size_t n = text.size();
    std::vector<std::size_t> offsets = {n / 2, n + 1, npos};
    for (std::size_t k = 0; k <= std::min(near, n); ++k) {
      offsets.push_back(k);
      offsets.push_back(n - k);
    }
    for (const std::size_t at : offsets) {
      every_entry_agrees(text, set, at, prepared, in, out);
      if (::testing::Test::HasFatalFailure()) return;
    }
    const auto members = static_cast<std::size_t>(
        std::ranges::count_if(text, [&](char c) { return set.find(c) != std::string::npos; }));
    ASSERT_EQ(prepared.count(text), members) << set.size() << " bytes, text of " << n;
    for (const way w : usable_ways()) {
      ASSERT_EQ(trouve::internal::count_in(text, in, w), members) << trouve::internal::name(w);
      ASSERT_EQ(trouve::internal::count_in(text, out, w), n - members)
          << trouve::internal::name(w) << ", not";
    }
  }
}

// A text of `n` bytes of which each is a member of `set` with probability
// 1/`one_in`, and otherwise a byte outside it.
std::string mixed_text(const std::string& set, std::size_t n, unsigned one_in,
                       std::mt19937& random) {
  std::string inside = set;
  std::string outside;
  for (int b = 0; b < 256; ++b) {
    if (set.find(static_cast<char>(b)) == npos) outside.push_back(static_cast<char>(b));
  }
  std::string text(n, '\0');
  for (char& c : text) {
    const bool in = !inside.empty() && (outside.empty() || random() % one_in == 0);
    const std::string& from = in ? inside : outside;
    c = from[random() % from.size()];
  }
  return text;
}

TEST(ByteSet, EveryEntryAgreesOnEveryLengthUpTo300) {
  std::mt19937 random(7);
  for (const std::string& set : hard_sets()) {
    for (std::size_t n = 0; n <= 300; ++n) {
      // Members sparse, so that the scans go far, and dense.
      agrees_near_the_ends(mixed_text(set, n, 97, random), set, 2);
      agrees_near_the_ends(mixed_text(set, n, 2, random), set, 0);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ByteSet, EveryEntryAgreesNearBothEndsOfLongTexts) {
  std::mt19937 random(11);
  for (const std::string& set : hard_sets()) {
    for (const std::size_t n : {std::size_t{4096}, std::size_t{4096 + 63}}) {
      // No member but near the ends, and members everywhere.
      std::string text = mixed_text(set, n, 1 << 30, random);
      agrees_near_the_ends(text, set, 130);
      agrees_near_the_ends(mixed_text(set, n, 5, random), set, 70);
      if (HasFatalFailure()) return;
    }
  }
}

// Sets of every size, their bytes in an order that mixes both halves.
TEST(ByteSet, EveryEntryAgreesForSetsOfEverySize) {
  std::mt19937 random(3);
  std::vector<int> order(256);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t size = 0; size <= 256; ++size) {
    std::string set;
    for (std::size_t i = 0; i < size; ++i) set.push_back(static_cast<char>(order[i]));
    EXPECT_EQ(trouve::byte_set(set).size(), size);
    for (const std::size_t n : {std::size_t{40}, std::size_t{200}, std::size_t{1000}}) {
      agrees_near_the_ends(mixed_text(set, n, 61, random), set, 1);
      agrees_near_the_ends(mixed_text(set, n, 3, random), set, 1);
      if (HasFatalFailure()) return;
    }
  }
}

// Whether the buckets of `c` pass byte b, and whether its map has it, as
// the steps compute them lane by lane.
bool buckets_pass(const trouve::detail::byte_class& c, unsigned b) {
  return (c.low[b & 15] & c.high[b >> 4]) != 0;
}
bool in_map(const trouve::detail::byte_class& c, unsigned b) {
  return ((c.rows[b >> 7][b & 15] >> ((b >> 4) & 7)) & 1) != 0;
}

// The buckets pass every member, and nothing else where they are exact;
// the map has exactly the members. Which sets take which.
TEST(ByteSet, TheTablesPassEveryMemberAndTheMapNothingElse) {
  std::mt19937 random(5);
  std::size_t mapped = 0;
  std::size_t bucketed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::uint64_t member[4] = {};
    const auto size = static_cast<unsigned>(random() % 257);
    for (unsigned i = 0; i < size; ++i) {
      const auto b = static_cast<unsigned>(random() % 256);
      member[b >> 6] |= std::uint64_t{1} << (b & 63);
    }
    const auto c = trouve::detail::class_of(member);
    if (c.how != kind::TABLES && c.how != kind::MAP) continue;
    (c.how == kind::MAP ? mapped : bucketed) += 1;
    for (unsigned b = 0; b < 256; ++b) {
      const bool in = ((member[b >> 6] >> (b & 63)) & 1) != 0;
      ASSERT_TRUE(buckets_pass(c, b) || !in) << "member " << b << " missed, round " << round;
      if (c.how == kind::TABLES) {
        ASSERT_EQ(buckets_pass(c, b), in) << "byte " << b << ", round " << round;
      } else {
        ASSERT_EQ(in_map(c, b), in) << "byte " << b << ", round " << round;
      }
    }
  }
  EXPECT_GT(mapped, 0U);
  EXPECT_GT(bucketed, 0U);
  // Eight patterns of low halves or fewer take the buckets alone; letters
  // and digits do.
  EXPECT_EQ(class_for("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789").how,
            kind::TABLES);
  std::string diagonal;
  for (int h = 0; h < 16; ++h) diagonal.push_back(static_cast<char>(h * 17));
  EXPECT_EQ(class_for(diagonal).how, kind::MAP);
}

// The sets of the map: the hard ones and random ones of every size.
std::vector<std::string> mapped_sets() {
  std::vector<std::string> sets;
  for (const std::string& set : hard_sets()) {
    if (class_for(set).how == kind::MAP) sets.push_back(set);
  }
  std::mt19937 random(17);
  while (sets.size() < 40) {
    std::string set;
    const auto size = 4 + random() % 250;
    for (unsigned i = 0; i < size; ++i) set.push_back(static_cast<char>(random() % 256));
    if (class_for(set).how == kind::MAP) sets.push_back(set);
  }
  return sets;
}

// Each way's step of the map, byte by byte: each of the 256 bytes alone in
// a text, at a place of every lane of a 16-, 32- and 64-byte register, found
// exactly where it is a member, forwards and backwards, and in a text of
// every byte but the set's (all of them the others of their rows and
// columns) nothing.
using MapByWay = trouve::testing::each_way;

TEST_P(MapByWay, TellsEveryByteExactly) {
  const way w = this_way();
  for (const std::string& set : mapped_sets()) {
    const auto c = class_for(set);
    ASSERT_EQ(c.how, kind::MAP);
    std::string outside;
    for (unsigned b = 0; b < 256; ++b) {
      if (set.find(static_cast<char>(b)) == npos) outside.push_back(static_cast<char>(b));
    }
    std::string filler;
    while (filler.size() < 300) filler += outside;
    for (const std::size_t n : {std::size_t{63}, std::size_t{64}, std::size_t{300}}) {
      const fenced_text none(filler.substr(0, n));
      ASSERT_EQ(trouve::internal::first_in(none.view(), 0, c, w), npos) << name(w);
      ASSERT_EQ(trouve::internal::last_in(none.view(), n - 1, c, w), npos) << name(w);
    }
    std::string text(128, outside[0]);
    for (unsigned b = 0; b < 256; ++b) {
      const std::size_t at = 37 + (b % 64);
      text[at] = static_cast<char>(b);
      const bool in = set.find(static_cast<char>(b)) != npos;
      ASSERT_EQ(trouve::internal::first_in(text, 0, c, w), in ? at : npos)
          << name(w) << ", byte " << b;
      ASSERT_EQ(trouve::internal::last_in(text, text.size() - 1, c, w), in ? at : npos)
          << name(w) << ", byte " << b << ", backwards";
      text[at] = outside[0];
    }
  }
}

TROUVE_EVERY_WAY(MapByWay);

// A text of nothing but the bytes that the merged buckets pass and the set
// lacks, so that every step of it takes the map: no answer, and one member
// planted, found by every entry.
TEST(ByteSet, BytesTheBucketsPassWronglyAreNoMembers) {
  const std::string set = bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99});
  const auto c = class_for(set);
  ASSERT_EQ(c.how, kind::MAP);
  std::string wrongly;
  for (unsigned b = 0; b < 256; ++b) {
    if (buckets_pass(c, b) && set.find(static_cast<char>(b)) == npos) {
      wrongly.push_back(static_cast<char>(b));
    }
  }
  ASSERT_FALSE(wrongly.empty());
  std::string text;
  while (text.size() < 5000) text += wrongly;
  agrees_near_the_ends(text, set, 70);
  text[2500] = '\x55';
  agrees_near_the_ends(text, set, 3);
}

TEST(ByteSet, AllGivesEveryMemberLeftToRight) {
  std::mt19937 random(13);
  for (const std::string& set : hard_sets()) {
    for (const std::size_t n : std::initializer_list<std::size_t>{0, 1, 17, 64, 65, 300, 5000}) {
      for (const unsigned one_in : {1U, 3U, 200U}) {
        const fenced_text text(mixed_text(set, n, one_in, random));
        std::vector<std::size_t> expected;
        for (std::size_t at = text.view().find_first_of(set); at != npos;
             at = text.view().find_first_of(set, at + 1)) {
          expected.push_back(at);
        }
        const trouve::byte_matches found = trouve::byte_set(set).all(text.view());
        const trouve::byte_matches copy = found;  // iterates over its own set
        ASSERT_EQ(std::vector<std::size_t>(copy.begin(), copy.end()), expected)
            << set.size() << " bytes, text of " << n;
      }
    }
  }
  static_assert(std::ranges::forward_range<trouve::byte_matches>);
  static_assert(std::ranges::view<trouve::byte_matches>);
}

TEST(ByteSet, IsMadeInConstantExpressions) {
  constexpr trouve::byte_set separators(",;\n");
  static_assert(separators.contains(';') && !separators.contains(' '));
  static_assert(separators.size() == 3);
  static_assert(trouve::byte_set(std::string_view("\0\xFF", 2)).contains('\xFF'));
  EXPECT_EQ(separators.find_first_of("nom;pr\xE9nom"), 3U);
}

// The README's example, as it stands there.
TEST(ByteSet, TheExampleOfTheReadme) {
  std::vector<std::size_t> ends;
  std::vector<std::string_view> fields;
  const auto use = [&](std::string_view field) { fields.push_back(field); };
  constexpr trouve::byte_set separators(",\n");
  const std::string_view line = "nom,pr\xE9nom,ville\n";
  for (std::size_t from = 0, to; from < line.size(); from = to + 1) {
    to = separators.find_first_of(line, from);  // 3, 10, 16
    if (to == trouve::npos) to = line.size();
    ends.push_back(to);
    use(line.substr(from, to - from));  // "nom", "pr\xE9nom", "ville"
  }
  EXPECT_EQ(ends, (std::vector<std::size_t>{3, 10, 16}));
  EXPECT_EQ(fields, (std::vector<std::string_view>{"nom", "pr\xE9nom", "ville"}));
  EXPECT_EQ(trouve::find_first_not_of(" \t mot", " \t"), 3U);
}

TEST(ByteSet, TheExamplesOfTheHeader) {
  EXPECT_EQ(trouve::find_first_of("nom;pr\xE9nom", ",;"), 3U);
  EXPECT_EQ(trouve::find_first_not_of(" \t mot", " \t"), 3U);
  std::vector<std::size_t> found;
  for (const std::size_t at : trouve::byte_set(",\n").all("a,b\nc")) found.push_back(at);
  EXPECT_EQ(found, (std::vector<std::size_t>{1, 3}));
}

// Prose, where the scans run long between members.
TEST(ByteSet, AgreesOnProse) {
  const std::string text = trouve::testing::prose(1 << 16);
  for (const std::string set : {"\n", "Zq", "XYZ#", "0123456789", ",.;:!?", "\xE9\xE8\xE0\xF9"}) {
    agrees_near_the_ends(text, set, 2);
    const trouve::byte_set prepared(set);
    EXPECT_EQ(prepared.find_first_of(text, 1000), text.find_first_of(set, 1000)) << set;
    EXPECT_EQ(prepared.find_last_of(text, 60000), text.find_last_of(set, 60000)) << set;
  }
  const std::string blanks = " \t";
  std::string run(1 << 17, ' ');
  for (std::size_t i = 0; i < run.size(); i += 7) run[i] = '\t';
  run.back() = 'x';
  EXPECT_EQ(trouve::find_first_not_of(run, blanks), run.size() - 1);
  EXPECT_EQ(trouve::byte_set(blanks).find_last_not_of(run, run.size() - 2), npos);
}

// The scans' rounds of four aligned steps (scan.hpp's class_forward), and
// their mirror backwards: a lone member at the last byte of the text (the
// first, backwards), on texts of every length from one step to ten at every
// alignment of their start, so that some end exactly where a round does
// and others at every place of a round or a step.
using SetsByWay = trouve::testing::each_way;

TEST_P(SetsByWay, AMemberAtTheEndOfEveryRound) {
  const way w = this_way();
  std::string buffer(700 + 64, 'x');
  for (const std::string_view set : {",", ",;:", "0123456789\t\n\r ,;:!?"}) {
    const auto c = class_for(set);
    const auto not_x = class_for("x", true);
    for (std::size_t shift = 0; shift < 64; ++shift) {
      for (std::size_t n = 64; n <= 700; ++n) {
        std::fill(buffer.begin(), buffer.end(), 'x');
        const std::string_view text(buffer.data() + shift, n);
        buffer[shift + n - 1] = set[0];
        const auto where = [&] {
          return std::string(trouve::internal::name(w)) + ": set \"" + std::string(set) +
                 "\", text of " + std::to_string(n) + " at alignment " + std::to_string(shift);
        };
        ASSERT_EQ(trouve::internal::first_in(text, 0, c, w), n - 1) << where();
        ASSERT_EQ(trouve::internal::first_in(text, 0, not_x, w), n - 1) << where() << ", not";
        buffer[shift + n - 1] = 'x';
        buffer[shift] = set[0];
        ASSERT_EQ(trouve::internal::last_in(text, n - 1, c, w), 0U) << where() << ", backwards";
        ASSERT_EQ(trouve::internal::last_in(text, n - 1, not_x, w), 0U)
            << where() << ", not, backwards";
      }
    }
  }
}

TROUVE_EVERY_WAY(SetsByWay);

// The count of one byte (a finder's of one byte, exact or under a folding):
// every length to 300, so that the whole steps and the last one shifted
// past them are all reached, with the byte dense, sparse and at both ends.
using CountByWay = trouve::testing::each_way;

TEST_P(CountByWay, EveryByteOfTextsOfEveryLength) {
  const way w = this_way();
  std::mt19937 random(19);
  for (std::size_t n = 0; n <= 300; ++n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = "eEa\xE9\xC9"[random() % 5];
    if (n > 0) bytes.front() = bytes.back() = 'E';
    const fenced_text text(bytes);
    // 'e' exactly, and either case of 'e' and of e acute (lower case, with
    // the loose bit 0x20).
    for (const auto& [b, loose] : {std::pair{'e', '\0'}, {'e', ' '}, {'\xE9', ' '}}) {
      const char byte = b;
      const char bit = loose;
      const auto expected = static_cast<std::size_t>(
          std::ranges::count_if(bytes, [&](char c) { return static_cast<char>(c | bit) == byte; }));
      ASSERT_EQ(trouve::internal::count_of(text.view(), static_cast<unsigned char>(byte),
                                           static_cast<unsigned char>(bit), w),
                expected)
          << trouve::internal::name(w) << ", text of " << n;
    }
  }
  EXPECT_EQ(trouve::finder("e").count("\xC9t\xE9 en \xE9"
                                      "cole"),
            2U);
  EXPECT_EQ(trouve::finder("\xE9", trouve::fold::latin1)
                .count("\xC9t\xE9 en \xE9"
                       "cole"),
            3U);
}

TROUVE_EVERY_WAY(CountByWay);

}  // namespace
