// x86-64 processors with AVX2: 32-byte vectors, two to a step. Compiled for
// AVX2 by target attributes, never by a global flag, and called only where
// the processor reports it (ways.cpp).
#include "trouve/internal/scan.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

namespace trouve::internal {

namespace {

// `Folded`: the text's bytes have the filter's loose bits set before they
// are compared (fold.hpp), one OR a load.
template <bool Lazy, bool Folded>
class avx2_step {
 public:
  // Each text pointer is moved forward by its byte's offset, so one `at` serves all three tests.
  // With offsets 4, 0 and 7, position 10 is judged by text[14], text[10] and text[17]. Without
  // `Folded` the loose vectors are zero and load() ignores them.
  __attribute__((target("avx2"))) avx2_step(const unsigned char* text, const filter& f)
      : b0_(_mm256_set1_epi8(static_cast<char>(f.byte[0]))),
        b1_(_mm256_set1_epi8(static_cast<char>(f.byte[1]))),
        b2_(_mm256_set1_epi8(static_cast<char>(f.byte[2]))),
        l0_(Folded ? _mm256_set1_epi8(static_cast<char>(f.loose[0])) : _mm256_setzero_si256()),
        l1_(Folded ? _mm256_set1_epi8(static_cast<char>(f.loose[1])) : _mm256_setzero_si256()),
        l2_(Folded ? _mm256_set1_epi8(static_cast<char>(f.loose[2])) : _mm256_setzero_si256()),
        t0_(text + f.offset[0]),
        t1_(text + f.offset[1]),
        t2_(text + f.offset[2]) {}

  // The candidates among the 64 positions from `at`. The two rarest bytes
  // first; when `Lazy`, the third only in the steps where those two stand,
  // which on text are few (a load and a comparison saved a vector where
  // they are not; see streams() in scan.hpp).
  __attribute__((target("avx2"))) std::uint64_t operator()(std::size_t at) const {
    // Two vectors make one step: m0 holds positions at to at + 31, m1 holds at + 32 to at + 63.
    __m256i m0 = pair(at);
    __m256i m1 = pair(at + 32);
    if constexpr (Lazy) {
      const __m256i any = _mm256_or_si256(m0, m1);
      // testz gives 1 when the AND of its operands is all zero, so testing `any` against itself
      // asks whether neither vector has a match left.
      if (_mm256_testz_si256(any, any) != 0) return 0;
    }
    m0 = _mm256_and_si256(m0, third(at));
    m1 = _mm256_and_si256(m1, third(at + 32));
    // Without `Lazy` the third byte has already been applied, so a single test after it covers all
    // three bytes.
    if constexpr (!Lazy) {
      const __m256i any = _mm256_or_si256(m0, m1);
      if (_mm256_testz_si256(any, any) != 0) return 0;
    }
    // movemask returns an int that is negative when byte 31 matches. Going through unsigned stops
    // the sign from spreading into the upper 32 bits when the mask is widened.
    const auto low = static_cast<unsigned>(_mm256_movemask_epi8(m0));
    const auto high = static_cast<unsigned>(_mm256_movemask_epi8(m1));
    // Bit k stands for position at + k. With at = 100, a match in byte 3 of the second vector sets
    // bit 35, which is position 135.
    return std::uint64_t{low} | std::uint64_t{high} << 32;
  }

 private:
  // (No lambdas: they would not be compiled for AVX2.)
  __attribute__((target("avx2"))) static __m256i load(const unsigned char* t, __m256i loose) {
    // An unaligned load, since the offsets put the three pointers at unrelated alignments.
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    if constexpr (Folded) {
      return _mm256_or_si256(x, loose);
    } else {
      static_cast<void>(loose);
      return x;
    }
  }
  // Reads 32 bytes at each of the two offsets from `at`, so the caller must keep both ranges
  // inside the text.
  __attribute__((target("avx2"))) __m256i pair(std::size_t at) const {
    // The loose bits are set in the text alone, so the filter's byte must carry them already or it
    // can never match. With loose 0x20 and byte 0x61, the text's 0x41 and 0x61 both become 0x61
    // and match.
    return _mm256_and_si256(_mm256_cmpeq_epi8(load(t0_ + at, l0_), b0_),
                            _mm256_cmpeq_epi8(load(t1_ + at, l1_), b1_));
  }
  __attribute__((target("avx2"))) __m256i third(std::size_t at) const {
    return _mm256_cmpeq_epi8(load(t2_ + at, l2_), b2_);
  }

