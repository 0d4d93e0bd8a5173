// The search under Unicode's full case folding (fold::utf8, whose search is
// trouve/internal/unicode/) against its peers, on the same bytes in one
// run: prose in French, German, Polish and Ukrainian made of the words of
// Debian's word lists (wfrench, wngerman, wpolish, wukrainian; a language
// whose list is not installed is left out), in UTF-8: 64 MiB, four texts of
// 128 KiB searched in turn, and 128 texts of 1 KiB. Columns: the public
// finder, the anchor's method (the library's), the stream alone, the library's
// exact finder of the pattern folded on the same bytes, PCRE2's JIT with a
// caseless UTF literal, RE2's case-insensitive UTF-8 literal, Hyperscan's
// caseless UTF-8 literal, ICU's folding of the text (ucasemap_utf8FoldCase)
// then an exact search, and the library's own folding of the text then an
// exact search. Every answer is checked before it is timed: the end of the
// first match where the column gives it, whether there is one where it
// does not (the two foldings of the text, whose offsets are not the
// text's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "trouve/internal/unicode/folding.hpp"
#include "trouve/internal/unicode/search.hpp"
#include "trouve/trouve.hpp"

#if DEMO_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif
#if DEMO_HAVE_RE2
#include <re2/re2.h>
#endif
#if DEMO_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif
#if DEMO_HAVE_ICU
#include <unicode/ucasemap.h>
#endif

