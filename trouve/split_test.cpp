// split against a plain oracle, Python's str.split written out: a loop of
// std::string_view's find_first_of (a set) or find (a pattern), each field
// up to the next separator, the next search from its end.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve::npos;

static_assert(std::ranges::forward_range<trouve::fields<trouve::byte_set>>);
static_assert(std::ranges::view<trouve::fields<trouve::byte_set>>);
static_assert(std::ranges::view<trouve::fields<trouve::finder>>);
static_assert(
    std::same_as<std::ranges::range_value_t<trouve::fields<trouve::finder>>, std::string_view>);

std::vector<std::string_view> oracle(std::string_view text, std::string_view separators,
                                     bool by_set) {
  if (!by_set && separators.empty()) return {text};
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at =
        by_set ? text.find_first_of(separators, from) : text.find(separators, from);
    out.push_back(text.substr(from, (at == npos ? text.size() : at) - from));
    if (at == npos) return out;
    from = at + (by_set ? 1 : separators.size());
  }
}

template <class Range>
std::vector<std::string_view> collected(const Range& fields) {
  std::vector<std::string_view> out;
  for (const std::string_view field : fields) out.push_back(field);
  return out;
}

// Both kinds of separators on one text, on an exact-size copy: the fields,
// their count by std::ranges, and each field a view into the text.
void agrees(std::string_view bytes, std::string_view separators) {
  const trouve::testing::fenced_text copy(bytes);
  const std::string_view text = copy.view();
  const auto where = [&] {
    return "text of " + std::to_string(text.size()) + ", separators '" + std::string(separators) +
           "'";
  };
  const auto by_set = trouve::split(text, trouve::byte_set(separators));
  const std::vector<std::string_view> set_fields = oracle(text, separators, true);
  ASSERT_EQ(collected(by_set), set_fields) << where() << ", by a set";
  ASSERT_EQ(static_cast<std::size_t>(std::ranges::distance(by_set)), set_fields.size()) << where();
  const auto by_pattern = trouve::split(text, trouve::finder(separators));
  const std::vector<std::string_view> pattern_fields = oracle(text, separators, false);
  ASSERT_EQ(collected(by_pattern), pattern_fields) << where() << ", by a pattern";
  for (const std::string_view field : by_pattern) {
    ASSERT_TRUE(field.data() >= text.data() &&
                field.data() + field.size() <= text.data() + text.size())
        << where() << ", a field outside the text";
  }
}

TEST(Split, TheEdges) {
  for (const char* text :
       {"", ",", ",,", "a", "a,", ",a", "a,,b", "a,b,c", "--", "a----b", "aaa", "nom--ville--"}) {
    for (const char* separators : {",", "--", "aa", ",-", ""}) {
      agrees(text, separators);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(collected(trouve::split("a,,b", trouve::byte_set(","))),
            (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(collected(trouve::split("", trouve::byte_set(","))),
            (std::vector<std::string_view>{""}));
  // The null view as the text and as the separators.
  EXPECT_EQ(collected(trouve::split(std::string_view{}, trouve::finder(","))).size(), 1U);
  EXPECT_EQ(collected(trouve::split("a,b", trouve::byte_set(std::string_view{}))).size(), 1U);
  EXPECT_EQ(collected(trouve::split("a,b", trouve::finder(std::string_view{}))).size(), 1U);
}

// Tiny alphabets, where separators crowd and abut, at every length around
// a step of 64 (the set's and the finder's searches take their vectors).
TEST(Split, TinyAlphabetsAtEverySize) {
  std::mt19937 random(29);
  for (std::size_t n = 0; n <= 200; ++n) {
    std::string text(n, 'a');
    for (char& c : text) c = "ab,\n"[random() % 4];
    for (const char* separators : {",", ",\n", "ab", "a", ",a,"}) {
      agrees(text, separators);
      if (HasFatalFailure()) return;
    }
  }
}

// Long fields and short ones: prose by its line ends and by a word, and a
// CSV of short fields.
TEST(Split, ProseAndCsv) {
  const std::string prose = trouve::testing::prose(1 << 17);
  agrees(prose, "\n");
  agrees(prose, ".;");
  agrees(prose, "de la ");
  const std::string block = "nom,pr\xE9nom,,ville\n12,\xC9lise,x,Z\xFCrich\n";
  std::string csv;
  std::ptrdiff_t blocks = 0;
  for (; csv.size() < 50000; ++blocks) csv += block;
  agrees(csv, ",\n");
  // With std::ranges algorithms. (Not with views::transform here: clang 14
  // cannot compile it over any range with GCC 12's library.)
  const auto lines = trouve::split(csv, trouve::byte_set("\n"));
  EXPECT_EQ(std::ranges::count(lines, std::string_view("nom,pr\xE9nom,,ville")), blocks);
  EXPECT_EQ(std::ranges::max(lines, {}, &std::string_view::size).size(), 17U);
}

}  // namespace

namespace {

trouve::detail::byte_seek seek_of(std::string_view bytes) {
  std::uint64_t member[4] = {};
  trouve::detail::bits_of(bytes, false, member);
  return trouve::detail::byte_seek(trouve::detail::class_of(member));
}

// One separator byte is memchr's, one call a field, which leaves the next
// fields' separators unsought; any other set finds the separators of the 64
// bytes ahead with each one and keeps them. (Made to take the set's path
// for one byte, it fails here on x86.)
TEST(Split, OneByteIsSoughtByMemchrAField) {
  const std::string_view line = "a,b;c,d";
  for (const auto& [bytes, ends] :
       {std::pair{std::string_view(","), std::vector<std::size_t>{1, 5, 7}},
        std::pair{std::string_view(",;"), std::vector<std::size_t>{1, 3, 5, 7}}}) {
    const trouve::detail::byte_seek seek = seek_of(bytes);
    std::uint64_t pending = 0;
    std::size_t base = 0;
    std::vector<std::size_t> found;
    std::vector<std::uint64_t> pendings;
    for (std::size_t from = 0; from <= line.size();) {
      found.push_back(seek.field_end(line, from, pending, base));
      pendings.push_back(pending);
      from = found.back() + 1;
    }
    EXPECT_EQ(found, ends) << bytes;
    // Nothing kept for one byte. (Two bytes keep the line's next separators
    // where the way finds them with the first: x86's do.)
    if (bytes.size() == 1) {
      for (const std::uint64_t kept : pendings) EXPECT_EQ(kept, 0U) << bytes;
    }
  }
}

}  // namespace