  __m256i b0_, b1_, b2_;
  __m256i l0_, l1_, l2_;
  const unsigned char* t0_;
  const unsigned char* t1_;
  const unsigned char* t2_;
};

// A class of one to three bytes, `Count`, compared directly: the positions
// of any of them, or, `Negated`, of any other byte.
template <int Count, bool Negated>
class avx2_bytes {
 public:
  // Entries of c.bytes at or past `Count` are not read: the unused vectors repeat byte 0, and
  // equal() leaves them out.
  __attribute__((target("avx2"))) avx2_bytes(const unsigned char* text, const detail::byte_class& c)
      : b0_(_mm256_set1_epi8(static_cast<char>(c.bytes[0]))),
        b1_(_mm256_set1_epi8(static_cast<char>(c.bytes[Count > 1 ? 1 : 0]))),
        b2_(_mm256_set1_epi8(static_cast<char>(c.bytes[Count > 2 ? 2 : 0]))),
        t_(text) {}

  __attribute__((target("avx2"))) std::uint64_t operator()(std::size_t at) const {
    const __m256i x = equal(at);
    const __m256i y = equal(at + 32);
    // The usual step, with no candidate, ends here, without a movemask.
    if constexpr (Negated) {
      // testc against all ones gives 1 when every bit of the first operand is set. Here that means
      // all 64 bytes belong to the class, so the negated class has no candidate.
      if (_mm256_testc_si256(_mm256_and_si256(x, y), _mm256_set1_epi8(-1)) != 0) return 0;
    } else {
      const __m256i any = _mm256_or_si256(x, y);
      if (_mm256_testz_si256(any, any) != 0) return 0;
    }
    const std::uint64_t mask = std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(x))} |
                               std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(y))} << 32;
    // All 64 bits stand for real positions, so the complement needs no trimming. If only byte 3 is
    // outside the class, mask lacks bit 3 alone and ~mask is 8.
    return Negated ? ~mask : mask;
  }

 private:
  __attribute__((target("avx2"))) __m256i equal(std::size_t at) const {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t_ + at));
    __m256i m = _mm256_cmpeq_epi8(x, b0_);
    if constexpr (Count > 1) m = _mm256_or_si256(m, _mm256_cmpeq_epi8(x, b1_));
    if constexpr (Count > 2) m = _mm256_or_si256(m, _mm256_cmpeq_epi8(x, b2_));
    return m;
  }

  __m256i b0_, b1_, b2_;
  const unsigned char* t_;
};

// A class looked up in its tables: two byte shuffles a vector, by the low
// and the high half of each byte.
class avx2_tables {
 public:
  // The byte shuffle looks up within each 128-bit lane separately, so the 16-byte table is copied
  // into both lanes. Each table must have 16 readable bytes.
  __attribute__((target("avx2")))
  avx2_tables(const unsigned char* text, const detail::byte_class& c)
      : low_(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.low)))),
        high_(
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.high)))),
        t_(text) {}

  __attribute__((target("avx2"))) std::uint64_t operator()(std::size_t at) const {
    const __m256i x = passed(at);
    const __m256i y = passed(at + 32);
    const __m256i any = _mm256_or_si256(x, y);
    if (_mm256_testz_si256(any, any) != 0) return 0;
    const __m256i zero = _mm256_setzero_si256();
    // A passing byte may hold any nonzero value, such as 0x04, while movemask reads the top bit
    // alone. Comparing with zero turns each byte into all ones or all zeros first; the result
    // marks the bytes that fail, hence the complement on return.
    const auto low = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, zero)));
    const auto high = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(y, zero)));
    return ~(std::uint64_t{low} | std::uint64_t{high} << 32);
  }

 private:
  // Not zero where the byte passes.
  __attribute__((target("avx2"))) __m256i passed(std::size_t at) const {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t_ + at));
    // The mask keeps each index in 0 to 15. An index with its top bit set would make the shuffle
    // yield zero whatever the table holds.
    const __m256i halves = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_shuffle_epi8(low_, _mm256_and_si256(x, halves));
    // There is no shift by bytes, so 16-bit units are shifted and bits of the neighbouring byte
    // come in from above; the mask removes them.
    const __m256i high =
        _mm256_shuffle_epi8(high_, _mm256_and_si256(_mm256_srli_epi16(x, 4), halves));
    // A byte passes when its two table entries share a bit. For 0x4B these are entry 11 of the low
    // table and entry 4 of the high one.
    return _mm256_and_si256(low, high);
  }

  __m256i low_, high_;
  const unsigned char* t_;
};

}  // namespace