namespace bench {

namespace {

namespace unicode = trouve::internal::unicode;

enum utf8_column : int {
  U_FINDER,     // trouve::finder under fold::utf8: find_match, the offset and the size
  U_ANCHOR,     // unicode::folded_pattern::find
  U_STREAM,     // unicode::folded_pattern::streamed_find
  U_EXACT,      // trouve::finder of the folded pattern, exactly, on the same bytes
  U_PCRE2,      // PCRE2's JIT, PCRE2_UTF | PCRE2_CASELESS | PCRE2_LITERAL
  U_RE2,        // RE2, UTF-8, case-insensitive literal
  U_HYPERSCAN,  // HS_FLAG_UTF8 | HS_FLAG_UCP | HS_FLAG_CASELESS
  U_ICU,        // ucasemap_utf8FoldCase of the text, then std::string_view::find
  U_NAIVE,      // the library's folding of the text, then std::string_view::find
  U_COLUMNS
};
constexpr const char* utf8_column_names[U_COLUMNS] = {
    "finder", "anchor", "stream", "exact", "pcre2", "re2", "hyperscan", "icu", "fold then find"};

bool have(utf8_column c) {
  if (c == U_PCRE2) return DEMO_HAVE_PCRE2 != 0;
  if (c == U_RE2) return DEMO_HAVE_RE2 != 0;
  if (c == U_HYPERSCAN) return DEMO_HAVE_HYPERSCAN != 0;
  if (c == U_ICU) return DEMO_HAVE_ICU != 0;
  return true;
}

// Whether the column gives a match's end (else whether there is one).
bool gives_ends(utf8_column c) { return c != U_ICU && c != U_NAIVE; }

// The text's folding, unit by unit, in UTF-8.
std::string folded_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    const unicode::unit u = unicode::unit_at(p + at, text.size() - at);
    if (u.code >= 0x110000) {
      out.push_back(static_cast<char>(p[at]));
    } else {
      const unicode::folding f = unicode::fold(u.code);
      for (std::size_t i = 0; i < f.size; ++i) {
        const char32_t c = f.code[i];
        if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
          out.push_back(static_cast<char>(0xC0 | (c >> 6)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
          out.push_back(static_cast<char>(0xE0 | (c >> 12)));
          out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
          out.push_back(static_cast<char>(0xF0 | (c >> 18)));
          out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
      }
    }
    at += u.size;
  }
  return out;
}

// The words of a list, those of 3 to 12 bytes without an apostrophe.
std::vector<std::string> words_of(const char* path) {
  std::vector<std::string> words;
  std::ifstream file(path);
  for (std::string w; std::getline(file, w);) {
    if (w.size() >= 3 && w.size() <= 12 && w.find('\'') == std::string::npos) words.push_back(w);
  }
  return words;
}

// `size` bytes of prose: words of the list at random (a skewed draw, so that
// some are common), a capital after each full stop.
std::string prose_of(const std::vector<std::string>& words, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 64);
  const std::size_t common = std::min<std::size_t>(words.size(), 2000);
  while (text.size() < size) {
    const std::size_t pick = random() % 4 != 0 ? random() % common : random() % words.size();
    text += words[pick];
    const unsigned mark = random() % 16;
    text += mark == 0 ? ". " : mark == 1 ? ", " : " ";
  }
  text.resize(size);
  // Cut at a boundary: the last bytes of a character are left out.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0U) == 0x80)
    text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

// A word of the list that holds `with` (or any, where empty), in capitals
// where `capitals`, joined to another: absent from the text in any case
// (checked by the stream, the oracle's method in the tests).
std::string absent_pair(const std::vector<std::string>& words, std::string_view text,
                        std::string_view with, bool capitals, unsigned seed) {
  std::mt19937 random(seed);
  for (;;) {
    const std::string& a = words[random() % words.size()];
    if (!with.empty() && a.find(with) == std::string::npos) continue;
    std::string pattern = a + " " + words[random() % words.size()];
    if (capitals) {
      // Capitals by the folding's inverse.
      std::string up;
      const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
      for (std::size_t at = 0; at < pattern.size();) {
        const unicode::unit u = unicode::unit_at(p + at, pattern.size() - at);
        char32_t c = u.code;
        // The first code point that folds to it alone and has its length.
        for (std::size_t e = 0; e < unicode::fold_entry_count && c != 0xDF; ++e) {
          const unicode::fold_entry& entry = unicode::fold_entries[e];
          if (entry.to[0] == c && entry.to[1] == 0 && (entry.from < 0x80) == (c < 0x80) &&
              (entry.from < 0x800) == (c < 0x800)) {
            c = entry.from;
            break;
          }
        }
        if (c == 0xDF) {  // sharp s: SS
          up += "SS";
          at += u.size;
          continue;
        }
        unsigned char bytes[4];
        std::size_t n = 0;
        if (c < 0x80) {
          bytes[n++] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
          bytes[n++] = static_cast<unsigned char>(0xC0 | (c >> 6));
          bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
          bytes[n++] = static_cast<unsigned char>(0xE0 | (c >> 12));
          bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
          bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        up.append(reinterpret_cast<const char*>(bytes), n);
        at += u.size;
      }
      pattern = up;
    }
    if (unicode::folded_pattern(pattern).streamed_find(text).offset == unicode::no_offset) {
      return pattern;
    }
  }
}

struct utf8_row {
  std::string group;
  std::string label;
  std::shared_ptr<const std::string> text;
  std::string pattern;
  std::size_t slice = 0;  // texts of this many bytes, one after the other (the whole when 0)

  [[nodiscard]] std::size_t texts() const { return slice == 0 ? 1 : text->size() / slice; }
  [[nodiscard]] std::string_view one(std::size_t k) const {
    return slice == 0 ? std::string_view(*text) : std::string_view(*text).substr(k * slice, slice);
  }
};

#if DEMO_HAVE_HYPERSCAN
struct hyperscan_caseless {
  explicit hyperscan_caseless(const std::string& pattern) {
    std::string expression;
    for (const char c : pattern) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80 && !((b >= '0' && b <= '9') || ((b | 0x20U) >= 'a' && (b | 0x20U) <= 'z'))) {
        expression.push_back('\\');
      }
      expression.push_back(c);
    }
    hs_compile_error_t* failure = nullptr;
    if (hs_compile(expression.c_str(), HS_FLAG_CASELESS | HS_FLAG_UTF8 | HS_FLAG_UCP, HS_MODE_BLOCK,
                   nullptr, &database, &failure) != HS_SUCCESS) {
      std::fprintf(stderr, "hyperscan: %s\n", failure->message);
      hs_free_compile_error(failure);
      std::abort();
    }
    hs_alloc_scratch(database, &scratch);
  }
  hyperscan_caseless(const hyperscan_caseless&) = delete;
  hyperscan_caseless& operator=(const hyperscan_caseless&) = delete;
  ~hyperscan_caseless() {
    hs_free_scratch(scratch);
    hs_free_database(database);
  }
  // The end of the first match, or 0.
  [[nodiscard]] std::size_t first_end(std::string_view text) const {
    unsigned long long end = 0;
    hs_scan(
        database, text.data(), static_cast<unsigned>(text.size()), 0, scratch,
        [](unsigned, unsigned long long, unsigned long long to, unsigned, void* context) {
          *static_cast<unsigned long long*>(context) = to;
          return 1;  // stop at the first
        },
        &end);
    return static_cast<std::size_t>(end);
  }
  hs_database_t* database = nullptr;
  hs_scratch_t* scratch = nullptr;
};
#endif

// The searchers of a row, prepared outside the timing.
class utf8_contender {
 public:
  utf8_contender(const utf8_row& r, utf8_column c)
      : row_(r),
        text_(*r.text),
        prepared_(r.pattern),
        public_(r.pattern, trouve::fold::utf8),
        folded_pattern_(folded_utf8(r.pattern)),
        exact_(folded_pattern_) {
#if DEMO_HAVE_PCRE2
    if (c == U_PCRE2) {
      int error = 0;
      PCRE2_SIZE at = 0;
      code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(r.pattern.data()), r.pattern.size(),
                            PCRE2_UTF | PCRE2_CASELESS | PCRE2_LITERAL, &error, &at, nullptr);
      pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
      data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
#endif
#if DEMO_HAVE_RE2
    if (c == U_RE2) {
      RE2::Options options;
      options.set_literal(true);
      options.set_case_sensitive(false);
      options.set_log_errors(false);
      re2_ = std::make_unique<RE2>(r.pattern, options);
    }
#endif
#if DEMO_HAVE_HYPERSCAN
    if (c == U_HYPERSCAN) hs_ = std::make_unique<hyperscan_caseless>(r.pattern);
#endif
#if DEMO_HAVE_ICU
    if (c == U_ICU) {
      UErrorCode error = U_ZERO_ERROR;
      map_ = ucasemap_open("", 0, &error);
      folded_text_.resize((r.slice == 0 ? r.text->size() : r.slice) * 3 + 16);
    }
#endif
    static_cast<void>(c);
  }
  utf8_contender(const utf8_contender&) = delete;
  utf8_contender& operator=(const utf8_contender&) = delete;
  ~utf8_contender() {
#if DEMO_HAVE_PCRE2
    if (data_ != nullptr) pcre2_match_data_free(data_);
    if (code_ != nullptr) pcre2_code_free(code_);
#endif
#if DEMO_HAVE_ICU
    if (map_ != nullptr) ucasemap_close(map_);
#endif
  }

