// The vector algorithms of the search, written once over a vector type:
// the steps (the substring filter's, the set's bytes and tables), the step
// loops that drive them over a text, the mask of equal bytes and the exact
// scan. Each way's file (x86_sse2.cpp, x86_avx2.cpp, x86_avx512.cpp,
// arm_neon.cpp) defines its type `simd` and includes this file inside its
// own namespace and target region, so that it is compiled once for each
// instruction set under names of its own; the file then gives its entries
// to ways.cpp. No include guard, for that reason.
//
// `simd` holds 64 bytes of text as `vec` and the 64 results of a comparison
// as `cmp` (a vector of 0xFF or 0x00 bytes, or a mask register), with:
//   vec load(const unsigned char*)      the 64 bytes there, unaligned
//   vec splat(unsigned char)            a byte in every lane
//   vec bor(vec, vec), band(vec, vec), bxor(vec, vec)
//   vec table(const unsigned char*)     16 bytes in every 16 lanes
//   vec lookup(vec table, vec index)    table[index] a lane, index 0 to 15;
//                                       0 where the index is 128 or more
//   vec low_halves(vec), high_halves(vec)   x & 15 and x >> 4 a lane
//   cmp eq(vec, vec)
//   cmp both(cmp, cmp), either(cmp, cmp)
//   bool none(cmp), all(cmp)
//   std::uint64_t bits(cmp)             bit j for lane j
//   bool zero(vec); std::uint64_t nonzero_bits(vec)
// and `tables`, whether it has table() and lookup() (SSE2 has them only with
// SSSE3); optionally
//   vec shuffle(vec table, vec index)   table[index & 15] a lane, 0 where
//                                       the index has its top bit (x86)
// and, where the way builds a step's shifted bytes from aligned loads
// (shifts_vectors below), for 0 < K < 16:
//   vec across(vec x, vec y)            bytes 16 to 79 of x followed by y
//   template <int K> vec shifted(vec x, vec across)
//                                       bytes K to K + 63 of x followed by y
// and, where `whole_tables` is true (AVX512VBMI), lookups in 128 entries:
//   vec lookup_low(const vec* t, vec i)  t[i] a lane, t the 128 bytes of
//                                        t[0] and t[1]; 0 where i is 128
//                                        or more
//   vec lookup_whole(const vec* t, vec i)  t[i] a lane, t the 256 bytes
//                                          of t[0] to t[3]
// This file's includes and the definitions it uses (scan.hpp, fold.hpp,
// filter.hpp) come before the region: only what is below is compiled for it.

// The candidates of a filter among the 64 positions from `at`: the two
// rarest bytes, then the third, in the steps where those two stand alone
// (Third = third_when_paired) or in every step, without a branch
// (third_always, for texts read from memory: see from_memory in scan.hpp).
// Under `Compare` = folded, each byte of the text has the filter's loose bit
// for it set before it is compared (fold.hpp), one operation a load.
template <class Compare, class Third>
class filter_step {
 public:
  filter_step(const unsigned char* text, const filter& f)
      : b0_(simd::splat(f.byte[0])),
        b1_(simd::splat(f.byte[1])),
        b2_(simd::splat(f.byte[2])),
        l0_(simd::splat(Compare::folds ? f.loose[0] : 0)),
        l1_(simd::splat(Compare::folds ? f.loose[1] : 0)),
        l2_(simd::splat(Compare::folds ? f.loose[2] : 0)),
        t0_(text + f.offset[0]),
        t1_(text + f.offset[1]),
        t2_(text + f.offset[2]) {}

  std::uint64_t operator()(std::size_t at) const {
    typename simd::cmp m = simd::both(equal(t0_ + at, b0_, l0_), equal(t1_ + at, b1_, l1_));
    if constexpr (Third::lazy) {
      if (simd::none(m)) return 0;
    }
    m = simd::both(m, equal(t2_ + at, b2_, l2_));
    if constexpr (!Third::lazy) {
      if (simd::none(m)) return 0;
    }
    return simd::bits(m);
  }

 private:
  static typename simd::cmp equal(const unsigned char* p, typename simd::vec b,
                                  typename simd::vec loose) {
    typename simd::vec x = simd::load(p);
    if constexpr (Compare::folds) x = simd::bor(x, loose);
    return simd::eq(x, b);
  }

  typename simd::vec b0_, b1_, b2_;
  typename simd::vec l0_, l1_, l2_;
  const unsigned char* t0_;
  const unsigned char* t1_;
  const unsigned char* t2_;
};

// A class of one to three bytes, `Count`, compared directly: the positions
// of any of them, or, `Negated`, of any other byte.
template <int Count, bool Negated>
class bytes_step {
 public:
  bytes_step(const unsigned char* text, const detail::byte_class& c)
      : b0_(simd::splat(c.bytes[0])),
        b1_(simd::splat(c.bytes[Count > 1 ? 1 : 0])),
        b2_(simd::splat(c.bytes[Count > 2 ? 2 : 0])),
        t_(text) {}

  std::uint64_t operator()(std::size_t at) const { return classify(simd::load(t_ + at)); }

