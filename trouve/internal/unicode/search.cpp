#include "trouve/internal/unicode/search.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "trouve/internal/unicode/folding.hpp"

namespace trouve::internal::unicode {

namespace {

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The UTF-8 bytes of `c` (a code point, not a stray byte's value) in `out`:
// their count.
std::size_t encode(char32_t c, unsigned char (&out)[4]) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

// The unit that ends at `end` (a boundary, above 0).
unit unit_ending_at(const unsigned char* p, std::size_t n, std::size_t end) {
  for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
    const std::size_t lead = end - back;
    if ((p[lead] & 0xC0U) == 0x80) continue;
    const unit u = unit_at(p + lead, n - lead);
    if (u.size == back) return u;
    break;
  }
  return {1, stray_byte(p[end - 1])};
}

// A unit and its folding, an ASCII byte at once: one unit of one byte,
// its lower case (no ASCII letter folds otherwise), with no decoding and
// no call. Latin text is mostly ASCII: the confirmations of 'ROCOUERIEZ
// DILAPID\xC3\x89" "ES' at the end of texts of 1 KiB took some 1,350
// instructions a match by the decoder and fold() for every unit.
struct folded_unit {
  std::size_t size;
  folding f;
};

inline folded_unit folded_at(const unsigned char* p, std::size_t n, std::size_t at) noexcept {
  const unsigned char b = p[at];
  if (b < 0x80) {
    const char32_t lower = b >= 'A' && b <= 'Z' ? b + 0x20U : b;
    return {1, {{lower, 0, 0}, 1}};
  }
  const unit u = unit_at(p + at, n - at);
  return {u.size, fold(u.code)};
}

// The same for the unit that ends at `end` (a boundary, above 0): an ASCII
// byte is never part of a longer unit.
inline folded_unit folded_before(const unsigned char* p, std::size_t n, std::size_t end) noexcept {
  const unsigned char b = p[end - 1];
  if (b < 0x80) {
    const char32_t lower = b >= 'A' && b <= 'Z' ? b + 0x20U : b;
    return {1, {{lower, 0, 0}, 1}};
  }
  const unit u = unit_ending_at(p, n, end);
  return {u.size, fold(u.code)};
}

// The `size` bytes (1 to 4) from `p` as a word, the first the lowest.
// (By shifts: a copy into a word and a load of it waits on the copy's
// store, which a load wider than the store cannot take its bytes from;
// 'ЖІНОТІ КУКАМИ' at the end of texts of 1 KiB ran 13.5 GB/s so, and 10.1
// by copies, in fewer instructions: fifth Zen generation.)
inline std::uint32_t packed(const unsigned char* p, std::size_t size) noexcept {
  // (Two bytes, the spelling of most letters past ASCII, without the loop.)
  if (size == 2) return p[0] | std::uint32_t{p[1]} << 8U;
  std::uint32_t word = p[0];
  for (std::size_t k = 1; k < size; ++k) word |= std::uint32_t{p[k]} << (8 * k);
  return word;
}

// How a code point of the pattern's folding is spelt in any text that
// folds to it alone: the bytes of one spelling and, for each, the bit in
// which the others differ (0 where they all agree). False where the
// spellings differ in length, or in more than one bit of a byte.
struct spelling {
  unsigned char bytes[4];
  unsigned char bit[4];
  std::size_t size;
};

bool spelt_alike(char32_t c, spelling& out) {
  if (c >= 0x110000) return false;  // a stray byte: no anchor
  if (fold(c).size != 1 || fold(c).code[0] != c) return false;
  out.size = encode(c, out.bytes);
  std::fill(std::begin(out.bit), std::end(out.bit), static_cast<unsigned char>(0));
  for (std::size_t e = 0; e < fold_entry_count; ++e) {
    const fold_entry& entry = fold_entries[e];
    if (entry.to[0] != c || entry.to[1] != 0) continue;
    unsigned char other[4];
    if (encode(entry.from, other) != out.size) return false;
    for (std::size_t k = 0; k < out.size; ++k) {
      const auto d = static_cast<unsigned char>(other[k] ^ out.bytes[k]);
      if (d == 0) continue;
      if ((d & (d - 1)) != 0 || (out.bit[k] != 0 && out.bit[k] != d)) return false;
      out.bit[k] = d;
    }
  }
  return true;
}

// The last `size` positions of a stream, an offset each, position p at p
// modulo size: on the stack for patterns of up to kept_positions code
// points, else allocated.
class ring {
 public:
  explicit ring(std::size_t size) : size_(size) {
    if (size_ > stack_.size()) {
      heap_.resize(size_);
      at_ = heap_.data();
    }
  }
  std::size_t& operator[](std::size_t position) { return at_[position % size_]; }