  // Over each text of the row: the end of the first match + 1 (0: none),
  // or for the foldings of the text whether there is one; their sum.
  [[nodiscard]] std::size_t answer(utf8_column c) {
    std::size_t sum = 0;
    for (std::size_t k = 0; k < row_.texts(); ++k) {
      text_ = row_.one(k);
      sum += one(c);
    }
    return sum;
  }

 private:
  [[nodiscard]] std::size_t one(utf8_column c) {
    switch (c) {
      case U_FINDER: {
        const trouve::pattern_match m = public_.find_match(text_);
        return m ? m.offset + m.size + 1 : 0;
      }
      case U_ANCHOR: return end_of(prepared_.find(text_));
      case U_STREAM: return end_of(prepared_.streamed_find(text_));
      case U_EXACT: {
        const std::size_t at = exact_.find(text_);
        return at == trouve::npos ? 0 : at + folded_pattern_.size() + 1;
      }
#if DEMO_HAVE_PCRE2
      case U_PCRE2: {
        const int got = pcre2_jit_match(code_, reinterpret_cast<PCRE2_SPTR>(text_.data()),
                                        text_.size(), 0, 0, data_, nullptr);
        return got < 0 ? 0 : pcre2_get_ovector_pointer(data_)[1] + 1;
      }
#endif
#if DEMO_HAVE_RE2
      case U_RE2: {
        re2::StringPiece match;
        if (!re2_->Match(text_, 0, text_.size(), RE2::UNANCHORED, &match, 1)) return 0;
        return static_cast<std::size_t>(match.data() + match.size() - text_.data()) + 1;
      }
#endif
#if DEMO_HAVE_HYPERSCAN
      case U_HYPERSCAN: {
        const std::size_t end = hs_->first_end(text_);
        return end == 0 ? 0 : end + 1;
      }
#endif
#if DEMO_HAVE_ICU
      case U_ICU: {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t n = ucasemap_utf8FoldCase(
            map_, folded_text_.data(), static_cast<int32_t>(folded_text_.size()), text_.data(),
            static_cast<int32_t>(text_.size()), &error);
        const std::string_view folded(folded_text_.data(), static_cast<std::size_t>(n));
        return folded.find(folded_pattern_) != std::string_view::npos ? 1 : 0;
      }
#endif
      case U_NAIVE: return folded_utf8(text_).find(folded_pattern_) != std::string::npos ? 1 : 0;
      default: return 0;
    }
  }