  // The candidates among the 64 bytes of `x`. The usual step, with none,
  // ends at the test, before the bits are gathered.
  std::uint64_t classify(typename simd::vec x) const {
    typename simd::cmp m = simd::eq(x, b0_);
    if constexpr (Count > 1) m = simd::either(m, simd::eq(x, b1_));
    if constexpr (Count > 2) m = simd::either(m, simd::eq(x, b2_));
    if constexpr (Negated) {
      return simd::all(m) ? 0 : ~simd::bits(m);
    } else {
      return simd::none(m) ? 0 : simd::bits(m);
    }
  }

 private:
  typename simd::vec b0_, b1_, b2_;
  const unsigned char* t_;
};

// A class looked up in its tables: a byte passes where the entries of its
// low and its high half share a bucket bit (trouve.hpp's byte_class). A
// template, so that a type without lookup() (SSE2 alone) compiles none.
template <class Simd = simd>
class tables_step {
 public:
  tables_step(const unsigned char* text, const detail::byte_class& c)
      : low_(Simd::table(c.low)), high_(Simd::table(c.high)), t_(text) {}

  std::uint64_t operator()(std::size_t at) const { return classify(Simd::load(t_ + at)); }

  std::uint64_t classify(typename Simd::vec x) const {
    const typename Simd::vec passed = Simd::band(Simd::lookup(low_, Simd::low_halves(x)),
                                                 Simd::lookup(high_, Simd::high_halves(x)));
    return Simd::zero(passed) ? 0 : Simd::nonzero_bits(passed);
  }

 private:
  typename Simd::vec low_, high_;
  const unsigned char* t_;
};

// A class whose buckets are merged (trouve.hpp's byte_class, MAP): the
// buckets' step first, and where they pass any byte, the map, which tells
// the members exactly: byte x is one where bit (x >> 4) & 7 of its row,
// rows[0][x & 15] for x under 128 and rows[1][x & 15] above, is set. Both
// rows are looked up by the low half with the top bit kept, flipped for the
// second table: a lookup gives 0 for an index of 128 or more, so each byte
// gets the row of its own table alone. The map costs three shuffles and, on
// x86, two operations more than the buckets (its AVX2 step 13 % more
// instructions, by callgrind): so it runs only in the steps that the
// buckets do not turn down, which on prose are few, and where the text is
// made of the bytes they pass wrongly a step costs both, never a check a byte.
template <class Simd = simd>
class map_step {
 public:
  map_step(const unsigned char* text, const detail::byte_class& c)
      : buckets_(text, c), rows_(c.rows), t_(text) {}

  std::uint64_t operator()(std::size_t at) const { return classify(Simd::load(t_ + at)); }

  std::uint64_t classify(typename Simd::vec x) const {
    if (buckets_.classify(x) == 0) return 0;
    // (The map's tables loaded here, in the steps that take it: held in
    // registers through the loop, they crowd the buckets' out of SSE's
    // sixteen, and the loop ran 40 % more instructions on prose.)
    const typename Simd::vec row =
        Simd::bor(in_row(Simd::table(rows_[0]), x),
                  in_row(Simd::table(rows_[1]), Simd::bxor(x, Simd::splat(0x80))));
    const typename Simd::vec passed =
        Simd::band(row, Simd::lookup(Simd::table(bits), Simd::high_halves(x)));
    return Simd::zero(passed) ? 0 : Simd::nonzero_bits(passed);
  }

 private:
  // The bit of each high half in its row.
  static constexpr unsigned char bits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                             1, 2, 4, 8, 16, 32, 64, 128};
  // The entry of `row` at the low half of each lane of `x`, 0 where the lane
  // has its top bit: x86's shuffle does both itself.
  static typename Simd::vec in_row(typename Simd::vec row, typename Simd::vec x) {
    if constexpr (requires { Simd::shuffle(row, x); }) {
      return Simd::shuffle(row, x);
    } else {
      return Simd::lookup(row, Simd::band(x, Simd::splat(0x8F)));
    }
  }

  tables_step<Simd> buckets_;
  const unsigned char (*rows_)[16];
  const unsigned char* t_;
};

// The mask of the 64 bytes from `p` that equal `b` once their bit `bit` is
// set (0, or a loose bit): bit j for p[j].
TROUVE_INTERNAL_INLINE std::uint64_t equal_bytes(const unsigned char* p, unsigned char b,
                                                 unsigned char bit) {
  return simd::bits(simd::eq(simd::bor(simd::load(p), simd::splat(bit)), simd::splat(b)));
}

// The step loops, for the filters and the byte sets alike. `step(at)` is the
// mask of the candidates among the 64 positions from `at`, for any `at` at
// which a whole step fits; a step reads up to `ahead` + 63 bytes past `at`.
template <class Step>
TROUVE_INTERNAL_INLINE hit forward(std::size_t n, std::size_t at, std::size_t last,
                                   std::size_t ahead, const Step& step) {
  assert(scannable(n, last, ahead));
  const std::size_t end = whole_steps_end(n, last, ahead);
  for (; at < end; at += step_width) {
    // Cut to `last`, a mask of 0 means that every position left is past it.
    if (const std::uint64_t mask = step(at); mask != 0) return whole_step(at, mask, last);
  }
  if (at > last) return {at, 0, at};
  const std::size_t back = last + 1 - step_width;  // the last step whole, up to `last`
  return tail_step(at, back, step(back), last);
}

