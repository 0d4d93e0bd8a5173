// Views as callers hand them over: the null view (`std::string_view{}`,
// data nullptr and size 0, what a default view, an empty vector's data()
// and many C interfaces give) as the text, the pattern or the set of every
// entry, which must be answered without a call that the C or C++ standard
// leaves undefined (the undefined-behaviour sanitizer checks that in CI);
// and the ranges, which refuse a temporary string they would outlive.
#include <gtest/gtest.h>

#include <cstddef>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/strategy/search.hpp"
#include "trouve/internal/strategy/sets.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/ways.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve::npos;
using trouve::internal::name;

constexpr std::string_view null{};
static_assert(null.data() == nullptr && null.empty());

// A text and a pattern, one of them null or both, with the answers of
// std::string_view for every position.
struct row {
  const char* label;
  std::string_view text;
  std::string_view pattern;
};

const row cases[] = {
    {"null text, null pattern", null, null},
    {"null text, empty pattern", null, ""},
    {"null text, one byte", null, "a"},
    {"null text, a letter under a folding", null, "A"},
    {"null text, two bytes", null, "ab"},
    {"null text, a long pattern", null, "une aiguille dans une botte de foin"},
    {"null pattern, a text", "une botte de foin", null},
    {"null pattern, empty text", "", null},
};

constexpr std::size_t positions[] = {0, 1, 2, 17, npos - 1, npos};
constexpr trouve::fold foldings[] = {trouve::fold::none, trouve::fold::ascii, trouve::fold::latin1};
// The public entries take fold::utf8 too: on these ASCII texts and patterns
// its answers are std::string_view's as well.
constexpr trouve::fold every_folding[] = {trouve::fold::none, trouve::fold::ascii,
                                          trouve::fold::latin1, trouve::fold::utf8};

TEST(NullViews, EverySubstringEntry) {
  for (const row& c : cases) {
    const std::string_view text = c.text;
    const std::string_view pattern = c.pattern;
    for (const trouve::fold f : every_folding) {
      const trouve::finder prepared(pattern, f);
      for (const std::size_t at : positions) {
        // Without a folding, these are std::string_view's answers; the
        // pattern has no letter that a folding changes the answer for.
        EXPECT_EQ(trouve::find(text, pattern, at, f), text.find(pattern, at)) << c.label;
        EXPECT_EQ(trouve::rfind(text, pattern, at, f), text.rfind(pattern, at)) << c.label;
        EXPECT_EQ(prepared.find(text, at), text.find(pattern, at)) << c.label;
        EXPECT_EQ(prepared.rfind(text, at), text.rfind(pattern, at)) << c.label;
      }
      EXPECT_EQ(trouve::find(text, pattern, f), text.find(pattern)) << c.label;
      EXPECT_EQ(trouve::rfind(text, pattern, f), text.rfind(pattern)) << c.label;
      std::vector<std::size_t> every;
      for (const std::size_t at : prepared.all(text)) every.push_back(at);
      std::vector<std::size_t> expected;
      if (pattern.empty()) {
        for (std::size_t at = 0; at <= text.size(); ++at) expected.push_back(at);
      } else {
        for (std::size_t at = text.find(pattern); at != npos; at = text.find(pattern, at + 1)) {
          expected.push_back(at);
        }
      }
      EXPECT_EQ(every, expected) << c.label;
      // The entries built on the search: none of these cases has an
      // occurrence but the empty pattern's.
      EXPECT_EQ(prepared.count(text), every.size()) << c.label;
      EXPECT_EQ(prepared.contains(text), !every.empty()) << c.label;
      EXPECT_EQ(trouve::contains(text, pattern, f), !every.empty()) << c.label;
      EXPECT_EQ(std::ranges::distance(trouve::split(text, prepared)),
                pattern.empty() ? 1 : static_cast<std::ptrdiff_t>(every.size()) + 1)
          << c.label;
      std::string replaced;
      for (const char byte : text) replaced.append(pattern.empty() ? "<>" : "").push_back(byte);
      if (pattern.empty()) replaced += "<>";
      EXPECT_EQ(trouve::replace_all(text, pattern, "<>", f), replaced) << c.label;
      EXPECT_EQ(trouve::replace_all(prepared, text, null), std::string(text)) << c.label;
      trouve::block_finder pieces(prepared);
      trouve::block_replacer replacer(prepared, "<>");
      std::vector<std::size_t> in_pieces;
      std::string replaced_in_pieces;
      for (const std::string_view block : {null, text, null}) {
        pieces.feed(block, [&](std::size_t at) { in_pieces.push_back(at); });
        replacer.feed(block, [&](std::string_view piece) { replaced_in_pieces += piece; });
      }
      pieces.finish([&](std::size_t at) { in_pieces.push_back(at); });
      replacer.finish([&](std::string_view piece) { replaced_in_pieces += piece; });
      EXPECT_EQ(in_pieces, every) << c.label;
      EXPECT_EQ(replaced_in_pieces, replaced) << c.label;
      const char* begin = text.data();
      const char* end = text.data() + text.size();
      const auto [first, last] = prepared(begin, end);
      const std::size_t found = text.find(pattern);
      EXPECT_EQ(first, found == npos ? end : begin + found) << c.label;
      static_cast<void>(last);
      EXPECT_EQ(prepared.find_match(text).offset, found) << c.label;
      EXPECT_EQ(prepared.match_size(text, 0), pattern.empty() ? 0 : npos) << c.label;
    }
    EXPECT_EQ(trouve::find(text, pattern), text.find(pattern)) << c.label;
    EXPECT_EQ(trouve::rfind(text, pattern), text.rfind(pattern)) << c.label;
    if (pattern.empty()) continue;
    for (const auto w : trouve::testing::usable_ways()) {
      for (const trouve::fold f : foldings) {
        EXPECT_EQ(trouve::internal::find(text, pattern, w, nullptr, f), npos)
            << c.label << ", " << name(w);
        EXPECT_EQ(trouve::internal::rfind(text, pattern, w, nullptr, f), npos)
            << c.label << ", " << name(w);
      }
    }
  }
}

