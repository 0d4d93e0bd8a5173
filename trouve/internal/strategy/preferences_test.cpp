// The table of preferences by kind of processor: which entry each kind
// reads, and every entry's choices taken on this machine, so that each is
// right wherever it runs, whichever processor the tests have.
#include "trouve/internal/strategy/preferences.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/internal/strategy/sets.hpp"
#include "trouve/testing/prose.hpp"

namespace {

using trouve::internal::maker;
using trouve::internal::preference_for;
using trouve::internal::preferences;
using trouve::internal::way;

TEST(Preferences, EachKindOfProcessorReadsItsEntry) {
  struct kind_case {
    trouve::internal::processor_kind kind;
    const char* entry;  // the start of its entry's name
  };
  const kind_case cases[] = {
      {{maker::AMD, 23, 0x01}, "AMD family 23"},  // the first Zen generation
      {{maker::AMD, 23, 0x31}, "AMD family 23"},  // the second
      {{maker::AMD, 25, 0x01}, "AMD family 25, other"},
      {{maker::AMD, 25, 0x21}, "AMD family 25, other"},
      {{maker::AMD, 25, 0x11}, "AMD family 25, models 0x10"},
      {{maker::AMD, 25, 0x61}, "AMD family 25, models 0x60"},
      {{maker::AMD, 25, 0xA0}, "AMD family 25, models 0xA0"},
      {{maker::AMD, 26, 0x02}, "AMD family 26"},
      {{maker::INTEL, 6, 0x8F}, "any other"},
      {{maker::OTHER, 0, 0}, "any other"},
  };
  for (const kind_case& c : cases) {
    const std::string_view name = preference_for(c.kind).name;
    EXPECT_EQ(name.substr(0, std::string_view(c.entry).size()), c.entry)
        << "family " << c.kind.family << ", model " << c.kind.model;
  }
  // Every entry says what it rests on, and the last matches any processor.
  for (const auto& entry : preferences) EXPECT_NE(std::string_view(entry.figures), "");
  EXPECT_EQ(&preference_for({maker::INTEL, 0, 0}), &preferences[std::size(preferences) - 1]);
#if TROUVE_INTERNAL_X86
  const auto& here = trouve::internal::this_processor();
  EXPECT_NE(here.family, 0U) << "no family read from the processor";
  std::printf("this processor: family %u, model 0x%X, entry \"%s\"\n", here.family, here.model,
              preference_for(here).name);
#endif
}

// Each entry's ways, as a processor of its kind would take them here (the
// widest available up to the entry's): available, within the entry, and
// right on a text in the caches and one read from memory, for the
// substring search and a set of bytes.
TEST(Preferences, EveryEntrysWaysSearchRightOnThisMachine) {
  const std::string cached = trouve::testing::prose(128 << 10);
  const std::string read_from_memory = trouve::testing::prose(trouve::internal::from_memory + 4000);
  ASSERT_TRUE(trouve::internal::read_from_memory(read_from_memory.size()));
  std::set<std::pair<way, bool>> searched;  // entries that share a way search once
  for (const auto& entry : preferences) {
    for (const bool from_memory : {false, true}) {
      const way w = trouve::internal::widest_allowed(entry, from_memory);
      const way cap = from_memory ? entry.widest_from_memory : entry.widest;
      ASSERT_TRUE(trouve::internal::available(w)) << entry.name;
      ASSERT_LE(trouve::internal::width_rank(w), trouve::internal::width_rank(cap)) << entry.name;
      if (!searched.insert({w, from_memory}).second) continue;
      const std::string& text = from_memory ? read_from_memory : cached;
      for (const std::string_view pattern : {"Zurichois absent", "le", "des ", "xq"}) {
        ASSERT_EQ(trouve::internal::find(text, pattern, w), text.find(pattern))
            << entry.name << ", " << trouve::internal::name(w) << ", '" << pattern << "'";
        ASSERT_EQ(trouve::internal::rfind(text, pattern, w), text.rfind(pattern))
            << entry.name << ", " << trouve::internal::name(w) << ", '" << pattern << "'";
      }
      std::uint64_t member[4] = {};
      trouve::detail::bits_of("#@~", false, member);
      const auto c = trouve::detail::class_of(member);
      ASSERT_EQ(trouve::internal::first_in(text, 0, c, w), text.find_first_of("#@~")) << entry.name;
    }
  }
}

}  // namespace