template <class Step>
TROUVE_INTERNAL_INLINE hit backward([[maybe_unused]] std::size_t n, std::size_t high,
                                    [[maybe_unused]] std::size_t last,
                                    [[maybe_unused]] std::size_t ahead, const Step& step) {
  assert(scannable(n, last, ahead) && high <= last);
  // Positions below `top` are left. Two steps a round, so that the loop
  // costs less than the loads.
  std::size_t top = high + 1;
  for (; top >= 2 * step_width; top -= 2 * step_width) {
    const std::uint64_t upper = step(top - step_width);
    const std::uint64_t lower = step(top - 2 * step_width);
    if ((upper | lower) == 0) continue;
    if (upper != 0) return {top - step_width, upper, top - step_width};
    return {top - 2 * step_width, lower, top - 2 * step_width};
  }
  for (; top >= step_width; top -= step_width) {
    const std::size_t at = top - step_width;
    if (const std::uint64_t mask = step(at); mask != 0) return {at, mask, at};
  }
  if (top == 0) return {0, 0, 0};
  // The lowest step again, cut to the positions below `top`.
  return {0, step(0) & ((std::uint64_t{1} << top) - 1), 0};
}

// The scans for classes of bytes, whose steps read no byte ahead: after a
// first step from `at` (or below `high` + 1), the steps start at 64-byte
// boundaries of memory, so that no load spans two cache lines (a step across
// two costs about twice as much once the text streams from memory). The
// positions between were in the first step.
template <class Step>
TROUVE_INTERNAL_INLINE hit class_forward(const unsigned char* text, std::size_t n, std::size_t at,
                                         const Step& step) {
  if (at + step_width <= n) {
    if (const std::uint64_t mask = step(at); mask != 0) return whole_step(at, mask, n - 1);
    at += step_width - (reinterpret_cast<std::uintptr_t>(text + at) & (step_width - 1));
  }
  // Four steps a round, so that the loop costs less than the comparisons
  // (a step of one to three bytes is a load and a comparison a byte).
  for (; at + 4 * step_width <= n; at += 4 * step_width) {
    const std::uint64_t m0 = step(at);
    const std::uint64_t m1 = step(at + step_width);
    const std::uint64_t m2 = step(at + 2 * step_width);
    const std::uint64_t m3 = step(at + 3 * step_width);
    if ((m0 | m1 | m2 | m3) == 0) continue;
    if (m0 != 0) return whole_step(at, m0, n - 1);
    if (m1 != 0) return whole_step(at + step_width, m1, n - 1);
    if (m2 != 0) return whole_step(at + 2 * step_width, m2, n - 1);
    return whole_step(at + 3 * step_width, m3, n - 1);
  }
  return forward(n, at, n - 1, 0, step);
}

template <class Step>
TROUVE_INTERNAL_INLINE hit class_backward(const unsigned char* text, std::size_t n,
                                          std::size_t high, const Step& step) {
  std::size_t top = high + 1;  // positions below `top` are left
  if (top >= step_width) {
    if (const std::uint64_t mask = step(top - step_width); mask != 0) {
      return {top - step_width, mask, top - step_width};
    }
    top -= reinterpret_cast<std::uintptr_t>(text + top) & (step_width - 1);
    if (top == 0) return {0, 0, 0};
  }
  return backward(n, top - 1, n - 1, 0, step);
}

// `run(step)` with the step of the class `c`, of the kind BYTES (one to
// three bytes, or every byte but them), made as `(text, c)`.
// (Function objects rather than lambdas, here and below: a region's target
// reaches every function defined in it, which a lambda is not with every
// compiler.)
template <class Run>
TROUVE_INTERNAL_INLINE auto with_bytes_step(const unsigned char* text, const detail::byte_class& c,
                                            const Run& run) {
  assert(c.how == detail::byte_class::kind::BYTES);
  switch (c.count + (c.negated ? 3 : 0)) {
    case 1: return run(bytes_step<1, false>(text, c));
    case 2: return run(bytes_step<2, false>(text, c));
    case 3: return run(bytes_step<3, false>(text, c));
    case 4: return run(bytes_step<1, true>(text, c));
    case 5: return run(bytes_step<2, true>(text, c));
    default: return run(bytes_step<3, true>(text, c));
  }
}

// The same for a class of any of the kinds BYTES, TABLES and MAP.
template <class Run>
TROUVE_INTERNAL_INLINE auto with_class_step(const unsigned char* text, const detail::byte_class& c,
                                            const Run& run) {
  if constexpr (simd::tables) {
    if (c.how == detail::byte_class::kind::TABLES) return run(tables_step<>(text, c));
    if (c.how == detail::byte_class::kind::MAP) return run(map_step<>(text, c));
  }
  return with_bytes_step(text, c, run);
}

// The class scan in direction `D` from `at` (backwards: from `at` down).
template <direction D>
struct class_scan_from {
  const unsigned char* text;
  std::size_t n;
  std::size_t at;
  template <class Step>
  TROUVE_INTERNAL_INLINE hit operator()(const Step& step) const {
    if constexpr (D == direction::FORWARD) {
      return class_forward(text, n, at, step);
    } else {
      return class_backward(text, n, at, step);
    }
  }
};

