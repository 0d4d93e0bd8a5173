// replace_all against a plain oracle, Python's str.replace written out:
// every occurrence found left to right in the text mapped to lower case,
// each search from the end of the last match, the pieces between copied
// from the text as it was given; the empty pattern before every byte and
// after the last.
#include "trouve/replace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/folding.hpp"
#include "trouve/testing/prose.hpp"

namespace {

using trouve::fold;
using trouve::npos;

std::string oracle(std::string_view text, std::string_view pattern, std::string_view replacement,
                   fold f) {
  std::string out;
  if (pattern.empty()) {
    for (const char byte : text) {
      out += replacement;
      out += byte;
    }
    return out += replacement;
  }
  const std::string low_text = trouve::testing::lowered(text, f);
  const std::string low_pattern = trouve::testing::lowered(pattern, f);
  std::size_t from = 0;
  for (std::size_t at = low_text.find(low_pattern); at != npos;
       at = low_text.find(low_pattern, from)) {
    out += text.substr(from, at - from);
    out += replacement;
    from = at + pattern.size();
  }
  return out += text.substr(from);
}

// Every form on one input: the new string, appended to a string that holds
// something already, and by a finder; on an exact-size copy of the text.
void agrees(std::string_view bytes, std::string_view pattern, std::string_view replacement,
            fold f) {
  const trouve::testing::fenced_text copy(bytes);
  const std::string_view text = copy.view();
  const std::string expected = oracle(text, pattern, replacement, f);
  const auto where = [&] {
    return "text of " + std::to_string(text.size()) + ", pattern '" + std::string(pattern) +
           "', replacement '" + std::string(replacement) + "', folding " +
           std::to_string(static_cast<int>(f));
  };
  ASSERT_EQ(trouve::replace_all(text, pattern, replacement, f), expected) << where();
  std::string out = "before:";
  trouve::replace_all(text, pattern, replacement, out, f);
  ASSERT_EQ(out, "before:" + expected) << where() << ", appended";
  const trouve::finder prepared(pattern, f);
  ASSERT_EQ(trouve::replace_all(prepared, text, replacement), expected) << where() << ", finder";
  out.assign(1, 'x');  // (not `= "x"`: GCC 12 warns of a false overlap there)
  trouve::replace_all(prepared, text, replacement, out);
  ASSERT_EQ(out, "x" + expected) << where() << ", finder, appended";
}

TEST(ReplaceAll, TheEdges) {
  struct edge {
    const char* text;
    const char* pattern;
    const char* replacement;
  };
  const edge edges[] = {
      {"", "", ""},         {"", "", "-"},       {"ab", "", "-"},       {"", "a", "b"},
      {"a", "a", ""},       {"aaaa", "aa", "b"}, {"aaa", "aa", "b"},    {"aaa", "a", "aa"},
      {"abc", "abcd", "x"}, {"abc", "abc", ""},  {"ab", "b", "bbbbbb"}, {"voiture", "tu", "TU"},
  };
  for (const edge& e : edges) {
    for (const fold f : {fold::none, fold::ascii, fold::latin1}) {
      agrees(e.text, e.pattern, e.replacement, f);
      if (HasFatalFailure()) return;
    }
  }
  // The null view, as text, pattern and replacement.
  EXPECT_EQ(trouve::replace_all(std::string_view{}, std::string_view{}, std::string_view{}), "");
  EXPECT_EQ(trouve::replace_all("ab", std::string_view{}, "-"), "-a-b-");
  EXPECT_EQ(trouve::replace_all("ab", "a", std::string_view{}), "b");
}

// Tiny alphabets, where matches crowd, overlap and abut, at every length
// around a step of 64; the replacement shorter, as long and longer, and
// one that holds the pattern (never searched again).
TEST(ReplaceAll, TinyAlphabetsAtEverySize) {
  std::mt19937 random(23);
  const std::vector<std::string> patterns = {"a",    "aa", "aba", "Ab", std::string("\xE9") + 'A',
                                             "abaab"};
  const std::vector<std::string> replacements = {"", "x", "yy", "zzzzzzz", "aa"};
  for (std::size_t n = 0; n <= 140; ++n) {
    std::string text(n, 'a');
    for (char& c : text) c = "aAb\xE9\xC9"[random() % 5];
    for (const std::string& pattern : patterns) {
      for (const std::string& replacement : replacements) {
        for (const fold f : {fold::none, fold::ascii, fold::latin1}) {
          agrees(text, pattern, replacement, f);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Prose: a frequent word, a rare one and one in capitals, folded.
TEST(ReplaceAll, Prose) {
  const std::string text = trouve::testing::prose(1 << 18);
  agrees(text, "de ", "DE ", fold::none);
  agrees(text, "e", "", fold::none);
  agrees(text, "Zurichois", "x", fold::none);
  agrees(text, "LA ", "les ", fold::ascii);
  agrees(text, "\xC9T\xC9", "\xE9t\xE9", fold::latin1);
}

// A pattern with a rare byte is looked for by memchr on it while its places
// are mostly occurrences, and by the scan from where they stop paying:
// occurrences before, among and after the decoys that end the memchr, the
// rare byte first, inside and last; replaced, counted and iterated.
TEST(ReplaceAll, ARareByteAmongDecoysThenTheScan) {
  const auto with = [](std::string text, std::string_view piece, std::size_t every) {
    for (std::size_t at = 0; at + piece.size() <= text.size(); at += every) {
      std::copy(piece.begin(), piece.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return text;
  };
  for (const std::string_view pattern : {"Zurich", "deZ", "aZb", "ZZ"}) {
    const std::string occurrences = with(std::string(4000, '.'), pattern, 50);
    const std::string decoys = with(std::string(30000, '.'), "Z", 3);
    const std::string sparse = with(std::string(20000, '.'), pattern, 700);
    const auto joined = [](std::initializer_list<std::string_view> pieces) {
      std::string out;
      for (const std::string_view piece : pieces) out += piece;
      return out;
    };
    for (const std::string& text :
         {joined({occurrences, decoys, sparse}), joined({decoys, occurrences}),
          joined({sparse, decoys}), joined({occurrences, sparse, pattern})}) {
      agrees(text, pattern, "<>", fold::none);
      if (HasFatalFailure()) return;
      const trouve::testing::fenced_text copy(text);
      const std::vector<std::size_t> expected =
          trouve::testing::every_occurrence(copy.view(), pattern);
      const trouve::finder prepared(pattern);
      EXPECT_EQ(prepared.count(copy.view()), expected.size()) << pattern;
      const trouve::matches all = prepared.all(copy.view());
      EXPECT_EQ(std::vector<std::size_t>(all.begin(), all.end()), expected) << pattern;
    }
  }
}

}  // namespace
