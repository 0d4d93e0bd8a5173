// common::index against the C library's memmem on the same inputs, in one
// run; prints the time ratio of each pair at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/text.hpp"

namespace {

struct input {
  std::string text;
  std::string pattern;
};

// 1 MiB of "a", and 4 KiB of "a" then "b": the naive scan's worst case.
const input& adversarial() {
  static const input in = [] {
    input made{std::string(std::size_t{1} << 20, 'a'), std::string(4096, 'a')};
    made.pattern.back() = 'b';
    return made;
  }();
  return in;
}

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = generator();
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

// 64 MiB of random bytes and a 16-byte pattern that does not occur in them.
const input& random_absent() {
  static const input in = [] {
    input made{random_bytes(std::size_t{64} << 20, 1), random_bytes(16, 2)};
    while (::memmem(made.text.data(), made.text.size(), made.pattern.data(), 16) != nullptr) {
      ++made.pattern[0];
    }
    return made;
  }();
  return in;
}

// The same text, with the pattern its last 16 bytes.
const input& match_at_end() {
  static const input in{random_absent().text,
                        random_absent().text.substr((std::size_t{64} << 20) - 16)};
  return in;
}

void run_index(benchmark::State& state, const input& (*make)()) {
  const input& in = make();
  for (auto _ : state) benchmark::DoNotOptimize(common::index(in.text, in.pattern));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.text.size()));
}

void run_memmem(benchmark::State& state, const input& (*make)()) {
  const input& in = make();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ::memmem(in.text.data(), in.text.size(), in.pattern.data(), in.pattern.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.text.size()));
}

BENCHMARK_CAPTURE(run_index, adversarial, adversarial);
BENCHMARK_CAPTURE(run_memmem, adversarial, adversarial);
BENCHMARK_CAPTURE(run_index, random_absent, random_absent);
BENCHMARK_CAPTURE(run_memmem, random_absent, random_absent);
BENCHMARK_CAPTURE(run_index, match_at_end, match_at_end);
BENCHMARK_CAPTURE(run_memmem, match_at_end, match_at_end);

// Keeps each run's time per iteration, besides printing it as usual.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  ratio_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    std::printf("\nindex / memmem, time per search (goal: at most 1.2)\n");
    for (const char* name : {"adversarial", "random_absent", "match_at_end"}) {
      const auto index = times_.find(std::string("run_index/") + name);
      const auto libc = times_.find(std::string("run_memmem/") + name);
      if (index == times_.end() || libc == times_.end()) continue;
      std::printf("  %-14s %.3f\n", name, index->second / libc->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
