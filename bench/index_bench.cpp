// common::index against its peers, on the same bytes in one run: the C
// library's memmem, std::string_view::find, std::search with the
// Boyer-Moore-Horspool searcher, and memchr of an absent byte, which reads
// the same bytes with no search at all (the speed of memory). Prints the
// table of ratios at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/search/search.hpp"
#include "common/text.hpp"

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

struct input {
  std::string text;
  std::string pattern;
  char absent;  // a byte that the text does not hold, for memchr
};

bool occurs(const std::string& text, const std::string& pattern) {
  return ::memmem(text.data(), text.size(), pattern.data(), pattern.size()) != nullptr;
}

// 64 MiB of French-like prose in Latin-1: words drawn with a skew towards
// the common ones, sentences with a capital and a full stop, commas, lines of
// about 70 bytes. The same bytes on every run.
const std::string& natural_text() {
  static const std::string text = [] {
    // Words of every length, accents in Latin-1, separated by blanks.
    constexpr std::string_view vocabulary =
        "de la le et les des en un une du est que pour dans qui par sur au il elle "
        "pas plus ne se ce avec son sa ses nous vous mais comme tout fait faire "
        "\xE9t\xE9 \xE0 apr\xE8s tr\xE8s m\xEAme d\xE9j\xE0 ann\xE9\x65 premi\xE8re "
        "fran\xE7\x61ise soci\xE9t\xE9 probl\xE8me syst\xE8me maison jardin voiture "
        "chemin ville monde temps jour homme femme enfant travail pays gouvernement "
        "politique histoire question moment partie groupe nombre point place eau "
        "main vie ann\xE9\x65s semaine soir matin nuit ciel terre mer montagne "
        "rivi\xE8re for\xEAt chat chien oiseau arbre fleur livre lettre porte "
        "fen\xEAtre table chaise lumi\xE8re couleur grand petit nouveau vieux beau "
        "bon mauvais long court haut bas blanc noir rouge vert bleu jaune heureux "
        "triste aller venir voir savoir pouvoir vouloir devoir prendre donner parler "
        "trouver penser regarder attendre comprendre toujours jamais souvent parfois "
        "ensemble pendant depuis avant contre entre sans sous vers chez quand alors "
        "donc ainsi quelque chose rien personne beaucoup peu assez trop encore "
        "d\xE9veloppement gouvernance n\xE9\x63\x65ssaire particuli\xE8rement qu'il "
        "l'homme d'abord aujourd'hui c'est n'est j'ai s'il";
    std::vector<std::string> words;
    for (std::size_t at = 0; at < vocabulary.size();) {
      const std::size_t blank = std::min(vocabulary.find(' ', at), vocabulary.size());
      words.emplace_back(vocabulary.substr(at, blank - at));
      at = blank + 1;
    }
    const std::size_t count = words.size();
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string made;
    made.reserve(64 * mib + 64);
    std::size_t line = 0;
    bool sentence_start = true;
    while (made.size() < 64 * mib) {
      const double u = unit(random);
      std::string word =
          words[static_cast<std::size_t>(u * u * u * static_cast<double>(count)) % count];
      if (sentence_start)
        word[0] = static_cast<char>(word[0] - ('a' <= word[0] && word[0] <= 'z' ? 32 : 0));
      made += word;
      line += word.size();
      const auto end = random() % 16;
      sentence_start = end == 0;
      if (end == 0) made += '.';
      if (end == 1) made += ',';
      if (line > 70) {
        made += '\n';
        line = 0;
      } else {
        made += ' ';
        ++line;
      }
    }
    made.resize(64 * mib);
    return made;
  }();
  return text;
}

// A pattern of `length` bytes of the prose that does not occur in it: a slice
// of the text with some of its letters changed until it is absent.
std::string absent_from_prose(std::size_t length) {
  const std::string& text = natural_text();
  std::string pattern = text.substr((length * 7919 * 1000) % (text.size() - length), length);
  for (std::size_t round = 0; occurs(text, pattern); ++round) {
    const std::size_t at = (length / 2 + round / 26 * 5) % length;
    pattern[at] = static_cast<char>('a' + round % 26);
  }
  return pattern;
}