TEST(NullViews, EverySetEntry) {
  const std::string_view sets[] = {null, ",", ",;", ",;:", "0123456789", "abcdefghijklmnopqrstu"};
  const std::string_view texts[] = {null, "nom;ville"};
  for (const std::string_view text : texts) {
    for (const std::string_view set : sets) {
      if (!text.empty() && !set.empty()) continue;  // one of them null
      const trouve::byte_set prepared(set);
      const std::string label = std::string(text) + " / " + std::string(set);
      for (const std::size_t at : positions) {
        EXPECT_EQ(trouve::find_first_of(text, set, at), text.find_first_of(set, at)) << label;
        EXPECT_EQ(trouve::find_last_of(text, set, at), text.find_last_of(set, at)) << label;
        EXPECT_EQ(trouve::find_first_not_of(text, set, at), text.find_first_not_of(set, at))
            << label;
        EXPECT_EQ(trouve::find_last_not_of(text, set, at), text.find_last_not_of(set, at)) << label;
        EXPECT_EQ(prepared.find_first_of(text, at), text.find_first_of(set, at)) << label;
        EXPECT_EQ(prepared.find_last_of(text, at), text.find_last_of(set, at)) << label;
        EXPECT_EQ(prepared.find_first_not_of(text, at), text.find_first_not_of(set, at)) << label;
        EXPECT_EQ(prepared.find_last_not_of(text, at), text.find_last_not_of(set, at)) << label;
      }
      std::vector<std::size_t> every;
      for (const std::size_t at : prepared.all(text)) every.push_back(at);
      std::vector<std::size_t> expected;
      for (std::size_t at = text.find_first_of(set); at != npos;
           at = text.find_first_of(set, at + 1)) {
        expected.push_back(at);
      }
      EXPECT_EQ(every, expected) << label;
      EXPECT_EQ(prepared.count(text), expected.size()) << label;
      EXPECT_EQ(std::ranges::distance(trouve::split(text, prepared)),
                static_cast<std::ptrdiff_t>(expected.size()) + 1)
          << label;
    }
  }
}

// A range must not outlive its text: an rvalue string, which would be freed
// at the end of the full expression, is refused at compile time.
template <class Searcher, class Text>
concept ranges_over = requires(const Searcher& s, Text&& t) {
  s.all(static_cast<Text&&>(t));
};