 private:
  std::size_t size_;
  std::array<std::size_t, folded_pattern::kept_positions + 1> stack_{};
  std::vector<std::size_t> heap_;
  std::size_t* at_ = stack_.data();
};

}  // namespace

std::size_t boundary_from(std::string_view text, std::size_t at) noexcept {
  const unsigned char* p = bytes_of(text);
  const std::size_t n = text.size();
  if (at == 0 || at >= n || (p[at] & 0xC0U) != 0x80) return at;
  // A continuation byte: inside the character of a lead byte up to three
  // bytes before, if that one is well formed and reaches it (a lead byte
  // always begins a unit: no unit holds one past its first byte).
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const std::size_t lead = at - back;
    if ((p[lead] & 0xC0U) == 0x80) continue;
    const unit u = unit_at(p + lead, n - lead);
    return u.size > back ? lead + u.size : at;
  }
  return at;
}

std::size_t boundary_before(std::string_view text, std::size_t at) noexcept {
  const std::size_t next = boundary_from(text, at);
  if (next == at) return at;
  // Inside a character: its lead, the last byte before `at` that is not a
  // continuation byte.
  std::size_t lead = at;
  while ((static_cast<unsigned char>(text[lead - 1]) & 0xC0U) == 0x80) --lead;
  return lead - 1;
}

// The spellings of `c`'s own length among the units that fold to it alone,
// packed() (its own first), into `out`: none (count 0) where there are
// more than four, or where `c` folds to another; `others` where a unit of
// another length folds to it too (the wide o, U+1C82, three bytes, to the
// Cyrillic o of two), whose confirmation decodes a unit that none of them
// spells.
void folded_pattern::spelt_in_words(char32_t c, spellings& out) {
  out = {};
  if (c >= 0x110000 || fold(c).size != 1 || fold(c).code[0] != c) return;
  unsigned char own[4];
  out.size = encode(c, own);
  std::size_t count = 1;
  out.words[0] = packed(own, out.size);
  for (std::size_t e = 0; e < fold_entry_count; ++e) {
    const fold_entry& entry = fold_entries[e];
    if (entry.to[0] != c || entry.to[1] != 0) continue;
    unsigned char other[4];
    if (encode(entry.from, other) != out.size) {
      out.others = true;
      continue;
    }
    if (count == std::size(out.words)) return;  // more than four: none kept
    out.words[count++] = packed(other, out.size);
  }
  out.count = count;
  // (The words left repeat the first, so that spells() compares all four
  // without a loop.)
  for (std::size_t k = count; k < std::size(out.words); ++k) out.words[k] = out.words[0];
}