const input& natural(std::size_t length) {
  static std::map<std::size_t, input> made;
  auto found = made.find(length);
  if (found == made.end()) {
    found = made.emplace(length, input{natural_text(), absent_from_prose(length), '\x01'}).first;
  }
  return found->second;
}

// The prose with an absent 16-byte pattern written over its last 16 bytes.
const input& natural_match_at_end() {
  static const input in = [] {
    input made{natural_text(), absent_from_prose(16), '\x01'};
    made.text.replace(made.text.size() - 16, 16, made.pattern);
    return made;
  }();
  return in;
}

// 64 MiB of random bytes but 0x01, and an 8-byte pattern not among them.
const input& random_absent() {
  static const input in = [] {
    std::mt19937_64 random(1);
    input made{std::string(64 * mib, '\0'), std::string(8, '\0'), '\x01'};
    for (std::size_t i = 0; i < made.text.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(made.text.data() + i, &word, 8);
    }
    std::replace(made.text.begin(), made.text.end(), '\x01', '\x02');
    const std::uint64_t word = random();
    std::memcpy(made.pattern.data(), &word, 8);
    while (occurs(made.text, made.pattern)) ++made.pattern[0];
    return made;
  }();
  return in;
}

input runs_of_a(std::size_t size, std::string pattern) {
  return {std::string(size, 'a'), std::move(pattern), 'x'};
}

// The inputs that break naive and filtering searchers.
const input& a_then_b() {
  static const input in = runs_of_a(mib, std::string(4095, 'a') + 'b');
  return in;
}
const input& b_in_the_middle() {
  static const input in = runs_of_a(mib, std::string(2048, 'a') + 'b' + std::string(2047, 'a'));
  return in;
}
const input& short_b() {
  static const input in = runs_of_a(16 * mib, "aaabaaaa");
  return in;
}
// Every position passes a filter on the pattern's bytes, and its comparison
// runs deep before it fails: what the filter's bound is for.
const input& filter_breaker() {
  static const input in = [] {
    input made{"", std::string(4096, 'a'), 'y'};
    while (made.text.size() < mib) made.text += std::string(4095, 'a') + 'x';
    return made;
  }();
  return in;
}

const input& tiny() {
  static const input in{"voiture", "tu", 'x'};
  return in;
}

struct row {
  std::string name;
  std::function<const input&()> make;
  bool natural;  // a natural-text row of 2 to 16 bytes, for the goals
};

constexpr std::size_t lengths[] = {2, 3, 4, 6, 8, 12, 16, 32, 64};

std::vector<row> rows() {
  std::vector<row> all;
  for (const std::size_t length : lengths) {
    all.push_back({"natural/" + std::to_string(length),
                   [length]() -> const input& { return natural(length); }, length <= 16});
  }
  all.push_back({"natural/16 at end", natural_match_at_end, false});
  all.push_back({"random/8", random_absent, false});
  all.push_back({"a^1M, a^4095 b", a_then_b, false});
  all.push_back({"a^1M, a^2048 b a^2047", b_in_the_middle, false});
  all.push_back({"a^16M, aaabaaaa", short_b, false});
  all.push_back({"(a^4095 x)^256, a^4096", filter_breaker, false});
  all.push_back({"voiture, tu", tiny, false});
  return all;
}

// The last two are index's own ways of scanning beside the one it picks on
// this processor: the x86-64 baseline and the portable one.
const char* const columns[] = {"index", "memmem", "find", "bmh", "memchr", "sse2", "plain"};
constexpr int column_count = 7;

std::size_t search(int column, const input& in) {
  const std::string_view text = in.text;
  switch (column) {
    case 0: return common::index(text, in.pattern);
    case 1: {
      const void* found = ::memmem(text.data(), text.size(), in.pattern.data(), in.pattern.size());
      return found == nullptr
                 ? 0
                 : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
    }
    case 2: return text.find(in.pattern) + 1;
    case 3: {
      const auto found =
          std::search(text.begin(), text.end(),
                      std::boyer_moore_horspool_searcher(in.pattern.begin(), in.pattern.end()));
      return static_cast<std::size_t>(found - text.begin()) + 1;
    }
    case 4: return std::memchr(text.data(), in.absent, text.size()) == nullptr ? 0 : 1;
    case 5: return common::search::find(text, in.pattern, common::search::method::SSE2);
    default: return common::search::find(text, in.pattern, common::search::method::PLAIN);
  }
}

