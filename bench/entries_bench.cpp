// The library's own entries against their peers, on the same bytes in one
// run: a finder prepared once over 1 MiB of short texts (against Hyperscan's
// database and the Horspool searcher, prepared once too, and the one-shot
// calls), rfind over a whole text beside the forward search, and every
// occurrence against loops of memmem, std::string_view::find and memchr.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.hpp"

namespace bench {

std::vector<row> entry_rows() {
  std::vector<row> all;
  // A finder prepared once over 1 MiB of short
  // texts, against the peers prepared once too (Hyperscan's database, the
  // Horspool searcher) and the one-shot calls.
  for (const std::size_t size : {16U, 64U, 256U, 1024U, 4096U}) {
    for (const char* pattern : {"Zurich", " Zurich"}) {
      for (const bool at_end : {true, false}) {
        all.push_back(
            {"prepared",
             std::to_string(size) + " B, '" + pattern + "'" + (at_end ? " at the end" : " absent"),
             [=]() -> const input& { return batch_of(size, pattern, at_end); },
             {FINDER, INDEX, MEMMEM, FIND, HYPERSCAN, BMH}});
      }
    }
  }
  // rfind over a whole text (absent patterns), beside the forward search.
  for (const std::size_t size : {64 * mib, 128 * kib}) {
    for (const std::size_t length : {2U, 4U, 8U, 16U, 64U}) {
      all.push_back({"rfind",
                     (size == 64 * mib ? "64 MiB" : "128 KiB") + std::string(", natural/") +
                         std::to_string(length),
                     [=]() -> const input& {
                       return size == 64 * mib ? prose(size, length) : prose_in_turn(size, length);
                     },
                     {RFIND, SV_RFIND, INDEX, MEMCHR}});
    }
  }
  // Every occurrence in 64 MiB of prose, of frequent and rare words, and of
  // its most frequent letter, where a loop of memchr is the peer too.
  for (const char* word : {"e", "de ", "la ", " et ", "jardin", "gouvernement", "oiseau bleu"}) {
    std::vector<column> loops = {ALL, MEMMEM_ALL, FIND_ALL};
    if (word[1] == '\0') loops.push_back(MEMCHR_ALL);
    all.push_back({"all", std::string("'") + word + "'",
                   [=]() -> const input& {
                     return kept(std::string("all/") + word, [=] {
                       return input{{}, natural_text(), word, '\x01', 0};
                     });
                   },
                   loops});
  }
  return all;
}

void print_entry_tables(const table_reporter& times, const std::vector<row>& all) {
  double worst_peer = 1e9;
  std::printf("\n### A finder prepared once, over 1 MiB of short texts: ns a text\n\n");
  std::printf(
      "| texts | finder | index (one-shot) | memmem | find | hyperscan | bmh |"
      " fastest peer / finder |\n|---|---|---|---|---|---|---|---|\n");
  for (const row& r : all) {
    if (r.group != "prepared" || times.time(r, FINDER) <= 0) continue;
    const input& in = r.make();
    const std::size_t count = in.text.size() / in.slice;
    const auto texts = static_cast<double>(count);
    const auto each = [&](column c) { return times.time(r, c) / texts; };
    double fastest = 1e18;
    for (const column p : {MEMMEM, FIND, HYPERSCAN, BMH}) {
      if (times.time(r, p) > 0) fastest = std::min(fastest, each(p));
    }
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %s |\n", r.label.c_str(),
                each(FINDER), each(INDEX), each(MEMMEM), each(FIND), each(HYPERSCAN), each(BMH),
                ratio(fastest, each(FINDER)).c_str());
    worst_peer = std::min(worst_peer, fastest / each(FINDER));
  }
  std::printf("\nprepared: fastest peer / finder at worst %.2f (goal >= 1)\n", worst_peer);

  double worst_forward = 1e9;
  double worst_standard = 1e9;
  std::printf("\n### rfind over the whole text, absent patterns\n\n");
  std::printf(
      "| input | rfind | find (index) / rfind | string_view::rfind / rfind | rfind / memchr |\n"
      "|---|---|---|---|---|\n");
  for (const row& r : all) {
    if (r.group != "rfind" || times.time(r, RFIND) <= 0) continue;
    const auto bytes = static_cast<double>(r.make().text.size());
    const double t = times.time(r, RFIND);
    std::printf("| %s | %s | %s | %s | %s |\n", r.label.c_str(), speed(bytes, t).c_str(),
                ratio(times.time(r, INDEX), t).c_str(), ratio(times.time(r, SV_RFIND), t).c_str(),
                ratio(t, times.time(r, MEMCHR)).c_str());
    worst_forward = std::min(worst_forward, times.time(r, INDEX) / t);
    worst_standard = std::min(worst_standard, times.time(r, SV_RFIND) / t);
  }
  std::printf(
      "\nrfind: find / rfind at worst %.2f (goal >= 0.8); string_view::rfind / rfind at worst "
      "%.2f\n",
      worst_forward, worst_standard);

  worst_peer = 1e9;
  std::printf("\n### Every occurrence in 64 MiB of prose\n\n");
  std::printf(
      "| word | matches | all | memmem loop / all | string_view::find loop / all | memchr loop / "
      "all |\n"
      "|---|---|---|---|---|---|\n");
  for (const row& r : all) {
    if (r.group != "all" || times.time(r, ALL) <= 0) continue;
    const input& in = r.make();
    const auto bytes = static_cast<double>(in.text.size());
    const double t = times.time(r, ALL);
    std::printf("| %s | %zu | %s | %s | %s | %s |\n", r.label.c_str(), occurrences(in),
                speed(bytes, t).c_str(), ratio(times.time(r, MEMMEM_ALL), t).c_str(),
                ratio(times.time(r, FIND_ALL), t).c_str(),
                ratio(times.time(r, MEMCHR_ALL), t).c_str());
    for (const column p : {MEMMEM_ALL, FIND_ALL, MEMCHR_ALL}) {
      if (times.time(r, p) > 0) worst_peer = std::min(worst_peer, times.time(r, p) / t);
    }
  }
  std::printf("\nall: fastest loop / all at worst %.2f (goal >= 1)\n", worst_peer);
}

}  // namespace bench