folded_pattern::folded_pattern(std::string_view pattern) {
  const unsigned char* p = bytes_of(pattern);
  for (std::size_t at = 0; at < pattern.size();) {
    const unit u = unit_at(p + at, pattern.size() - at);
    const folding f = fold(u.code);
    folded_.insert(folded_.end(), f.code, f.code + f.size);
    at += u.size;
  }
  const std::size_t m = folded_.size();
  border_.assign(m, 0);
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && folded_[i] != folded_[k]) k = border_[k - 1];
    if (folded_[i] == folded_[k]) ++k;
    border_[i] = k;
  }
  // Read backwards: position i is folded_[m - 1 - i].
  back_border_.assign(m, 0);
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && folded_[m - 1 - i] != folded_[m - 1 - k]) k = back_border_[k - 1];
    if (folded_[m - 1 - i] == folded_[m - 1 - k]) ++k;
    back_border_[i] = k;
  }

  // The anchor. Positions that a folding of two or three code points can
  // produce, wherever the pattern holds that folding, are none of its.
  std::vector<bool> produced(m, false);
  for (std::size_t e = 0; e < fold_entry_count; ++e) {
    const fold_entry& entry = fold_entries[e];
    const std::size_t size = entry.to[2] != 0 ? 3 : entry.to[1] != 0 ? 2 : 1;
    if (size == 1) continue;
    for (std::size_t j = 0; j + size <= m; ++j) {
      if (std::equal(entry.to, entry.to + size, folded_.begin() + static_cast<std::ptrdiff_t>(j))) {
        for (std::size_t q = j; q < j + size; ++q) produced[q] = true;
      }
    }
  }
  std::vector<spelling> spelt(m);
  std::vector<bool> alike(m, false);
  for (std::size_t i = 0; i < m; ++i) alike[i] = !produced[i] && spelt_alike(folded_[i], spelt[i]);
  spellings_.assign(m, spellings{});
  for (std::size_t i = 0; i < m; ++i) {
    if (!produced[i]) spelt_in_words(folded_[i], spellings_[i]);
  }
  // The longest run of them in bytes, whose bits agree byte by byte.
  std::size_t best_first = 0;
  std::size_t best_count = 0;
  std::size_t best_bytes = 0;
  for (std::size_t i = 0; i < m;) {
    if (!alike[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    std::size_t bytes = 0;
    while (j < m && alike[j]) bytes += spelt[j++].size;
    if (bytes > best_bytes) best_first = i, best_count = j - i, best_bytes = bytes;
    i = j;
  }
  if (best_count == 0) return;
  auto loose = std::make_unique<loose_table>();
  loose->fill(0);
  std::string bytes;
  for (std::size_t i = best_first; i < best_first + best_count; ++i) {
    for (std::size_t k = 0; k < spelt[i].size; ++k) {
      const unsigned char b = spelt[i].bytes[k];
      const unsigned char d = spelt[i].bit[k];
      bytes.push_back(static_cast<char>(b));
      (*loose)[b] = static_cast<unsigned char>((*loose)[b] | d);
      (*loose)[b ^ d] = static_cast<unsigned char>((*loose)[b ^ d] | d);
    }
  }
  // Each byte's bits the same as those of every byte they join it to, and
  // of its lower case (the byte with them set), as the finder compares:
  // spellings that meet on one byte with other bits (Cyrillic's 0x86, whose
  // i and tse differ from their capitals in 0x10 and in 0x20) join their
  // bytes into one group of both bits. The filter passes more so, never
  // fewer: the confirmations are exact.
  for (bool changed = true; changed;) {
    changed = false;
    for (unsigned v = 0; v < 256; ++v) {
      const unsigned char bits = (*loose)[v];
      if (bits == 0) continue;
      const auto join = [&](unsigned w) {
        unsigned char& other = (*loose)[w & 0xFFU];
        if (other == bits) return;
        other = static_cast<unsigned char>(other | bits);
        (*loose)[v] = other;
        changed = true;
      };
      join(v | bits);
      for (unsigned bit = 1; bit < 256; bit <<= 1) {
        if ((bits & bit) != 0) join(v ^ bit);
      }
    }
  }
  // The anchor's code points that a place the finder finds may spell
  // otherwise, which its confirmation compares; the others it passes over.
  // A code point is spelt exactly where at most one of its bytes has a bit
  // (two such bytes, as Cyrillic i's D1 96 and D0 86, would also pass D1 86,
  // tse) and each byte's bits are its spellings' alone (no group joined to
  // it).
  for (std::size_t i = best_first, offset = 0; i < best_first + best_count;
       offset += spelt[i++].size) {
    std::size_t loose_bytes = 0;
    bool exact = true;
    for (std::size_t k = 0; k < spelt[i].size; ++k) {
      const unsigned char d = spelt[i].bit[k];
      if (d != 0) ++loose_bytes;
      if ((*loose)[spelt[i].bytes[k]] != d) exact = false;
    }
    if (exact && loose_bytes <= 1) continue;
    anchor_loose_.push_back({i, offset});
  }
  anchor_first_ = best_first;
  anchor_size_ = best_count;
  loose_ = std::move(loose);
  anchor_ = std::make_unique<prepared>(bytes, *loose_);
}

folded_pattern::~folded_pattern() = default;

std::string_view folded_pattern::anchor() const noexcept {
  return anchor_ != nullptr ? std::string_view(anchor_->pattern) : std::string_view();
}

std::size_t folded_pattern::forwards(std::string_view text, std::size_t at, std::size_t first,
                                     std::size_t& work, std::size_t* decoded) const {
  const unsigned char* p = bytes_of(text);
  const std::size_t n = text.size();
  const std::size_t m = folded_.size();
  const char32_t* want = folded_.data();
  // (The count kept in a register, added once: through the reference it
  // was a store a code point.)
  std::size_t compared = 0;
  std::size_t end = no_offset;
  for (std::size_t k = first;;) {
    if (k == m) {
      end = at;
      break;
    }
    if (at >= n) break;
    const unsigned char b = p[at];
    if (b < 0x80) {  // (folded_at's ASCII, in the loop)
      ++compared;
      const char32_t lower = b >= 'A' && b <= 'Z' ? b + 0x20U : b;
      if (lower != want[k]) break;
      ++k;
      ++at;
      continue;
    }
    // One of the position's spellings, as backwards() compares them.
    if (const spellings& s = spellings_[k]; s.count != 0) {
      ++compared;
      if (n - at >= s.size && spells(s, packed(p + at, s.size))) {
        ++k;
        at += s.size;
        continue;
      }
      if (!s.others) break;
    }
    // A unit whose folding the pattern holds whole, or none: a lead of
    // two bytes and a continuation at once.
    if (decoded != nullptr) ++*decoded;
    folded_unit u{};
    if (b >= 0xC2 && b <= 0xDF && n - at >= 2 && (p[at + 1] & 0xC0U) == 0x80) {
      u = {2, fold(((b & 0x1FU) << 6) | (p[at + 1] & 0x3FU))};
    } else {
      u = folded_at(p, n, at);
    }
    std::size_t j = 0;
    for (; j < u.f.size && k < m && u.f.code[j] == want[k]; ++j, ++k) ++compared;
    if (j != u.f.size) {
      ++compared;
      break;
    }
    at += u.size;
  }
  work += compared;
  return end;
}

bool folded_pattern::spells(const spellings& s, std::uint32_t word) noexcept {
  // (Four comparisons and no branch: the words past `count` repeat the
  // first.)
  return (static_cast<unsigned>(word == s.words[0]) | static_cast<unsigned>(word == s.words[1]) |
          static_cast<unsigned>(word == s.words[2]) | static_cast<unsigned>(word == s.words[3])) !=
         0;
}

std::size_t folded_pattern::backwards(std::string_view text, std::size_t at, std::size_t from,
                                      std::size_t last, std::size_t& work,
                                      std::size_t* decoded) const {
  const unsigned char* p = bytes_of(text);
  const char32_t* want = folded_.data();
  std::size_t compared = 0;  // (as in forwards())
  std::size_t start = no_offset;
  for (std::size_t k = last;;) {
    if (k == 0) {
      start = at;
      break;
    }
    if (at <= from) break;
    // The unit that ends at `at`: an ASCII byte, one of the position's
    // spellings, a lead of two bytes and a continuation (always one unit),
    // or as folded_before() finds it.
    const unsigned char b = p[at - 1];
    folded_unit u{};
    if (b < 0x80) {
      ++compared;
      const char32_t lower = b >= 'A' && b <= 'Z' ? b + 0x20U : b;
      if (lower != want[k - 1]) break;
      --k;
      --at;
      continue;
    }
    // Where the position has spellings, the unit folds to its code point if
    // and only if it is one of them: a comparison of a word, not a unit
    // decoded and folded ('ЖІНОТІ КУКАМИ' at the end of texts of 1 KiB,
    // 'ЖІН' of the part before its anchor so: 13.1 GB/s to 16.9).
    if (const spellings& s = spellings_[k - 1]; s.count != 0) {
      ++compared;
      if (at >= s.size && spells(s, packed(p + at - s.size, s.size))) {
        --k;
        at -= s.size;
        continue;
      }
      if (!s.others) break;
    }
    if (decoded != nullptr) ++*decoded;
    if ((b & 0xC0U) == 0x80 && at >= 2 && p[at - 2] >= 0xC2 && p[at - 2] <= 0xDF) {
      u = {2, fold(((p[at - 2] & 0x1FU) << 6) | (b & 0x3FU))};
    } else {
      u = folded_before(p, text.size(), at);
    }
    // A unit whose folding the pattern holds whole, or none.
    std::size_t j = u.f.size;
    for (; j > 0 && k > 0 && u.f.code[j - 1] == want[k - 1]; --j, --k) ++compared;
    if (j != 0) {
      ++compared;
      break;
    }
    at -= u.size;
  }
  work += compared;
  return start;
}

std::size_t folded_pattern::past_anchor(std::string_view text, std::size_t a, std::size_t& work,
                                        std::size_t* decoded) const {
  const unsigned char* p = bytes_of(text);
  for (const loose_point& x : anchor_loose_) {
    // (Within the text: the finder found the anchor's bytes there.)
    ++work;
    if (const spellings& s = spellings_[x.index]; s.count != 0) {
      // One of its spellings, or another code point's that the finder's
      // bits pass too (a lead byte's bit that a group of other letters gave
      // it, as Cyrillic's D0 and D1): told by a comparison of words, without
      // the unit decoded and folded. 'ЖІНОТІ КУКАМИ' at the end of a text
      // of 1 KiB of Ukrainian, seven code points of its anchor compared:
      // 1,420 instructions a text to 1,320 (callgrind), 13.0-13.1 GB/s to 13.5.
      // (The anchor's code points have no spelling of another length.)
      assert(!s.others);
      if (!spells(s, packed(p + a + x.offset, s.size))) return no_offset;
      continue;
    }
    if (decoded != nullptr) ++*decoded;
    const folded_unit u = folded_at(p, text.size(), a + x.offset);
    if (u.f.size != 1 || u.f.code[0] != folded_[x.index]) return no_offset;
  }
  return forwards(text, a + anchor_->pattern.size(), anchor_first_ + anchor_size_, work, decoded);
}

std::size_t folded_pattern::size_at(std::string_view text, std::size_t at) const noexcept {
  if (at > text.size() || boundary_from(text, at) != at) return no_offset;
  std::size_t work = 0;
  const std::size_t end = forwards(text, at, 0, work);
  return end == no_offset ? no_offset : end - at;
}

span folded_pattern::find(std::string_view text, std::size_t from, utf8_trace* record) const {
  if (anchor_ == nullptr) return streamed_find(text, from, record);
  const std::size_t n = text.size();
  if (from > n) return {no_offset, 0};
  from = boundary_from(text, from);
  // The bytes before the anchor in a match: its code points before the
  // anchor's, one to three from a unit of one to four bytes.
  const std::size_t before = anchor_first_;
  const std::size_t fewest = (before + 2) / 3;
  const std::size_t most = 4 * before;
  std::size_t work = 0;
  for (std::size_t at = from + fewest; at <= n;) {
    const std::size_t seen = internal::find(*anchor_, text.substr(at));
    if (seen == npos) break;
    const std::size_t a = at + seen;
    if (record != nullptr) ++record->confirmed;
    ++work;
    // (The anchor's first byte begins a code point, and the bits of its
    // spellings keep it one: `a` is a boundary.) The first place confirmed
    // gives the leftmost match: a match of a later place that began before
    // it would hold it, and the part of the text before its anchor would
    // fold to more code points than the pattern has there.
    const std::size_t ahead = work;
    std::size_t* const decoded = record != nullptr ? &record->decoded : nullptr;
    const std::size_t end = past_anchor(text, a, work, decoded);
    if (record != nullptr) record->compared += work - ahead;
    if (end != no_offset) {
      const std::size_t start = backwards(text, a, from, before, work, decoded);
      if (start != no_offset) return {start, end - start};
    }
    // Confirmations that cost more than the bytes they passed: the stream
    // from the first place where a match whose anchor is not yet seen may
    // begin.
    if (work > a - from + 1024) {
      return streamed_find(text, std::max(from, a > most ? a - most : 0), record);
    }
    at = a + 1;
  }
  return {no_offset, 0};
}

span folded_pattern::streamed_find(std::string_view text, std::size_t from,
                                   utf8_trace* record) const {
  const std::size_t n = text.size();
  if (from > n) return {no_offset, 0};
  from = boundary_from(text, from);
  const std::size_t m = folded_.size();
  if (m == 0) return {from, 0};
  const unsigned char* p = bytes_of(text);
  // The offset of the unit that each of the last m + 1 positions of the
  // stream begins, or no_offset where it begins none.
  ring offsets(m + 1);
  std::size_t position = 0;  // of the stream
  std::size_t k = 0;         // the pattern's code points matched
  span found{no_offset, 0};
  for (std::size_t at = from; at < n && found.offset == no_offset;) {
    const folded_unit u = folded_at(p, n, at);
    const folding& f = u.f;
    for (std::size_t j = 0; j < f.size; ++j, ++position) {
      offsets[position] = j == 0 ? at : no_offset;
      const char32_t c = f.code[j];
      while (k > 0 && c != folded_[k]) k = border_[k - 1];
      if (c == folded_[k]) ++k;
      if (k == m) {
        const std::size_t first = position + 1 - m;
        // An occurrence that ends with this unit and begins with one.
        const std::size_t begin = offsets[first];
        if (j + 1 == f.size && begin != no_offset) {
          found = {begin, at + u.size - begin};
          ++position;
          break;
        }
        k = border_[k - 1];
      }
    }
    at += u.size;
  }
  if (record != nullptr) record->streamed += position;
  return found;
}

span folded_pattern::rfind(std::string_view text, std::size_t pos, utf8_trace* record) const {
  if (anchor_ == nullptr) return streamed_rfind(text, pos, record);
  const std::size_t n = text.size();
  pos = boundary_before(text, std::min(pos, n));
  const std::size_t before = anchor_first_;
  const std::size_t most = 4 * before;
  const std::size_t after = 4 * (folded_.size() - before);  // the anchor's start to a match's end
  // The anchor of a match that begins at pos or before begins by pos + most.
  const std::size_t highest = std::min(n, pos + most + anchor_->pattern.size());
  std::size_t high = highest;
  std::size_t work = 0;
  for (;;) {
    const std::size_t a = internal::rfind(*anchor_, text.substr(0, high));
    if (a == npos) break;
    if (record != nullptr) ++record->confirmed;
    ++work;
    // The first place confirmed from the right gives the last match (as in
    // find(), the other way).
    const std::size_t end = past_anchor(text, a, work);
    if (end != no_offset) {
      const std::size_t start = backwards(text, a, 0, before, work);
      if (start != no_offset && start <= pos) return {start, end - start};
    }
    if (work > highest - a + 1024) {
      // (The stream from the furthest end that a match not yet seen may
      // have: its anchor begins before a.)
      const std::size_t from_end = std::min(n, a + after);
      return streamed_rfind(text.substr(0, boundary_from(text, from_end)), pos, record);
    }
    if (a == 0) break;
    high = a + anchor_->pattern.size() - 1;
  }
  return {no_offset, 0};
}

span folded_pattern::streamed_rfind(std::string_view text, std::size_t pos,
                                    utf8_trace* record) const {
  const std::size_t n = text.size();
  pos = boundary_before(text, std::min(pos, n));
  const std::size_t m = folded_.size();
  if (m == 0) return {pos, 0};
  const unsigned char* p = bytes_of(text);
  // A match that begins at pos or before ends by pos + 4 m.
  const std::size_t last = boundary_from(text, std::min(n, pos + 4 * m));
  // The offset of the end of the unit whose folding's last code point each
  // of the last m + 1 positions of the backward stream is, or no_offset.
  ring offsets(m + 1);
  std::size_t position = 0;
  std::size_t k = 0;
  span found{no_offset, 0};
  for (std::size_t at = last; at > 0 && found.offset == no_offset;) {
    const folded_unit u = folded_before(p, n, at);
    const std::size_t start = at - u.size;
    const folding& f = u.f;
    for (std::size_t j = f.size; j > 0; --j, ++position) {
      offsets[position] = j == f.size ? at : no_offset;
      const char32_t c = f.code[j - 1];
      while (k > 0 && c != folded_[m - 1 - k]) k = back_border_[k - 1];
      if (c == folded_[m - 1 - k]) ++k;
      if (k == m) {
        const std::size_t first = position + 1 - m;
        const std::size_t end = offsets[first];
        // An occurrence that begins with this unit and ends with one, at
        // pos or before.
        if (j == 1 && end != no_offset && start <= pos) {
          found = {start, end - start};
          ++position;
          break;
        }
        k = back_border_[k - 1];
      }
    }
    at = start;
  }
  if (record != nullptr) record->streamed += position;
  return found;
}

}  // namespace trouve::internal::unicode
