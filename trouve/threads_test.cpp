// Several threads on shared finders (exact, folded, and under fold::utf8), their copies and the
// ranges of `all`, on a shared byte_set and on shared sets of patterns,
// all starting together before any search of this program has run, so that
// the library's first choice of a way is made under contention; every answer
// against std::string_view. Built alone, so that no other test has searched
// first, and run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/trouve.hpp"

namespace {

TEST(Threads, ShareFindersCopiesRangesAndByteSets) {
  // Texts and patterns of every path: short, in the caches, with a rare
  // byte, periodic (the filters give up), and a text big enough for the way
  // taken out of the caches.
  std::string periodic;
  while (periodic.size() < 50000) periodic += "aaaaaaab";
  const std::string prose = trouve::testing::prose(std::size_t{9} << 20);
  const std::vector<std::pair<std::string_view, std::string>> inputs = {
      {"la voiture du voisin", "voisin"},
      {std::string_view(prose).substr(0, 5000), "Zurich"},
      {std::string_view(prose).substr(0, 200000), "toujours triste"},
      {periodic, std::string(8, 'a')},
      {periodic, std::string(40, 'a')},
      {prose, "la vie est belle"},
  };
  std::vector<trouve::finder> finders;
  finders.reserve(inputs.size());
  for (const auto& input : inputs) finders.emplace_back(input.second);
  // A set of one byte, of three, and one for the tables (the threads of odd
  // number search for sets first).
  const std::vector<std::string> sets = {"Z", ",.Z", "0123456789ABCDEFZ"};
  std::vector<trouve::byte_set> byte_sets;
  byte_sets.reserve(sets.size());
  for (const std::string& set : sets) byte_sets.emplace_back(set);
  // The same patterns in capitals, folded, with their answers made before
  // (by the standard, on the texts in lower case).
  std::vector<trouve::finder> folded;
  std::vector<trouve::finder> folded_utf8;  // the same under fold::utf8: the prose has no
                                            // character that folds to an ASCII letter
  std::vector<std::pair<std::size_t, std::size_t>> folded_answers;
  const auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  for (const auto& input : inputs) {
    std::string capitals = input.second;
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    folded.emplace_back(capitals, trouve::fold::ascii);
    folded_utf8.emplace_back(capitals, trouve::fold::utf8);
    const std::string text = lower(input.first);
    folded_answers.emplace_back(text.find(lower(capitals)), text.rfind(lower(capitals)));
  }

  // A set of every input's pattern, and one of a hundred (searched by the
  // buckets and by the automaton), on the first 100,000 bytes of each text,
  // with their counts made before by a loop of std::string_view::find (the
  // leftmost-first matches, each pattern's next occurrence kept).
  std::vector<std::string> words;
  words.reserve(inputs.size());
  for (const auto& input : inputs) words.push_back(input.second);
  std::vector<std::string> hundred = words;
  for (int i = 0; hundred.size() < 100; ++i) hundred.push_back("mot" + std::to_string(i) + "e");
  const trouve::patterns few(words);
  const trouve::patterns many(hundred);
  const auto leftmost_first = [](std::string_view text, const std::vector<std::string>& list) {
    std::vector<std::size_t> next(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) next[i] = text.find(list[i]);
    std::size_t count = 0;
    for (std::size_t from = 0;; ++count) {
      std::size_t best = std::string_view::npos;
      std::size_t winner = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (next[i] != std::string_view::npos && next[i] < from) next[i] = text.find(list[i], from);
        if (next[i] < best) best = next[i], winner = i;
      }
      if (best == std::string_view::npos) return count;
      from = best + list[winner].size();
    }
  };
  std::vector<std::pair<std::size_t, std::size_t>> set_answers;
  for (const auto& input : inputs) {
    const std::string_view head = input.first.substr(0, 100000);
    set_answers.emplace_back(leftmost_first(head, words), leftmost_first(head, hundred));
  }

  constexpr int threads = 4;
  std::latch start(threads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> running;
  running.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::size_t i = (k + static_cast<std::size_t>(t)) % inputs.size();
        const std::string_view text = inputs[i].first;
        const std::string_view pattern = inputs[i].second;
        const std::string_view set = sets[i % sets.size()];
        const trouve::byte_set& bytes = byte_sets[i % sets.size()];
        const auto sets_agree = [&] {
          if (bytes.find_first_of(text) != text.find_first_of(set)) ++wrong;
          if (bytes.find_last_not_of(text) != text.find_last_not_of(set)) ++wrong;
          if (trouve::find_last_of(text, set) != text.find_last_of(set)) ++wrong;
          if (trouve::find_first_not_of(text, set) != text.find_first_not_of(set)) ++wrong;
        };
        if (t % 2 == 1) sets_agree();
        const trouve::finder copy = finders[i];  // shares the prepared state
        if (trouve::find(text, pattern) != text.find(pattern)) ++wrong;
        if (trouve::rfind(text, pattern) != text.rfind(pattern)) ++wrong;
        if (finders[i].find(text, 1) != text.find(pattern, 1)) ++wrong;
        if (copy.rfind(text) != text.rfind(pattern)) ++wrong;
        if (folded[i].find(text) != folded_answers[i].first) ++wrong;
        if (trouve::finder(folded[i]).rfind(text) != folded_answers[i].second) ++wrong;
        if (folded_utf8[i].find(text) != folded_answers[i].first) ++wrong;
        if (folded_utf8[i].rfind(text) != folded_answers[i].second) ++wrong;
        if (trouve::find(text, folded[i].pattern(), trouve::fold::ascii) !=
            folded_answers[i].first) {
          ++wrong;
        }
        std::size_t count = 0;
        for (const std::size_t at : copy.all(text.substr(0, 100000))) {
          if (text.compare(at, pattern.size(), pattern) != 0) ++wrong;
          ++count;
        }
        if (count != trouve::testing::every_occurrence(text.substr(0, 100000), pattern).size()) {
          ++wrong;
        }
        if (finders[i].count(text.substr(0, 100000)) != count) ++wrong;
        const auto members = static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [&](char c) { return set.find(c) != std::string::npos; }));
        if (bytes.count(text) != members) ++wrong;
        if (t % 2 == 0) sets_agree();
        const std::string_view head = text.substr(0, 100000);
        const trouve::patterns shared = t % 2 == 0 ? few : many;  // a copy, the state shared
        if (few.count(head) != set_answers[i].first) ++wrong;
        if (shared.count(head) != (t % 2 == 0 ? set_answers[i].first : set_answers[i].second)) {
          ++wrong;
        }
        if (many.contains(head) != (set_answers[i].second != 0)) ++wrong;
      }
    });
  }
  for (std::thread& t : running) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