// The mask of the positions of `mask` in the step from `from` where every
// one of the m bytes of `bytes` stands, each under its loose bit in `t`.
TROUVE_INTERNAL_INLINE std::uint64_t standing(const unsigned char* text, std::size_t from,
                                              std::uint64_t mask, const unsigned char* bytes,
                                              std::size_t m, const loose_table& t) {
  for (std::size_t i = 0; i < m && mask != 0; ++i) {
    mask &= equal_bytes(text + from + i, bytes[i], t[bytes[i]]);
  }
  return mask;
}

// The way's entries, as scan.hpp declares their types.

// A filter's forward and backward scans: the third byte always tested from
// memory, in the caches only where the first two stand (scan.hpp).
template <class Compare>
hit scan(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
         const filter& f) {
  if (read_from_memory(n))
    return forward(n, at, last, reach(f), filter_step<Compare, third_always>(text, f));
  return forward(n, at, last, reach(f), filter_step<Compare, third_when_paired>(text, f));
}

// Two patterns' filters in one step: the positions where either passes,
// each filter's third byte tested as scan() tests it.
template <class Third>
class pair_step {
 public:
  pair_step(const unsigned char* text, const filter* two)
      : first_(text, two[0]), second_(text, two[1]) {}
  std::uint64_t operator()(std::size_t at) const { return first_(at) | second_(at); }

 private:
  filter_step<unfolded, Third> first_, second_;
};

inline hit pair_scan(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                     const filter* two) {
  const std::size_t ahead = std::max(reach(two[0]), reach(two[1]));
  if (read_from_memory(n)) return forward(n, at, last, ahead, pair_step<third_always>(text, two));
  return forward(n, at, last, ahead, pair_step<third_when_paired>(text, two));
}

template <class Compare>
hit back_scan(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
              const filter& f) {
  if (read_from_memory(n)) {
    return backward(n, high, last, reach(f), filter_step<Compare, third_always>(text, f));
  }
  return backward(n, high, last, reach(f), filter_step<Compare, third_when_paired>(text, f));
}

inline std::uint64_t equal_mask(const unsigned char* p, unsigned char b, unsigned char bit) {
  return equal_bytes(p, b, bit);
}

