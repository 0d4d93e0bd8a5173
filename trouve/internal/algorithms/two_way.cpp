#include "trouve/internal/algorithms/two_way.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

namespace trouve::internal {

namespace {

struct suffix {
  std::size_t start;   // where the maximal suffix begins
  std::size_t period;  // its period
};

// The pattern as it stands, for the forward search, in lower case where `t`
// is not null.
struct as_written {
  const unsigned char* x;
  std::size_t m;
  const loose_table* t;

  unsigned char operator[](std::size_t i) const { return t == nullptr ? x[i] : lower(x[i], *t); }

  // The first k >= from below m where x[k] differs from x[k - shift], or m:
  // how far x goes on with period `shift`. Eight bytes a comparison, but
  // in lower case.
  [[nodiscard]] std::size_t periodic_until(std::size_t from, std::size_t shift) const {
    std::size_t k = from;
    for (; t == nullptr && k + 8 <= m; k += 8) {
      std::uint64_t ahead = 0;
      std::uint64_t behind = 0;
      std::memcpy(&ahead, x + k, 8);
      std::memcpy(&behind, x + k - shift, 8);
      if (ahead != behind) {
        const std::uint64_t differ = ahead ^ behind;
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                   : std::countl_zero(differ);
        return k + static_cast<std::size_t>(bit) / 8;
      }
    }
    while (k < m && (*this)[k] == (*this)[k - shift]) ++k;
    return k;
  }
};

// The pattern read from its end, for the backward search: byte i is
// x[m - 1 - i], in lower case where `t` is not null.
struct mirrored {
  const unsigned char* x;
  std::size_t m;
  const loose_table* t;

  unsigned char operator[](std::size_t i) const {
    return t == nullptr ? x[m - 1 - i] : lower(x[m - 1 - i], *t);
  }