  static std::size_t end_of(unicode::span s) {
    return s.offset == unicode::no_offset ? 0 : s.offset + s.size + 1;
  }

  const utf8_row& row_;
  std::string_view text_;
  unicode::folded_pattern prepared_;
  trouve::finder public_;
  std::string folded_pattern_;
  trouve::finder exact_;
#if DEMO_HAVE_PCRE2
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
#endif
#if DEMO_HAVE_RE2
  std::unique_ptr<RE2> re2_;
#endif
#if DEMO_HAVE_HYPERSCAN
  std::unique_ptr<hyperscan_caseless> hs_;
#endif
#if DEMO_HAVE_ICU
  UCaseMap* map_ = nullptr;
  std::string folded_text_;
#endif
};

std::string key(const utf8_row& r, utf8_column c) {
  return "utf8/" + r.group + "/" + r.label + "/" + utf8_column_names[c];
}

std::vector<utf8_row>& utf8_rows() {
  static std::vector<utf8_row> rows = [] {
    std::vector<utf8_row> all;
    const struct {
      const char* name;
      const char* path;
      const char* changing;  // a piece of words whose capitals change length, or none
    } languages[] = {{"French", "/usr/share/dict/french", ""},
                     {"German", "/usr/share/dict/ngerman", "\xC3\x9F"},
                     {"Polish", "/usr/share/dict/polish", ""},
                     {"Ukrainian", "/usr/share/dict/ukrainian", ""}};
    unsigned seed = 1;
    for (const auto& language : languages) {
      const std::vector<std::string> words = words_of(language.path);
      if (words.size() < 1000) continue;
      // In cache, four texts of 128 KiB searched in turn: one text searched
      // again and again is learnt by the branch predictors.
      for (const std::size_t size : {64 * mib, 128 * kib}) {
        const bool cached = size < 64 * mib;
        const auto text =
            std::make_shared<const std::string>(prose_of(words, cached ? 4 * size : size, seed++));
        const std::string where = std::string(language.name) + (cached ? ", 128 KiB" : ", 64 MiB");
        const auto row = [&](const char* label, std::string pattern) {
          utf8_row r{where, label, text, std::move(pattern)};
          r.slice = cached ? size : 0;
          all.push_back(std::move(r));
        };
        row("absent, lower case", absent_pair(words, *text, "", false, seed++));
        row("absent, capitals", absent_pair(words, *text, "", true, seed++));
        if (*language.changing != '\0') {
          row("absent, capitals, sharp s as SS",
              absent_pair(words, *text, language.changing, true, seed++));
        }
      }
      // Texts of 1 KiB, 128 of them, a pattern absent, or in capitals at the
      // end of each (the rest of each text its prose, cut at a boundary and
      // padded with spaces).
      // (Seeds of their own, so that the rows above keep their patterns.)
      const unsigned own = 1000 + seed;
      const std::string prose = prose_of(words, 256 * kib, own);
      const std::string absent = absent_pair(words, prose, "", false, own + 1);
      const std::string present = absent_pair(words, prose, "", true, own + 2);
      for (const bool at_end : {false, true}) {
        std::string texts;
        for (std::size_t k = 0; k < 128; ++k) {
          std::string one(prose.substr(k * kib, kib - (at_end ? present.size() : 0)));
          while (!one.empty() && (static_cast<unsigned char>(one.back()) & 0xC0U) != 0) {
            const bool lead = (static_cast<unsigned char>(one.back()) & 0xC0U) == 0xC0;
            one.pop_back();
            if (lead) break;
          }
          one.resize(kib - (at_end ? present.size() : 0), ' ');
          texts += one + (at_end ? present : std::string());
        }
        utf8_row r{std::string(language.name) + ", 1 KiB texts",
                   at_end ? "capitals at the end" : "absent, lower case",
                   std::make_shared<const std::string>(std::move(texts)),
                   at_end ? present : absent};
        r.slice = kib;
        all.push_back(std::move(r));
      }
    }
    return all;
  }();
  return rows;
}

}  // namespace