// The direct scan (scan.hpp): every byte of the pattern compared with 64
// positions at once, each step ending at the first byte that none of them
// has. Under a folding, each byte is compared in lower case, under the loose
// bits `t` (loose_none for the exact search).
inline std::size_t direct_scan(const unsigned char* text, std::size_t n, std::size_t at,
                               const unsigned char* pattern, std::size_t m, const loose_table& t) {
  assert(m >= 2 && m <= direct_longest && m <= n && n - m + 1 >= step_width);
  const std::size_t last = n - m;
  unsigned char bytes[direct_longest];
  for (std::size_t i = 0; i < m; ++i) bytes[i] = lower(pattern[i], t);
  for (; at + step_width <= last + 1; at += step_width) {
    if (const std::uint64_t mask = standing(text, at, ~std::uint64_t{0}, bytes, m, t); mask != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
  if (at > last) return npos;
  // The positions left, fewer than 64: the last whole step again, cut to them.
  const std::size_t back = last + 1 - step_width;
  const std::uint64_t mask = standing(text, back, ~std::uint64_t{0} << (at - back), bytes, m, t);
  return mask == 0 ? npos : back + static_cast<std::size_t>(std::countr_zero(mask));
}

// A class's scans: those of the kind BYTES, and those of the kinds looked
// up, each a function of its own (a scan that holds several steps' loops
// keeps fewer of each one's values in registers: SSSE3's buckets ran 8 %
// more instructions so).
inline hit class_scan(const unsigned char* text, std::size_t n, std::size_t at,
                      const detail::byte_class& c) {
  return with_bytes_step(text, c, class_scan_from<direction::FORWARD>{text, n, at});
}

inline hit class_back_scan(const unsigned char* text, std::size_t n, std::size_t high,
                           const detail::byte_class& c) {
  return with_bytes_step(text, c, class_scan_from<direction::BACKWARD>{text, n, high});
}

template <template <class> class Step>
hit looked_up_scan(const unsigned char* text, std::size_t n, std::size_t at,
                   const detail::byte_class& c) {
  return class_forward(text, n, at, Step<simd>(text, c));
}

template <template <class> class Step>
hit looked_up_back_scan(const unsigned char* text, std::size_t n, std::size_t high,
                        const detail::byte_class& c) {
  return class_backward(text, n, high, Step<simd>(text, c));
}

// The counts: each step's mask counted at once, the positions left after
// the whole steps by the last whole step shifted past those counted.
struct count_steps {
  std::size_t n;  // at least step_width
  template <class Step>
  TROUVE_INTERNAL_INLINE std::size_t operator()(const Step& step) const {
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + step_width <= n; at += step_width) {
      count += static_cast<std::size_t>(detail::ones(step(at)));
    }
    if (at < n) {
      const std::size_t back = n - step_width;
      count += static_cast<std::size_t>(detail::ones(step(back) >> (at - back)));
    }
    return count;
  }
};

inline std::size_t class_count(const unsigned char* text, std::size_t n,
                               const detail::byte_class& c) {
  assert(n >= step_width);
  return with_class_step(text, c, count_steps{n});
}

struct equal_step {
  const unsigned char* text;
  unsigned char b, bit;
  std::uint64_t operator()(std::size_t at) const { return equal_bytes(text + at, b, bit); }
};

inline std::size_t count_equal(const unsigned char* text, std::size_t n, unsigned char b,
                               unsigned char bit) {
  if (n >= step_width) return count_steps{n}(equal_step{text, b, bit});
  std::size_t count = 0;
  for (std::size_t at = 0; at < n; ++at) count += (text[at] | bit) == b ? 1U : 0U;
  return count;
}

// Whether the way builds a step's bytes at the offsets 1 to 3 from the
// aligned loads of two steps (`across`, `shifted`), in place of a load at
// each offset, for texts read from memory (aligned_bucket_steps). A load
// of 64 bytes at an offset spans two lines of the cache, and by the
// halves' lookups the stream of such loads read memory at a third of the
// speed: eight patterns' three-byte buckets with no candidate, a program
// of its own over 64 MiB of prose, best of seven, fifth Zen generation:
// AVX-512 12.7 GB/s by three unaligned loads a step, 36.3 by one aligned
// load and the two shifts (`valignd` once a step, then `vpalignr` an
// offset). AVX-512 alone has them. AVX2's scan is bound by its arithmetic
// (20.4 GB/s from memory and 21 in the caches, by loads and by shifts
// alike, the halves of 32 bytes shifted by `vperm2i128` and `vpalignr`):
// nothing to gain on this processor, and on others a cost, `vperm2i128`
// being eight micro-operations on the first Zen generation and the shifts
// taking the one port of Intel's that the lookups bind. SSSE3's, four
// `palignr` an offset, cost more than the loads they save (10 to 17 %
// slower in the caches). NEON's loads of 16 bytes cross a line one time in
// four, and on cores of two vector pipes (Neoverse N1) an `ext` an offset
// would take the pipes that the table lookups bind, where a load takes a
// load port (not measured: no such processor here).
template <class Simd>
concept shifts_vectors = requires(typename Simd::vec x) {
  Simd::across(x, x);
  Simd::template shifted<1>(x, x);
};

template <int K>
using offset = std::integral_constant<int, K>;

// A step's bytes at an offset by a load there.
template <class Simd>
struct loaded_bytes {
  const unsigned char* at;
  template <int K>
  typename Simd::vec operator()(offset<K>) const {
    return Simd::load(at + K);
  }
};

// A step's bytes at an offset shifted from the aligned vector of the step
// and its `across` (the step's bytes 16 to 79).
template <class Simd>
struct shifted_bytes {
  typename Simd::vec x, across;
  template <int K>
  typename Simd::vec operator()(offset<K>) const {
    if constexpr (K == 0) {
      return x;
    } else {
      return Simd::template shifted<K>(x, across);
    }
  }
};

// Several patterns' candidates (bucket_tables in scan.hpp): each of the
// Width bytes from a position looked up in its own tables, one load
// of the text at each offset, and their bucket bits combined. A template,
// as tables_step is. Under LowBytes (the tables' low_bytes, where the
// shuffle zeroes bytes of the top bit set), the low halves' lookups take
// the bytes unmasked: 8 absent patterns of prose whose first three bytes
// are ASCII, a step of three bytes, 9 % fewer instructions (callgrind) and
// 1.15 times as fast (128 KiB, means of four runs; AVX2, third Zen
// generation).
template <int Width, class Simd = simd, bool LowBytes = false>
class buckets_step {
  static_assert(!LowBytes || Simd::zeroes_top_bit);

 public:
  buckets_step(const unsigned char* text, const bucket_tables& t)
      : low0_(Simd::table(t.low[0])),
        high0_(Simd::table(t.high[0])),
        low1_(Simd::table(t.low[1])),
        high1_(Simd::table(t.high[1])),
        low2_(Simd::table(t.low[2])),
        high2_(Simd::table(t.high[2])),
        low3_(Simd::table(t.low[3])),
        high3_(Simd::table(t.high[3])),
        t_(text) {
    if constexpr (Width > 4) fifth_ = {Simd::table(t.low[4]), Simd::table(t.high[4])};
  }

  // The bucket bits of the 64 positions from `at`, a byte each.
  typename Simd::vec operator()(std::size_t at) const {
    return passed(loaded_bytes<Simd>{t_ + at});
  }
  // The same from the 64 bytes of a position and the 64 after them.
  typename Simd::vec operator()(typename Simd::vec x, typename Simd::vec y) const {
    return passed(shifted_bytes<Simd>{x, Simd::across(x, y)});
  }

 private:
  using vec = typename Simd::vec;
  template <class Bytes>
  vec passed(const Bytes& at) const {
    vec p = bucket(at(offset<0>{}), low0_, high0_);
    if constexpr (Width > 1) p = Simd::band(p, bucket(at(offset<1>{}), low1_, high1_));
    if constexpr (Width > 2) p = Simd::band(p, bucket(at(offset<2>{}), low2_, high2_));
    if constexpr (Width > 3) p = Simd::band(p, bucket(at(offset<3>{}), low3_, high3_));
    if constexpr (Width > 4) {
      p = Simd::band(p, bucket(at(offset<4>{}), fifth_.low, fifth_.high));
    }
    return p;
  }
  static vec bucket(vec x, vec low, vec high) {
    if constexpr (LowBytes) {
      return Simd::band(Simd::lookup(low, x), Simd::lookup(high, Simd::high_halves(x)));
    } else {
      return Simd::band(Simd::lookup(low, Simd::low_halves(x)),
                        Simd::lookup(high, Simd::high_halves(x)));
    }
  }

  vec low0_, high0_, low1_, high1_, low2_, high2_, low3_, high3_;
  // (The fifth offset's tables where there is one: from memory by AVX-512.)
  struct no_fifth {};
  struct fifth {
    vec low, high;
  };
  [[no_unique_address]] std::conditional_t<(Width > 4), fifth, no_fifth> fifth_{};
  const unsigned char* t_;
};

// A way whose lookups take 128 entries (simd::whole_tables).
template <class Simd>
concept looks_up_whole_tables = requires {
  requires Simd::whole_tables;
};

// The same candidates by the whole tables (bucket_tables::exact): each byte
// of the text its buckets' bits in 256 entries, where the halves' tables
// pass the cross products of their patterns' halves: 32 words of prose's
// commonest letters ("esaitnrul"), whose halves cross into "c", "m", "b"
// and the like, pass 1.2 % of prose by the halves and 0.5 % by the whole
// tables. Two lookups of 128 entries and a blend by the byte's top bit an
// offset, against the halves' two lookups and a shift; under LowBytes one
// lookup, the bytes of the top bit zeroed.
template <int Width, class Simd, bool LowBytes>
class whole_buckets_step {
 public:
  whole_buckets_step(const unsigned char* text, const bucket_tables& t) : t_(text) {
    for (std::size_t j = 0; j < Width; ++j) {
      for (std::size_t q = 0; q < (LowBytes ? 2 : 4); ++q)
        tables_[j][q] = Simd::load(&t.exact[j][64 * q]);
    }
  }

  // The bucket bits of the 64 positions from `at`, a byte each.
  typename Simd::vec operator()(std::size_t at) const {
    return passed(loaded_bytes<Simd>{t_ + at});
  }
  // The same from the 64 bytes of a position and the 64 after them.
  typename Simd::vec operator()(typename Simd::vec x, typename Simd::vec y) const {
    return passed(shifted_bytes<Simd>{x, Simd::across(x, y)});
  }

 private:
  using vec = typename Simd::vec;
  template <class Bytes>
  vec passed(const Bytes& at) const {
    vec p = bucket(at(offset<0>{}), tables_[0]);
    if constexpr (Width > 1) p = Simd::band(p, bucket(at(offset<1>{}), tables_[1]));
    if constexpr (Width > 2) p = Simd::band(p, bucket(at(offset<2>{}), tables_[2]));
    if constexpr (Width > 3) p = Simd::band(p, bucket(at(offset<3>{}), tables_[3]));
    if constexpr (Width > 4) p = Simd::band(p, bucket(at(offset<4>{}), tables_[4]));
    return p;
  }
  static vec bucket(vec x, const vec* t) {
    if constexpr (LowBytes) {
      return Simd::lookup_low(t, x);
    } else {
      return Simd::lookup_whole(t, x);
    }
  }

  vec tables_[static_cast<std::size_t>(Width)][4] = {};
  const unsigned char* t_;
};

// The step of the buckets by the whole tables or by the halves.
template <int Width, class Simd, bool LowBytes, bool Whole>
using buckets_step_of = std::conditional_t<Whole, whole_buckets_step<Width, Simd, LowBytes>,
                                           buckets_step<Width, Simd, LowBytes>>;

// (A step with candidates hands over its bucket bits, which the vector
// holds in the order of the positions, so that a candidate's buckets are a
// byte to read rather than the tables looked up again for it: some 50
// instructions a candidate.)
//
// The candidates of a step compared with their buckets' heads here, before
// they go back to the search: each candidate handed over costs a return,
// a call of the search's checks and this scan's tables loaded again, some
// 250 instructions, where a head's comparison is a dozen. Eight absent
// patterns' first three bytes stand at 0.31 % of prose's positions, a
// candidate in a fifth of the steps: compared here, 128 KiB ran 7.5 to
// 9.9 GB/s (AVX2, third Zen generation; 108 instructions a step to 76,
// callgrind). At most `confirm_budget` candidates a step: a step crowded with
// candidates hands the rest over as they are, so that the search's
// allowance (patterns.cpp) sees them and can give the text to the
// automaton; the work here stays a constant a step (at most 8 buckets of
// checks_a_bucket heads a candidate).
inline constexpr int confirm_budget = 8;

inline std::uint64_t confirmed(const unsigned char* text, std::size_t n, std::size_t at,
                               std::uint64_t mask, const unsigned char* bits,
                               const bucket_tables& t) {
  std::uint64_t kept = 0;
  int budget = confirm_budget;
  for (std::uint64_t m = mask; m != 0; m &= m - 1) {
    const auto j = static_cast<std::size_t>(std::countr_zero(m));
    const std::size_t c = at + j;
    // Whether a check of the buckets of position j passes.
    const auto passes = [&](unsigned b) {
      for (; b != 0; b &= b - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(b));
        if (t.checks[k] == 0) return true;
        for (std::size_t i = k * bucket_tables::checks_a_bucket, end = i + t.checks[k]; i != end;
             ++i) {
          // (No word to read: its patterns would begin before the bytes
          // given, or end past them.)
          if (t.offsets[i] > c || n - (c - t.offsets[i]) < 8) return true;
          std::uint64_t word = 0;
          std::memcpy(&word, text + (c - t.offsets[i]), 8);
          if ((word & t.masks[i]) == t.heads[i]) return true;
        }
      }
      return false;
    };
    if (budget == 0) return kept | m;  // the rest as they are
    --budget;
    if (passes(bits[j])) kept |= std::uint64_t{1} << j;
  }
  return kept;
}

