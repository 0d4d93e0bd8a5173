// The substring search against its peers, on the same bytes in one run:
// common::index (trouve::find behind it) against the C library's memmem,
// std::string_view::find, Hyperscan's literal matcher (where it is
// installed; its database is compiled outside the timing), std::search with
// the Boyer-Moore-Horspool searcher, and memchr of an absent byte, which
// reads the same bytes with no search at all (the speed of memory). Beside
// them: each of index's ways of scanning, and its linear fallback (the
// two-way search) alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"

namespace bench {

namespace {

// 64 MiB of random bytes but 0x01, and an 8-byte pattern not among them.
const input& random_absent() {
  return kept("random", [] {
    std::mt19937_64 random(1);
    std::string text(64 * mib, '\0');
    for (std::size_t i = 0; i < text.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(text.data() + i, &word, 8);
    }
    std::replace(text.begin(), text.end(), '\x01', '\x02');
    std::string pattern(8, '\0');
    const std::uint64_t word = random();
    std::memcpy(pattern.data(), &word, 8);
    while (occurs(text, pattern)) ++pattern[0];
    return owning(std::move(text), std::move(pattern), '\x01');
  });
}

const input& runs_of_a(std::size_t size, const std::string& pattern) {
  return kept("a/" + std::to_string(size) + "/" + pattern,
              [=] { return owning(std::string(size, 'a'), pattern, 'x'); });
}

// Every position passes a filter on the pattern's bytes, and its comparison
// runs deep before it fails: what the filter's bound is for.
const input& filter_breaker() {
  return kept("breaker", [] {
    std::string text;
    while (text.size() < mib) text += std::string(4095, 'a') + 'x';
    return owning(std::move(text), std::string(4096, 'a'), 'y');
  });
}

// The ways that search a substring their own way: AVX512VBMI's differ
// from AVX512's in the buckets of several patterns alone.
bool substring_way(int c) { return c != WAY_AVX512VBMI && have(static_cast<column>(c)); }

const std::vector<column> every_way = {INDEX,     MEMMEM,   FIND,     HYPERSCAN,  MEMCHR,  FALLBACK,
                                       WAY_PLAIN, WAY_SSE2, WAY_AVX2, WAY_AVX512, WAY_NEON};

}  // namespace

std::vector<row> search_rows() {
  std::vector<row> all;
  std::vector<column> wide = every_way;
  wide.push_back(BMH);
  // Out of cache: 64 MiB.
  for (const std::size_t length : {2U, 3U, 4U, 6U, 8U, 12U, 16U, 32U, 64U}) {
    all.push_back({"large", "natural/" + std::to_string(length),
                   [=]() -> const input& { return prose(64 * mib, length); }, wide});
  }
  all.push_back({"large", "natural/16 at end",
                 []() -> const input& { return prose_with(64 * mib, absent_from_prose(16), true); },
                 wide});
  all.push_back({"large", "random/8", random_absent, wide});
  all.push_back({"large", "a^1M, a^4095 b",
                 []() -> const input& { return runs_of_a(mib, std::string(4095, 'a') + 'b'); },
                 wide});
  all.push_back({"large", "a^1M, a^2048 b a^2047",
                 []() -> const input& {
                   return runs_of_a(mib, std::string(2048, 'a') + 'b' + std::string(2047, 'a'));
                 },
                 wide});
  all.push_back({"large", "a^16M, aaabaaaa",
                 []() -> const input& { return runs_of_a(16 * mib, "aaabaaaa"); }, wide});
  all.push_back({"large", "(a^4095 x)^256, a^4096", filter_breaker, wide});
  // Periodic texts where nearly every position passes the filter, searched
  // for patterns of their own letters: where the search must fall back, and
  // its fallback meets glibc's on periodic patterns.
  struct periodic {
    const char* label;
    const char* block;
    std::string pattern;
  };
  const auto times = [](std::string_view block, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += block;
    return out;
  };
  for (const periodic& p :
       {periodic{"(a^7 b)^*, a^8", "aaaaaaab", std::string(8, 'a')},
        periodic{"(ab)^*, (ab)^100 aa", "ab", times("ab", 100) + "aa"},
        periodic{"(abaabaa)^*, (abaabaa)^9 b", "abaabaa", times("abaabaa", 9) + "b"}}) {
    all.push_back({"large", std::string(p.label) + ", 1 MiB",
                   [p]() -> const input& {
                     return kept(std::string("periodic/") + p.label, [&p] {
                       std::string text;
                       while (text.size() < mib) text += p.block;
                       return owning(std::move(text), p.pattern, 'x');
                     });
                   },
                   wide});
  }
  all.push_back({"large", "voiture, tu",
                 []() -> const input& {
                   return kept("voiture", [] { return owning("voiture", "tu", 'x'); });
                 },
                 wide});
  // In cache: four texts of 128 KiB searched in turn.
  for (const std::size_t length : {2U, 3U, 4U, 6U, 8U, 12U, 16U, 32U, 64U, 128U, 256U}) {
    all.push_back({"cache", "natural/" + std::to_string(length),
                   [=]() -> const input& { return prose_in_turn(128 * kib, length); }, every_way});
  }
  // Short texts: a pattern whose first byte is rare and one whose first byte
  // is common, at the end of the text or absent.
  for (const std::size_t size : {16U, 64U, 256U, 1024U, 4096U}) {
    for (const char* pattern : {"Zurich", " Zurich"}) {
      for (const bool at_end : {true, false}) {
        all.push_back(
            {"short",
             std::to_string(size) + " B, '" + pattern + "'" + (at_end ? " at the end" : " absent"),
             [=]() -> const input& { return prose_with(size, pattern, at_end); }, every_way});
      }
    }
  }
  // Text sizes from 64 B to 64 MiB, for the plot: an absent 8-byte pattern.
  for (std::size_t size = 64; size <= 64 * mib; size *= 4) {
    all.push_back({"sizes",
                   std::to_string(size),
                   [=]() -> const input& { return prose_with(size, "Zurichois", false); },
                   {INDEX, MEMMEM, FIND, HYPERSCAN, MEMCHR}});
  }
  // The ways against memchr by text size, on an absent pattern of common
  // letters: where each way stops being held by the caches.
  for (std::size_t size = 16 * kib; size <= 64 * mib; size *= 4) {
    all.push_back({"ways",
                   std::to_string(size),
                   [=]() -> const input& { return prose(size, 8); },
                   {INDEX, MEMCHR, WAY_SSE2, WAY_AVX2, WAY_AVX512, WAY_NEON}});
  }
  return all;
}

void print_search_tables(const table_reporter& times, const std::vector<row>& all) {
  const auto ways = [&](const row& r, double bytes) {
    std::string cells;
    for (int c = WAY_PLAIN; c <= WAY_NEON; ++c) {
      if (substring_way(c)) {
        cells.append(" ").append(speed(bytes, times.time(r, static_cast<column>(c)))).append(" |");
      }
    }
    return cells;
  };
  std::string way_heads;
  std::string way_rule;
  for (int c = WAY_PLAIN; c <= WAY_NEON; ++c) {
    if (substring_way(c)) {
      way_heads += std::string(" ") + column_names[c] + " |";
      way_rule += "---|";
    }
  }
  // Each peer over index (above 1: index is faster); index over memchr; the
  // fallback over memmem; then index's ways.
  double worst_peer = 1e9;
  double worst_memchr = 0;
  std::printf(
      "\n### Large texts (64 MiB of prose and random bytes; the runs of a as named) and the "
      "programs' own call\n\n");
  std::printf(
      "| input | index | memmem / index | find / index | hyperscan / index | bmh / index |"
      " index / memchr | fallback / memmem |%s\n|---|---|---|---|---|---|---|---|%s\n",
      way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "large" || times.time(r, INDEX) <= 0) continue;
    const auto bytes = static_cast<double>(r.make().text.size());
    const double t = times.time(r, INDEX);
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |%s\n", r.label.c_str(),
                speed(bytes, t).c_str(), ratio(times.time(r, MEMMEM), t).c_str(),
                ratio(times.time(r, FIND), t).c_str(), ratio(times.time(r, HYPERSCAN), t).c_str(),
                ratio(times.time(r, BMH), t).c_str(), ratio(t, times.time(r, MEMCHR)).c_str(),
                ratio(times.time(r, FALLBACK), times.time(r, MEMMEM)).c_str(),
                ways(r, bytes).c_str());
    if (r.label.rfind("natural", 0) == 0)
      worst_memchr = std::max(worst_memchr, t / times.time(r, MEMCHR));
    for (const column p : peers) {
      if (times.time(r, p) > 0) worst_peer = std::min(worst_peer, times.time(r, p) / t);
    }
  }
  std::printf(
      "\n64 MiB: index / memchr on natural text at worst %.2f (goal <= 1.11);"
      " fastest peer / index at worst %.2f (goal >= 1)\n",
      worst_memchr, worst_peer);

  worst_peer = 1e9;
  worst_memchr = 0;
  std::printf("\n### 128 KiB in cache, absent natural patterns (four texts in turn)\n\n");
  std::printf(
      "| pattern | index | index / memchr | memmem / index | find / index | hyperscan / index |"
      " fallback / memmem |%s\n|---|---|---|---|---|---|---|%s\n",
      way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "cache" || times.time(r, INDEX) <= 0) continue;
    const auto bytes = static_cast<double>(r.make().text.size());
    const double t = times.time(r, INDEX);
    std::printf(
        "| %s | %s | %s | %s | %s | %s | %s |%s\n", r.label.c_str(), speed(bytes, t).c_str(),
        ratio(t, times.time(r, MEMCHR)).c_str(), ratio(times.time(r, MEMMEM), t).c_str(),
        ratio(times.time(r, FIND), t).c_str(), ratio(times.time(r, HYPERSCAN), t).c_str(),
        ratio(times.time(r, FALLBACK), times.time(r, MEMMEM)).c_str(), ways(r, bytes).c_str());
    worst_memchr = std::max(worst_memchr, t / times.time(r, MEMCHR));
    for (const column p : peers) {
      if (times.time(r, p) > 0) worst_peer = std::min(worst_peer, times.time(r, p) / t);
    }
  }
  std::printf(
      "\nin cache: index / memchr at worst %.2f (goal <= 1.5);"
      " fastest peer / index at worst %.2f (goal >= 1)\n",
      worst_memchr, worst_peer);

  worst_peer = 1e9;
  std::printf("\n### Short texts, ns a call\n\n");
  std::printf(
      "| text | index | memmem | find | hyperscan | fastest peer / index |%s\n"
      "|---|---|---|---|---|---|%s\n",
      way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "short" || times.time(r, INDEX) <= 0) continue;
    const double t = times.time(r, INDEX);
    double fastest = 1e18;
    for (const column p : peers) {
      if (times.time(r, p) > 0) fastest = std::min(fastest, times.time(r, p));
    }
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %s |%s\n", r.label.c_str(), t,
                times.time(r, MEMMEM), times.time(r, FIND), times.time(r, HYPERSCAN),
                ratio(fastest, t).c_str(), ways(r, 0).c_str());
    worst_peer = std::min(worst_peer, fastest / t);
  }
  std::printf("\nshort texts: fastest peer / index at worst %.2f (goal >= 1)\n", worst_peer);

  std::printf("\n### The ways by text size, an absent 8-byte pattern: each over memchr\n\n");
  std::printf("| bytes | index |%s\n|---|---|%s\n", way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "ways" || times.time(r, INDEX) <= 0) continue;
    const double floor = times.time(r, MEMCHR);
    std::string cells;
    for (int c = WAY_PLAIN; c <= WAY_NEON; ++c) {
      if (substring_way(c)) {
        cells.append(" ").append(ratio(times.time(r, static_cast<column>(c)), floor)).append(" |");
      }
    }
    std::printf("| %s | %s |%s\n", r.label.c_str(), ratio(times.time(r, INDEX), floor).c_str(),
                cells.c_str());
  }

  std::printf(
      "\nthe absent patterns of the 64 MiB natural rows, Latin-1 bytes above 0x7F in hex:\n");
  for (const std::size_t length : {2U, 3U, 4U, 6U, 8U, 12U, 16U, 32U, 64U}) {
    std::string shown;
    for (const char ch : prose(64 * mib, length).pattern) {
      const auto byte = static_cast<unsigned char>(ch);
      char hex[8];
      if (byte >= 0x20 && byte < 0x7F) {
        shown += ch;
      } else {
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        shown += hex;
      }
    }
    std::printf("  %2zu: '%s'\n", length, shown.c_str());
  }
}

}  // namespace bench