void register_utf8_benchmarks() {
  for (const utf8_row& r : utf8_rows()) {
    for (int i = 0; i < U_COLUMNS; ++i) {
      const auto c = static_cast<utf8_column>(i);
      if (!have(c)) continue;
      // (The text's foldings read 64 MiB a call and write as much: left to
      // the rows in cache.)
      if ((c == U_ICU || c == U_NAIVE || c == U_STREAM) &&
          (r.slice == 0 ? r.text->size() : r.slice) > 128 * kib) {
        continue;
      }
      // (The exact search finds no pattern in capitals: not the same work.)
      if (c == U_EXACT && r.label.starts_with("capitals at")) continue;
      benchmark::RegisterBenchmark(key(r, c).c_str(), [&r, c](benchmark::State& state) {
        const auto searcher = std::make_shared<utf8_contender>(r, c);
        std::size_t want = 0;
        for (std::size_t k = 0; k < r.texts(); ++k) {
          const unicode::span found = unicode::folded_pattern(r.pattern).streamed_find(r.one(k));
          if (found.offset != unicode::no_offset) {
            want += gives_ends(c) ? found.offset + found.size + 1 : 1;
          }
        }
        checked_then_timed(
            state, [&] { return searcher->answer(c); }, true, want, r.text->size());
      });
    }
  }
}

void print_utf8_tables(const table_reporter& times) {
  std::printf("\n### Ignoring case in UTF-8 (GB/s; n/a: not measured)\n\n| text | pattern |");
  for (const char* name : utf8_column_names) std::printf(" %s |", name);
  std::printf(" exact / finder | fastest peer / finder |\n|---|---|");
  for (int c = 0; c < U_COLUMNS + 2; ++c) std::printf("---|");
  std::printf("\n");
  for (const utf8_row& r : utf8_rows()) {
    std::printf("| %s | %s '%s' |", r.group.c_str(), r.label.c_str(), r.pattern.c_str());
    for (int c = 0; c < U_COLUMNS; ++c) {
      const double t = times.time(key(r, static_cast<utf8_column>(c)));
      std::printf(" %s |", t > 0 ? speed(static_cast<double>(r.text->size()), t).c_str() : "n/a");
    }
    const double ours = times.time(key(r, U_FINDER));
    double fastest = 0;
    for (const utf8_column p : {U_PCRE2, U_RE2, U_HYPERSCAN, U_ICU}) {
      const double t = times.time(key(r, p));
      if (t > 0 && (fastest == 0 || t < fastest)) fastest = t;
    }
    std::printf(" %s | %s |\n", ratio(times.time(key(r, U_EXACT)), ours).c_str(),
                ratio(fastest, ours).c_str());
  }
}

}  // namespace bench