// A step's candidates, its bits written to `bits`: those that pass their
// buckets' heads where the scan compares them, else all of them.
template <bool Confirm, class Simd>
std::uint64_t step_candidates(const typename Simd::vec& passed, const unsigned char* text,
                              std::size_t n, std::size_t at, const bucket_tables& t,
                              unsigned char* bits, std::uint64_t kept = ~std::uint64_t{0}) {
  std::memcpy(bits, &passed, step_width);
  std::uint64_t mask = Simd::nonzero_bits(passed) & kept;
  if constexpr (Confirm) mask = confirmed(text, n, at, mask, bits, t);
  return mask;
}

// The steps of bucket_scan_of_width from `at` on a text read from memory,
// where the way builds a step's shifted bytes (shifts_vectors) and the
// buckets are looked up by the halves: from the line that holds `at` (its
// positions before `at` were the caller's), a load a line, to the last
// step whose next 64 bytes are in the text; then one step by loads, where
// it fits. Measured through `patterns::count`, 64 MiB of prose, best of
// seven, fifth Zen generation: eight words that prose never holds
// ("zqx", "wvk", ...) or eight tokens of a log ("ERR-4711", "SIGSEGV", ...)
// 13.3 to 14.2 GB/s by loads, 32.6 to 33.7 so; the bench's eight absent
// words of prose, whose candidates stand in a fifth of the steps, level
// (12.6 to 14.3 either way). Not in the caches, where
// loads cost less: the shifts made rows of prose run 13 % slower to 13 %
// faster by the set. Not by the whole tables, whose lookups (two
// `vpermi2b` and a blend an offset) leave no room for the shifts: sixteen
// tokens of a log 29.3 to 30.0 GB/s by loads, 22.7 so.
template <int Width, bool Confirm, class Simd, class Step>
hit aligned_bucket_steps(const Step& step, const unsigned char* text, std::size_t n, std::size_t at,
                         const bucket_tables& t, unsigned char* bits) {
  const std::size_t behind = reinterpret_cast<std::uintptr_t>(text + at) & (step_width - 1);
  std::size_t line = at - behind;
  typename Simd::vec passed;
  if (line + 2 * step_width <= n) {
    typename Simd::vec x = Simd::load(text + line);
    typename Simd::vec y = Simd::load(text + line + step_width);
    passed = step(x, y);
    std::uint64_t kept = ~std::uint64_t{0} << behind;
    for (;;) {
      const std::size_t next = line + step_width;
      const bool more = next + 2 * step_width <= n;
      typename Simd::vec ahead = passed;
      if (more) {
        x = y;
        y = Simd::load(text + next + step_width);
        ahead = step(x, y);
      }
      if (!Simd::zero(passed)) {
        const std::uint64_t mask =
            step_candidates<Confirm, Simd>(passed, text, n, line, t, bits, kept);
        if (mask != 0) return {line, mask, next};
      }
      kept = ~std::uint64_t{0};
      line = next;
      if (!more) break;
      passed = ahead;
    }
    at = line;
  }
  if (at + step_width + Width - 1 > n) return {at, 0, at};
  passed = step(at);
  if (!Simd::zero(passed)) {
    const std::uint64_t mask = step_candidates<Confirm, Simd>(passed, text, n, at, t, bits);
    if (mask != 0) return {at, mask, at + step_width};
  }
  at += step_width;
  return {at, 0, at};
}

