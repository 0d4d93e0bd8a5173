#include "common/search/two_way.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace common::search {

namespace {

struct suffix {
  std::size_t start;   // where the maximal suffix begins
  std::size_t period;  // its period
};

// The maximal suffix of x[0, m) under the byte order, or under its reverse
// when `Reverse`. At most 2m comparisons: each step moves `candidate + shift`
// or `compared` on.
template <bool Reverse>
suffix maximal_suffix(const unsigned char* x, std::size_t m) {
  std::size_t candidate = 0;  // start of the best suffix so far
  std::size_t compared = 1;   // start of the suffix compared with it
  std::size_t offset = 0;     // how far the two agree
  std::size_t period = 1;
  while (compared + offset < m) {
    const unsigned char a = x[compared + offset];
    const unsigned char b = x[candidate + offset];
    if (a == b) {
      if (offset + 1 == period) {
        compared += period;
        offset = 0;
      } else {
        ++offset;
      }
    } else if (Reverse ? a > b : a < b) {
      // The compared suffix is smaller: skip past it; the candidate's period
      // grows to cover it.
      compared += offset + 1;
      offset = 0;
      period = compared - candidate;
    } else {
      // The compared suffix is larger: it is the new candidate.
      candidate = compared;
      compared = candidate + 1;
      offset = 0;
      period = 1;
    }
  }
  return {candidate, period};
}

}  // namespace

two_way::two_way(std::string_view pattern) noexcept : pattern_(pattern) {
  const auto* x = reinterpret_cast<const unsigned char*>(pattern.data());
  const std::size_t m = pattern.size();
  const suffix forward = maximal_suffix<false>(x, m);
  const suffix backward = maximal_suffix<true>(x, m);
  const suffix& cut = forward.start > backward.start ? forward : backward;
  split_ = cut.start;
  // The period of the right part is the whole pattern's when the left part
  // recurs one period on; otherwise a move past both parts is safe.
  periodic_ = std::memcmp(x, x + cut.period, split_) == 0;
  period_ = periodic_ ? cut.period : std::max(split_, m - split_) + 1;

  constexpr std::size_t cap = std::numeric_limits<std::uint32_t>::max();
  skip_.fill(static_cast<std::uint32_t>(std::min(m, cap)));
  for (std::size_t i = 0; i + 1 < m; ++i) {
    skip_.at(x[i]) = static_cast<std::uint32_t>(std::min(m - 1 - i, cap));
  }
  skip_.at(x[m - 1]) = 0;
}

template <bool Counting>
std::size_t two_way::run(std::string_view text, std::size_t from,
                         std::size_t* comparisons) const noexcept {
  const auto* y = reinterpret_cast<const unsigned char*>(text.data());
  const auto* x = reinterpret_cast<const unsigned char*>(pattern_.data());
  const std::size_t n = text.size();
  const std::size_t m = pattern_.size();
  const std::size_t s = split_;
  std::size_t count = 0;
  const auto same = [&](std::size_t i, std::size_t j) {
    if constexpr (Counting) ++count;
    return x[i] == y[j + i];
  };
  const auto done = [&](std::size_t result) {
    if constexpr (Counting) *comparisons += count;
    return result;
  };

  // `known`: how many of the pattern's first bytes are known to match the
  // window at j (periodic patterns only; 0 otherwise).
  std::size_t known = 0;
  for (std::size_t j = from; m <= n && j <= n - m;) {
    if (known == 0) {
      const std::size_t move = skip_[y[j + m - 1]];
      if (move != 0) {
        j += move;
        continue;
      }
    }
    std::size_t i = std::max(s, known);
    while (i < m && same(i, j)) ++i;
    if (i < m) {
      j += i - s + 1;
      known = 0;
      continue;
    }
    i = s;
    while (i > known && same(i - 1, j)) --i;
    if (i <= known) return done(j);
    j += period_;
    known = periodic_ ? m - period_ : 0;
  }
  return done(std::string_view::npos);
}

std::size_t two_way::find(std::string_view text, std::size_t from) const noexcept {
  return run<false>(text, from, nullptr);
}

std::size_t two_way::find(std::string_view text, std::size_t from,
                          std::size_t& comparisons) const noexcept {
  return run<true>(text, from, &comparisons);
}

}  // namespace common::search