void run(benchmark::State& state, const row& r, int column) {
  const input& in = r.make();
  for (auto _ : state) benchmark::DoNotOptimize(search(column, in));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.text.size()));
}

// Keeps each benchmark's time, besides printing it as usual.
class table_reporter : public benchmark::ConsoleReporter {
 public:
  table_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

  // With repetitions, the least time of each: on a shared machine, noise
  // only ever adds time.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const auto [kept, fresh] = times_.emplace(run.benchmark_name(), run.GetAdjustedRealTime());
      if (!fresh) kept->second = std::min(kept->second, run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Each peer's time over index's (above 1: index is faster), index's time
  // over memchr's, and the speeds of the other two ways; then the goals.
  void print_table(const std::vector<row>& all) const {
    std::printf(
        "\n| input | index | memmem / index | find / index | bmh / index | index / memchr |"
        " SSE2 | plain |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    double log_sum = 0;
    int natural_rows = 0;
    double worst_memchr = 0;
    double worst_peer = 1e9;
    for (const row& r : all) {
      double t[column_count];
      bool complete = true;
      for (int c = 0; c < column_count; ++c) {
        const auto found = times_.find("run/" + r.name + "/" + columns[c]);
        if (found == times_.end() && c < 5) complete = false;
        t[c] = found == times_.end() ? 0 : found->second;
      }
      if (!complete) continue;
      const auto bytes = static_cast<double>(r.make().text.size());
      std::printf("| %s | %s | %.2f | %.2f | %.2f | %.2f | %s | %s |\n", r.name.c_str(),
                  speed(bytes, t[0]).c_str(), t[1] / t[0], t[2] / t[0], t[3] / t[0], t[0] / t[4],
                  speed(bytes, t[5]).c_str(), speed(bytes, t[6]).c_str());
      if (r.natural) {
        log_sum += std::log(t[1] / t[0]);
        ++natural_rows;
        worst_memchr = std::max(worst_memchr, t[0] / t[4]);
      }
      if (r.name.rfind("natural", 0) == 0 || r.name.rfind("random", 0) == 0) {
        worst_peer = std::min({worst_peer, t[1] / t[0], t[2] / t[0], t[3] / t[0]});
      }
    }
    std::printf("\nthe absent patterns of the natural rows, Latin-1 bytes above 0x7F in hex:\n");
    for (const std::size_t length : lengths)
      std::printf("  %2zu: '%s'\n", length, shown(natural(length).pattern).c_str());
    if (natural_rows > 0) {
      std::printf(
          "\nnatural text, 2 to 16 bytes: memmem / index, geometric mean %.2f (goal >= 3);"
          " index / memchr at worst %.2f (goal <= 2)\n",
          std::exp(log_sum / natural_rows), worst_memchr);
      std::printf("natural and random rows: best peer / index at worst %.2f (goal >= 0.95)\n",
                  worst_peer);
    }
  }

 private:
  // Time in ns per search; a speed in GB/s, or ns per call for short texts;
  // n/a for a way this processor lacks.
  static std::string speed(double bytes, double ns) {
    char buffer[32];
    if (ns <= 0) return "n/a";
    if (bytes < 4096) {
      std::snprintf(buffer, sizeof buffer, "%.1f ns", ns);
    } else {
      std::snprintf(buffer, sizeof buffer, "%.1f GB/s", bytes / ns);
    }
    return buffer;
  }

  static std::string shown(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        out += c;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
      }
    }
    return out;
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<row> all = rows();
  for (const row& r : all) {
    for (int c = 0; c < column_count; ++c) {
      if (c == 5 && !common::search::available(common::search::method::SSE2)) continue;
      benchmark::RegisterBenchmark(("run/" + r.name + "/" + columns[c]).c_str(),
                                   [&r, c](benchmark::State& state) { run(state, r, c); });
    }
  }
  benchmark::Initialize(&argc, argv);
  table_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_table(all);
  benchmark::Shutdown();
  return 0;
}