// (Flattened: GCC 12 made the step of four bytes a call once the loop
// compared candidates, 16 absent patterns 27 % more instructions; the
// step marked always_inline instead, GCC 12 for Windows refused to build
// the AVX-512 file, its vector returned by a function outside the region.)
//
// A step's bits are tested once the next step's are worked out, but for
// the first step's (after a match, the next is most often in it): the
// branch on them goes wrong wherever a step has candidates (a fifth of the
// steps for 8 absent patterns of prose, at random), and a branch that
// waits on its own step's loads is settled late, the later the farther the
// text comes from. 8 absent patterns, a program of their own, bits tested
// at once: 10.3 GB/s from the second-level cache, 7.2 from the third (4
// MiB), 7.0 from memory; patterns of no candidates, 13.9 from all three.
// A step late: 10.6 and 8.4 (AVX2, third Zen generation, best of three).
// bench/ (three runs each, before and after): at 64 MiB, 8 absent 6.3-6.4
// to 7.4 by AVX2 and 4.0-4.1 to 4.2-4.3 by SSSE3, 16 absent 4.3 to 4.8-5.0
// by AVX2 (SSSE3 level), 8 present words level; in cache AVX2 within 3 %
// either way, SSSE3 2 to 5 % slower (four registers a vector: one vector
// more crowds its sixteen). Two steps late ran slower by AVX2 too, for the
// same reason.
template <int Width, bool Confirm, bool LowBytes, bool Whole, class Simd>
TROUVE_INTERNAL_FLATTEN hit bucket_scan_of_width(const unsigned char* text, std::size_t n,
                                                 std::size_t at, const bucket_tables& t,
                                                 unsigned char* bits) {
  static_assert(sizeof(typename Simd::vec) == step_width);
  const buckets_step_of<Width, Simd, LowBytes, Whole> step(text, t);
  if (at + step_width + Width - 1 > n) return {at, 0, at};
  typename Simd::vec passed = step(at);
  if (!Simd::zero(passed)) {
    const std::uint64_t mask = step_candidates<Confirm, Simd>(passed, text, n, at, t, bits);
    if (mask != 0) return {at, mask, at + step_width};
  }
  at += step_width;
  if constexpr (shifts_vectors<Simd> && !Whole) {
    if (read_from_memory(n)) {
      return aligned_bucket_steps<Width, Confirm, Simd>(step, text, n, at, t, bits);
    }
  }
  if (at + step_width + Width - 1 > n) return {at, 0, at};
  passed = step(at);
  for (;;) {
    const std::size_t next = at + step_width;
    const bool more = next + step_width + Width - 1 <= n;
    typename Simd::vec ahead = passed;
    if (more) ahead = step(next);
    if (!Simd::zero(passed)) {
      const std::uint64_t mask = step_candidates<Confirm, Simd>(passed, text, n, at, t, bits);
      if (mask != 0) return {at, mask, at + step_width};
    }
    at = next;
    if (!more) return {at, 0, at};
    passed = ahead;
  }
}