static_assert(ranges_over<trouve::finder, std::string_view>);
static_assert(ranges_over<trouve::finder, const char (&)[4]>);
static_assert(ranges_over<trouve::finder, std::string&>);
static_assert(ranges_over<trouve::finder, const std::string&>);
static_assert(!ranges_over<trouve::finder, std::string>);
static_assert(!ranges_over<trouve::finder, const std::string>);
static_assert(ranges_over<trouve::byte_set, std::string_view>);
static_assert(ranges_over<trouve::byte_set, std::string&>);
static_assert(!ranges_over<trouve::byte_set, std::string>);
static_assert(!ranges_over<trouve::byte_set, const std::string>);

template <class Separators, class Text>
concept splits = requires(const Separators& s, Text&& t) {
  trouve::split(static_cast<Text&&>(t), s);
};

static_assert(splits<trouve::byte_set, std::string_view>);
static_assert(splits<trouve::byte_set, std::string&>);
static_assert(!splits<trouve::byte_set, std::string>);
static_assert(splits<trouve::finder, const std::string&>);
static_assert(!splits<trouve::finder, std::string>);

}  // namespace

namespace {

// The ranges' iterators need only the text: each range's separators, set
// or prepared state is the iterator's own (a copy, or a share), so an
// iterator taken from a temporary range, of a temporary finder or set,
// stays sound once they are gone, and range algorithms on a temporary
// range give iterators (they are borrowed ranges, as std::string_view).
// Before, `std::ranges::next(trouve::split(line, comma).begin(), 2)`
// compiled and read the range's freed copy of the separators: the address
// sanitizer (CI's sanitize build) reports any read of the dead temporaries
// here.
static_assert(std::ranges::borrowed_range<trouve::fields<trouve::byte_set>>);
static_assert(std::ranges::borrowed_range<trouve::fields<trouve::finder>>);
static_assert(std::ranges::borrowed_range<trouve::matches>);
static_assert(std::ranges::borrowed_range<trouve::byte_matches>);
static_assert(std::ranges::borrowed_range<trouve::pattern_matches>);

TEST(Ranges, IteratorsOutliveTheRangesTheyCameFrom) {
  // Long enough that every range searches again past its first look, with
  // separators of many halves (a byte_set's class whole) and of one byte.
  std::string line;
  for (int k = 0; k < 40; ++k) {
    line += "champ ";
    line += std::to_string(k);
    line += ",valeur;";
  }
  const std::string_view text = line;

  const auto by_comma = std::ranges::next(trouve::split(text, trouve::byte_set(",")).begin(), 2);
  EXPECT_EQ(*by_comma, "valeur;champ 2");
  const auto by_many =
      std::ranges::next(trouve::split(text, trouve::byte_set(",;\x80\xFF")).begin(), 50);
  EXPECT_EQ(*by_many, "champ 25");
  const auto by_word = std::ranges::next(trouve::split(text, trouve::finder(";ch")).begin(), 3);
  EXPECT_EQ(*by_word, "amp 3,valeur");
  EXPECT_EQ(*std::ranges::find(trouve::split(text, trouve::byte_set(",;")), "champ 39"),
            "champ 39");

  const auto occurrence = std::ranges::next(trouve::finder("valeur").all(text).begin(), 30);
  EXPECT_EQ(*occurrence, text.find("champ 30") + 9);
  const auto byte = std::ranges::next(trouve::byte_set(";").all(text).begin(), 20);
  EXPECT_EQ(*byte, text.find("champ 21") - 1);
  const auto match = std::ranges::next(trouve::patterns({"champ", "valeur"}).all(text).begin(), 40);
  EXPECT_EQ((*match).offset, text.find("champ 20"));

  // Copies go on alone, and in step with the one they were copied from.
  auto copy = by_many;
  ++copy;
  EXPECT_EQ(*copy, "valeur");
  EXPECT_EQ(std::ranges::distance(copy, std::ranges::next(copy, 5)), 5);
  EXPECT_EQ(*std::ranges::next(occurrence), text.find("champ 31") + 9);
}

}  // namespace