  [[nodiscard]] std::size_t periodic_until(std::size_t from, std::size_t shift) const {
    std::size_t k = from;
    while (k < m && (*this)[k] == (*this)[k - shift]) ++k;
    return k;
  }
};

// The maximal suffix of x[0, m) under the byte order, or under its reverse
// when `Reverse`. At most 2m comparisons: each step moves `candidate + shift`
// or `compared` on. While the suffix goes on with its period, the steps are
// taken all at once (`periodic_until`): compared - candidate is a multiple of
// the period, so "the bytes agree" means x[k] == x[k - period].
template <bool Reverse, class Bytes>
suffix maximal_suffix(const Bytes& x) {
  const std::size_t m = x.m;
  std::size_t candidate = 0;  // start of the best suffix so far
  std::size_t compared = 1;   // start of the suffix compared with it
  std::size_t offset = 0;     // how far the two agree
  std::size_t period = 1;
  while (compared + offset < m) {
    const unsigned char a = x[compared + offset];
    const unsigned char b = x[candidate + offset];
    if (a == b) {
      const std::size_t along = x.periodic_until(compared + offset + 1, period) - compared;
      compared += along / period * period;
      offset = along % period;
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

// The critical cut of x: the larger of its two maximal suffixes, the period
// that the search moves by, and whether x is searched as periodic.
struct cut {
  std::size_t split;
  std::size_t period;
  bool periodic;
};

template <class Bytes>
cut critical_cut(const Bytes& x) {
  const suffix forward = maximal_suffix<false>(x);
  const suffix backward = maximal_suffix<true>(x);
  const suffix& at = forward.start > backward.start ? forward : backward;
  // The period of the right part is the whole pattern's when the left part
  // recurs one period on; otherwise a move past both parts is safe.
  // (at.start + at.period <= m always: a suffix's period is at most its
  // length.)
  assert(at.start + at.period <= x.m);
  bool periodic = true;
  for (std::size_t i = 0; periodic && i < at.start; ++i) periodic = x[i] == x[i + at.period];
  const std::size_t m = x.m;
  return {at.start, periodic ? at.period : std::max(at.start, m - at.start) + 1, periodic};
}

}  // namespace

two_way::two_way(std::string_view pattern, const loose_table* loose) noexcept
    : pattern_(pattern), loose_(loose) {
  assert(!pattern.empty());
  const auto* x = reinterpret_cast<const unsigned char*>(pattern.data());
  const std::size_t m = pattern.size();
  const as_written bytes{x, m, loose};
  const cut c = critical_cut(bytes);
  split_ = c.split;
  period_ = c.period;
  periodic_ = c.periodic;

  // The skip on the window's last two bytes, hashed: a pair that the pattern
  // does not end with can only meet one of the pattern's own pairs (or none),
  // so the window moves to the nearest such place. Pairs are rarer than
  // bytes, so the moves are longer than on one byte; two pairs with the same
  // hash only make a move shorter.
  static constexpr std::size_t cap = std::numeric_limits<std::uint32_t>::max();
  const auto move = [](std::size_t distance) {
    return static_cast<std::uint32_t>(std::min(distance, cap));
  };
  if (m >= 2) {
    skip_.fill(move(m - 1));
    // (pair() is below 256, the table's size.)
    for (std::size_t i = 1; i + 1 < m; ++i) skip_[pair(bytes[i - 1], bytes[i])] = move(m - 1 - i);
    skip_[pair(bytes[m - 2], bytes[m - 1])] = 0;
  }
}

template <class Count, class Compare>
std::size_t two_way::run(std::string_view text, std::size_t from,
                         std::size_t* comparisons) const noexcept {
  const auto* y = reinterpret_cast<const unsigned char*>(text.data());
  const auto* x = reinterpret_cast<const unsigned char*>(pattern_.data());
  const std::size_t n = text.size();
  const std::size_t m = pattern_.size();
  if (m > n || from > n - m) return std::string_view::npos;
  const std::size_t last = n - m;  // the last position with room
  std::size_t count = 0;
  // Bytes as compared: in lower case when folded.
  const auto as = [&](unsigned char b) {
    if constexpr (Compare::folds) {
      return lower(b, *loose_);
    } else {
      return b;
    }
  };
  const auto same = [&](std::size_t i, std::size_t j) {
    if constexpr (Count::counts) ++count;
    return as(x[i]) == as(y[j + i]);
  };
  // The first place in [begin, to) of the text where pattern byte i can stand.
  const auto next_of = [&](std::size_t i, std::size_t begin, std::size_t to) {
    if constexpr (Compare::folds) {
      const unsigned char b = as(x[i]);
      return first_loose(y, begin, to, b, (*loose_)[b]);
    } else {
      const void* seen = std::memchr(y + begin, x[i], to - begin);
      return seen == nullptr
                 ? std::string_view::npos
                 : static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - y);
    }
  };
  const auto done = [&](std::size_t result) {
    if constexpr (Count::counts) *comparisons += count;
    return result;
  };

  // Patterns of one or two bytes have no pair to skip on: memchr finds each
  // place of the first byte, and one comparison settles it.
  if (m <= 2) {
    for (std::size_t j = from; j <= last;) {
      j = next_of(0, j, last + 1);
      if (j == std::string_view::npos) break;
      if (m == 1 || same(1, j)) return done(j);
      ++j;
    }
    return done(std::string_view::npos);
  }

  const std::size_t s = split_;
  // `known`: how many of the pattern's first bytes are known to match the
  // window at j (periodic patterns only; 0 otherwise).
  std::size_t known = 0;
  for (std::size_t j = from; j <= last;) {
    std::size_t i = std::max(s, known);
    if (known == 0) {
      // The windows whose last pair the pattern cannot end with, passed by
      // in tight loops: first those whose pair the pattern does not hold at
      // all, by a fixed stride, so that no window waits for the look-up of
      // the one before; then the others, by their moves.
      // A move of one is left to the comparison, which makes it as well
      // without waiting for a look-up.
      const std::size_t stride = m - 1;
      for (std::size_t move; (move = skip_[pair(as(y[j + m - 2]), as(y[j + m - 1]))]) > 1;) {
        j += move;
        if (move == stride) {
          while (j <= last && skip_[pair(as(y[j + m - 2]), as(y[j + m - 1]))] == stride) {
            j += stride;
          }
        }
        if (j > last) return done(std::string_view::npos);
      }
      i = s;  // not max(s, known): that would make the next window wait for the look-up
    }
    while (i < m && same(i, j)) ++i;
    if (i == s && known == 0) {
      // Not even the right part's first byte: no window can match before
      // that byte appears where it must stand. The next few bytes are
      // looked at here, since in periodic text it is mostly among them and
      // a call of memchr costs more than the look; memchr finds it further.
      std::size_t k = j + s + 1;  // the byte where the window at j + 1 has x[s]
      const std::size_t end = last + s + 1;
      const std::size_t near = std::min(end, k + 16);
      while (k < near && as(y[k]) != as(x[s])) ++k;
      if (k == near) {
        if (k == end) return done(std::string_view::npos);
        k = next_of(s, k, end);
        if (k == std::string_view::npos) return done(std::string_view::npos);
      }
      j = k - s;
      continue;
    }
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
  return loose_ == nullptr ? run<uncounted, unfolded>(text, from, nullptr)
                           : run<uncounted, folded>(text, from, nullptr);
}

std::size_t two_way::find(std::string_view text, std::size_t from,
                          std::size_t& comparisons) const noexcept {
  return loose_ == nullptr ? run<counted, unfolded>(text, from, &comparisons)
                           : run<counted, folded>(text, from, &comparisons);
}

two_way_backward::two_way_backward(std::string_view pattern, const loose_table* loose) noexcept
    : pattern_(pattern), loose_(loose) {
  assert(!pattern.empty());
  const cut c = critical_cut(
      mirrored{reinterpret_cast<const unsigned char*>(pattern.data()), pattern.size(), loose});
  split_ = c.split;
  period_ = c.period;
  periodic_ = c.periodic;
}

// The forward two-way search of the mirrored pattern in the mirrored text: a
// window at j of the mirror is the text's window at n - m - j.
template <class Count, class Compare>
std::size_t two_way_backward::run(std::string_view text, std::size_t to,
                                  std::size_t* comparisons) const noexcept {
  const auto* y = reinterpret_cast<const unsigned char*>(text.data());
  const auto* x = reinterpret_cast<const unsigned char*>(pattern_.data());
  const std::size_t n = text.size();
  const std::size_t m = pattern_.size();
  if (m > n) return std::string_view::npos;
  const std::size_t last = n - m;  // the last window of the mirror
  std::size_t count = 0;
  // Byte i of the mirrored pattern against the mirrored window at j.
  const auto same = [&](std::size_t i, std::size_t j) {
    if constexpr (Count::counts) ++count;
    if constexpr (Compare::folds) {
      return lower(x[m - 1 - i], *loose_) == lower(y[n - 1 - j - i], *loose_);
    } else {
      return x[m - 1 - i] == y[n - 1 - j - i];
    }
  };
  const auto done = [&](std::size_t result) {
    if constexpr (Count::counts) *comparisons += count;
    return result;
  };
  const std::size_t s = split_;
  std::size_t known = 0;  // as in two_way::run
  for (std::size_t j = last - std::min(to, last); j <= last;) {
    std::size_t i = std::max(s, known);
    while (i < m && same(i, j)) ++i;
    if (i < m) {
      j += i - s + 1;
      known = 0;
      continue;
    }
    i = s;
    while (i > known && same(i - 1, j)) --i;
    if (i <= known) return done(last - j);
    j += period_;
    known = periodic_ ? m - period_ : 0;
  }
  return done(std::string_view::npos);
}

std::size_t two_way_backward::rfind(std::string_view text, std::size_t to) const noexcept {
  return loose_ == nullptr ? run<uncounted, unfolded>(text, to, nullptr)
                           : run<uncounted, folded>(text, to, nullptr);
}

std::size_t two_way_backward::rfind(std::string_view text, std::size_t to,
                                    std::size_t& comparisons) const noexcept {
  return loose_ == nullptr ? run<counted, unfolded>(text, to, &comparisons)
                           : run<counted, folded>(text, to, &comparisons);
}

}  // namespace trouve::internal