// (The comparison a template argument: a seventh argument, past the
// registers with the returned hit's address, cost 8 present words 5 % more
// instructions.)
template <bool Confirm, bool LowBytes, bool Whole, class Simd>
hit bucket_scan_by_width(const unsigned char* text, std::size_t n, std::size_t at,
                         const bucket_tables& t, unsigned char* bits) {
  // (The offsets past the cached ones from memory where the way's steps
  // wait on memory rather than on their arithmetic: AVX-512's, whose steps
  // shift the lines they load. AVX2's scan is bound by its arithmetic, and
  // an offset more cost it there: the bench's eight absent patterns over 64
  // MiB 10.6-10.9 GB/s by three, 9.6-9.8 by four, four present words 3.9-4.2
  // and 3.3-3.4; fifth Zen generation.)
  const std::size_t width = shifts_vectors<Simd> ? t.width_for(n) : t.cached_width;
  if (width == 1) {
    return bucket_scan_of_width<1, Confirm, LowBytes, Whole, Simd>(text, n, at, t, bits);
  }
  if (width == 2) {
    return bucket_scan_of_width<2, Confirm, LowBytes, Whole, Simd>(text, n, at, t, bits);
  }
  if (width == 3) {
    return bucket_scan_of_width<3, Confirm, LowBytes, Whole, Simd>(text, n, at, t, bits);
  }
  // (Five from memory by the halves alone: set_build.cpp keeps the whole
  // tables to four, and the scan of five is not made for them.)
  if constexpr (shifts_vectors<Simd> && !Whole) {
    if (width == 5) {
      return bucket_scan_of_width<5, Confirm, LowBytes, Whole, Simd>(text, n, at, t, bits);
    }
  }
  return bucket_scan_of_width<4, Confirm, LowBytes, Whole, Simd>(text, n, at, t, bits);
}

template <bool Confirm, bool Whole, class Simd>
hit bucket_scan_by_bytes(const unsigned char* text, std::size_t n, std::size_t at,
                         const bucket_tables& t, unsigned char* bits) {
  if constexpr (Simd::zeroes_top_bit) {
    if (t.low_bytes) return bucket_scan_by_width<Confirm, true, Whole, Simd>(text, n, at, t, bits);
  }
  return bucket_scan_by_width<Confirm, false, Whole, Simd>(text, n, at, t, bits);
}

// By the whole tables where the vector type has them and the set's tables
// say they pay (bucket_tables::whole), else by the halves.
template <bool Confirm = false, class Simd = simd>
hit bucket_scan(const unsigned char* text, std::size_t n, std::size_t at, const bucket_tables& t,
                unsigned char* bits) {
  if constexpr (looks_up_whole_tables<Simd>) {
    if (t.whole) return bucket_scan_by_bytes<Confirm, true, Simd>(text, n, at, t, bits);
  }
  return bucket_scan_by_bytes<Confirm, false, Simd>(text, n, at, t, bits);
}

// The way's entries, as ways.cpp takes them: those above (tables where the
// vector type has them). A file whose instruction set does some better
// changes those in the copy it gives.
constexpr implementation entries() {
  implementation i;
  i.scan = scan<unfolded>;
  i.scan_folded = scan<folded>;
  i.back_scan = back_scan<unfolded>;
  i.back_scan_folded = back_scan<folded>;
  i.direct = direct_scan;
  i.pair_scan = pair_scan;
  i.equal = equal_mask;
  i.class_scan = class_scan;
  i.class_back_scan = class_back_scan;
  i.count = count_equal;
  if constexpr (simd::tables) {
    i.class_count = class_count;
    i.tables_scan = looked_up_scan<tables_step>;
    i.tables_back_scan = looked_up_back_scan<tables_step>;
    i.map_scan = looked_up_scan<map_step>;
    i.map_back_scan = looked_up_back_scan<map_step>;
    i.bucket_scan = bucket_scan<>;
    i.confirming_bucket_scan = bucket_scan<true>;
  }
  return i;
}