namespace {

template <bool Folded>
TROUVE_INTERNAL_INLINE __attribute__((target("avx2"))) hit forward_avx2(
    const unsigned char* text, std::size_t n, std::size_t at, std::size_t last, const filter& f) {
  // The step is handed to the lambda as a concrete type, so the loop in forward() can be compiled
  // around it. The lambda repeats the target attribute because it does not take it from the
  // enclosing function, and AVX2 intrinsics cannot be inlined into code built without it.
  return with_filter_step<avx2_step, Folded>(
      text, n, f, [&](const auto& step) __attribute__((target("avx2"))) {
        return forward(n, at, last, reach(f), step);
      });
}

// The counterpart of forward_avx2: the same steps and masks, but driven by backward() and bounded
// by `high` instead of started at `at`.
template <bool Folded>
TROUVE_INTERNAL_INLINE __attribute__((target("avx2"))) hit backward_avx2(
    const unsigned char* text, std::size_t n, std::size_t high, std::size_t last, const filter& f) {
  return with_filter_step<avx2_step, Folded>(
      text, n, f, [&](const auto& step) __attribute__((target("avx2"))) {
        return backward(n, high, last, reach(f), step);
      });
}

}  // namespace

__attribute__((target("avx2"))) hit scan_avx2(const unsigned char* text, std::size_t n,
                                              std::size_t at, std::size_t last, const filter& f) {
  return forward_avx2<false>(text, n, at, last, f);
}

// Differs from scan_avx2 in the template argument alone, so f.loose takes part here and is ignored
// there.
__attribute__((target("avx2"))) hit scan_avx2_folded(const unsigned char* text, std::size_t n,
                                                     std::size_t at, std::size_t last,
                                                     const filter& f) {
  return forward_avx2<true>(text, n, at, last, f);
}

__attribute__((target("avx2"))) hit back_scan_avx2(const unsigned char* text, std::size_t n,
                                                   std::size_t high, std::size_t last,
                                                   const filter& f) {
  return backward_avx2<false>(text, n, high, last, f);
}

__attribute__((target("avx2"))) hit back_scan_avx2_folded(const unsigned char* text, std::size_t n,
                                                          std::size_t high, std::size_t last,
                                                          const filter& f) {
  return backward_avx2<true>(text, n, high, last, f);
}

// Bit k of the result is set when p[k], with `bit` set in it, equals b. A `bit` of zero makes this
// a plain comparison; otherwise b must contain `bit`, or nothing matches. All 64 bytes from p are
// read, so they must be readable.
__attribute__((target("avx2"))) std::uint64_t equal_avx2(const unsigned char* p, unsigned char b,
                                                         unsigned char bit) {
  const __m256i byte = _mm256_set1_epi8(static_cast<char>(b));
  const __m256i loose = _mm256_set1_epi8(static_cast<char>(bit));
  const auto equal = [&](const unsigned char* q) __attribute__((target("avx2"))) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(x, loose), byte)));
  };
  return std::uint64_t{equal(p)} | std::uint64_t{equal(p + 32)} << 32;
}

__attribute__((target("avx2"))) std::size_t exact_avx2(const unsigned char* text, std::size_t n,
                                                       std::size_t at, const unsigned char* pattern,
                                                       std::size_t m, const loose_table& t) {
  // The comparison is passed as a lambda, whose own type lets the compiler inline equal_avx2 into
  // the loop more readily than a function pointer would.
  return exact(
      text, n, at, pattern, m, t,
      [](const unsigned char* p, unsigned char b, unsigned char bit)
          __attribute__((target("avx2"))) { return equal_avx2(p, b, bit); });
}

__attribute__((target("avx2"))) hit class_scan_avx2(const unsigned char* text, std::size_t n,
                                                    std::size_t at, const detail::byte_class& c) {
  // Both step classes are offered, one for direct comparison and one for table lookup. They share
  // a constructor signature and return the same kind of 64-bit mask, so class_forward() works with
  // either.
  return with_class_step<avx2_bytes, avx2_tables>(
      text, c, [&](const auto& step) __attribute__((target("avx2"))) {
        return class_forward(text, n, at, step);
      });
}

__attribute__((target("avx2"))) hit class_back_scan_avx2(const unsigned char* text, std::size_t n,
                                                         std::size_t high,
                                                         const detail::byte_class& c) {
  // The masks keep their meaning in this direction too: the lowest bit is still the lowest
  // position, so the last candidate of a step is its highest set bit.
  return with_class_step<avx2_bytes, avx2_tables>(
      text, c, [&](const auto& step) __attribute__((target("avx2"))) {
        return class_backward(text, n, high, step);
      });
}

}  // namespace trouve::internal

#endif
