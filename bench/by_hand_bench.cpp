// What users write by hand on top of find, against what they would
// otherwise write or pick: replacing every occurrence of a frequent word and
// of a rare one (trouve::replace_all, absl's StrReplaceAll where it is
// installed, a loop of std::string::find with append; memcpy of the same
// bytes for scale), splitting a CSV of short fields and of long ones
// (trouve::split by a byte_set, absl::StrSplit, std::views::split, a loop
// of std::string_view::find_first_of), counting 'e' and "les"
// (byte_set::count and finder::count, std::count, a loop of memchr or of
// std::string_view::find; memchr of an absent byte for scale), and whether
// a text contains a word (trouve::contains, absl::StrContains,
// std::string_view::find), and the state fed a text in blocks of 64 KiB
// (trouve::block_finder, against finder::all over the whole text), on
// 64 MiB of prose and on 1 MiB of texts of 64 bytes. Every column's answer (a checksum of its
// output) is checked against the first column's before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "trouve/replace.hpp"
#include "trouve/trouve.hpp"

#if DEMO_HAVE_ABSL
#include <absl/strings/match.h>
#include <absl/strings/str_replace.h>
#include <absl/strings/str_split.h>
#endif

// std::views::split over a string_view: GCC's library with clang 14 cannot
// compile the views (its concepts), so the column is GCC's alone there.
#if defined(__clang__) && __clang_major__ < 15
#define DEMO_HAVE_VIEWS_SPLIT 0
#else
#define DEMO_HAVE_VIEWS_SPLIT 1
#endif

namespace bench {

namespace {

using checksum = std::size_t;

struct by_hand_column {
  std::string name;
  std::function<checksum(std::string_view)> run;  // on one text
};

struct by_hand_row {
  std::string group;  // "64 MiB", "short" or "lines"
  std::string label;
  std::string_view whole;
  std::size_t slice = 0;  // texts of this size (the whole when 0)
  std::vector<by_hand_column> columns;
  // "lines": the texts are these, each a line of the whole without its end.
  std::vector<std::string_view> lines = {};

  [[nodiscard]] std::size_t texts() const {
    return !lines.empty() ? lines.size() : slice == 0 ? 1 : whole.size() / slice;
  }
  [[nodiscard]] std::string_view text(std::size_t k) const {
    return !lines.empty() ? lines[k] : slice == 0 ? whole : whole.substr(k * slice, slice);
  }
  [[nodiscard]] std::size_t bytes() const {
    return !lines.empty() ? whole.size() : slice == 0 ? whole.size() : slice * texts();
  }
  [[nodiscard]] checksum run(std::size_t c) const {
    checksum sum = 0;
    for (std::size_t k = 0; k < texts(); ++k) sum += columns[c].run(text(k));
    return sum;
  }
};

// A checksum of a string: its size and a few of its bytes.
checksum sum_of(const std::string& s) {
  checksum sum = s.size();
  for (std::size_t at = 0; at < s.size(); at += 4093)
    sum = sum * 31 + static_cast<unsigned char>(s[at]);
  return sum;
}

// A checksum of fields: their number and the sizes of a few.
template <class Fields>
checksum fields_sum(Fields&& fields) {
  checksum sum = 0;
  std::size_t k = 0;
  for (const auto& field : fields) {
    const auto size = static_cast<std::size_t>(std::ranges::distance(field));
    if (k++ % 97 == 0) sum = sum * 31 + size;
    ++sum;
  }
  return sum;
}

std::string loop_replace(std::string_view text, std::string_view pattern,
                         std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, from)) {
    out.append(text.substr(from, at - from)).append(replacement);
    from = at + pattern.size();
  }
  return out.append(text.substr(from));
}

// 64 MiB of CSV lines: `fields` fields a line of `width` bytes of prose
// each, separated by commas.
const std::string& csv(std::size_t width) {
  static std::string kept[2];
  std::string& out = kept[width > 16 ? 1 : 0];
  if (!out.empty()) return out;
  const std::string& prose = natural_text();
  std::size_t at = 0;
  while (out.size() < 64 * mib) {
    for (int field = 0; field < 8; ++field) {
      std::string piece = prose.substr(at % (prose.size() - width), width);
      std::replace(piece.begin(), piece.end(), ',', ';');
      std::replace(piece.begin(), piece.end(), '\n', ' ');
      out += piece;
      out += field == 7 ? '\n' : ',';
      at += width * 7 + 1;
    }
  }
  return out;
}

// 1 MiB of CSV lines as a reader hands them over, one at a time: fields
// of 5 to 40 bytes of prose, as many as fit in 100 bytes (one at least),
// separated by commas; and the lines without their ends.
const std::string& csv_lines() {
  static const std::string out = [] {
    std::string all;
    const std::string& prose = natural_text();
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> width(5, 40);
    std::size_t at = 0;
    while (all.size() < mib) {
      std::size_t line = 0;
      for (std::size_t w = width(random); line == 0 || line + 1 + w <= 100; w = width(random)) {
        if (line != 0) all += ',', ++line;
        std::string piece = prose.substr(at % (prose.size() - w), w);
        std::replace(piece.begin(), piece.end(), ',', ';');
        std::replace(piece.begin(), piece.end(), '\n', ' ');
        all += piece;
        line += w;
        at += w * 7 + 1;
      }
      all += '\n';
    }
    return all;
  }();
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

std::vector<by_hand_row>& by_hand_rows() {
  static std::vector<by_hand_row> rows = [] {
    std::vector<by_hand_row> all;
    const std::string_view prose = natural_text();
    const std::string_view short_texts = prose.substr(0, mib);
    // Replacing: "de " every few dozen bytes, "jardin" rarely.
    for (const std::string_view word : {std::string_view("de "), std::string_view("jardin")}) {
      std::vector<by_hand_column> c = {
        {"trouve::replace_all",
         [word](std::string_view t) { return sum_of(trouve::replace_all(t, word, "DE_")); }},
        {"find + append",
         [word](std::string_view t) { return sum_of(loop_replace(t, word, "DE_")); }},
#if DEMO_HAVE_ABSL
        {"absl::StrReplaceAll",
         [word](std::string_view t) {
           return sum_of(
               absl::StrReplaceAll(absl::string_view(t.data(), t.size()),
                                   {{absl::string_view(word.data(), word.size()), "DE_"}}));
         }},
#endif
        {"memcpy",
         [](std::string_view t) {
           std::string out(t.size(), '\0');
           std::memcpy(out.data(), t.data(), t.size());
           return sum_of(out) * 0;  // for scale: its own answer
         }},
      };
      all.push_back({"64 MiB", "replace '" + std::string(word) + "'", prose, 0, c});
      all.push_back({"short", "replace '" + std::string(word) + "', 64 B", short_texts, 64, c});
    }
    // Splitting by commas and line ends.
    for (const std::size_t width : {std::size_t{6}, std::size_t{120}}) {
      static const trouve::byte_set separators(",\n");
      std::vector<by_hand_column> c = {
        {"trouve::split",
         [](std::string_view t) { return fields_sum(trouve::split(t, separators)); }},
        {"find_first_of loop",
         [](std::string_view t) {
           std::vector<std::string_view> fields;
           for (std::size_t from = 0;;) {
             const std::size_t at = t.find_first_of(",\n", from);
             fields.push_back(
                 t.substr(from, (at == std::string_view::npos ? t.size() : at) - from));
             if (at == std::string_view::npos) break;
             from = at + 1;
           }
           return fields_sum(fields);
         }},
#if DEMO_HAVE_ABSL
        {"absl::StrSplit",
         [](std::string_view t) {
           const std::vector<absl::string_view> fields =
               absl::StrSplit(absl::string_view(t.data(), t.size()), absl::ByAnyChar(",\n"));
           return fields_sum(fields);
         }},
#endif
      };
      all.push_back(
          {"64 MiB", "split, fields of " + std::to_string(width) + " B", csv(width), 0, c});
    }
    // std::views::split splits by one byte: the rows by line ends.
    {
      static const trouve::byte_set line_end("\n");
      std::vector<by_hand_column> c = {
        {"trouve::split",
         [](std::string_view t) { return fields_sum(trouve::split(t, line_end)); }},
#if DEMO_HAVE_VIEWS_SPLIT
        {"std::views::split",
         [](std::string_view t) { return fields_sum(t | std::views::split('\n')); }},
#endif
        {"memchr loop",
         [](std::string_view t) {
           std::vector<std::string_view> fields;
           for (const char *p = t.data(), *end = t.data() + t.size();;) {
             const void* at = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
             const char* stop = at == nullptr ? end : static_cast<const char*>(at);
             fields.emplace_back(p, static_cast<std::size_t>(stop - p));
             if (at == nullptr) break;
             p = stop + 1;
           }
           return fields_sum(fields);
         }},
      };
      all.push_back({"64 MiB", "split by line ends", prose, 0, c});
    }
    // Splitting a line at a time by its commas, the range made for each,
    // each field's size read.
    {
      static const trouve::byte_set comma(",");
      const auto sum_fields = [](auto&& fields) {
        checksum sum = 0;
        for (const auto& field : fields) {
          sum = sum * 31 + static_cast<std::size_t>(std::ranges::distance(field));
        }
        return sum;
      };
      std::vector<by_hand_column> c = {
        {"trouve::split", [=](std::string_view t) { return sum_fields(trouve::split(t, comma)); }},
        {"memchr loop",
         [](std::string_view t) {
           checksum sum = 0;
           for (const char *p = t.data(), *end = t.data() + t.size();;) {
             const void* at = std::memchr(p, ',', static_cast<std::size_t>(end - p));
             const char* stop = at == nullptr ? end : static_cast<const char*>(at);
             sum = sum * 31 + static_cast<std::size_t>(stop - p);
             if (at == nullptr) return sum;
             p = stop + 1;
           }
         }},
        {"string_view::find loop",
         [](std::string_view t) {
           checksum sum = 0;
           for (std::size_t from = 0;;) {
             const std::size_t at = t.find(',', from);
             sum = sum * 31 + (at == std::string_view::npos ? t.size() : at) - from;
             if (at == std::string_view::npos) return sum;
             from = at + 1;
           }
         }},
#if DEMO_HAVE_ABSL
        {"absl::StrSplit",
         [=](std::string_view t) {
           return sum_fields(absl::StrSplit(absl::string_view(t.data(), t.size()), ','));
         }},
#endif
#if DEMO_HAVE_VIEWS_SPLIT
        {"std::views::split",
         [=](std::string_view t) { return sum_fields(t | std::views::split(',')); }},
#endif
      };
      const std::string& text = csv_lines();
      all.push_back({"lines", "split a line at a time by ','", text, 0, c, lines_of(text)});
    }
    // Counting.
    {
      static const trouve::byte_set e("e");
      static const trouve::finder les("les");
      std::vector<by_hand_column> bytes = {
          {"byte_set::count", [](std::string_view t) { return e.count(t); }},
          {"std::count",
           [](std::string_view t) {
             return static_cast<checksum>(std::count(t.begin(), t.end(), 'e'));
           }},
          {"memchr loop",
           [](std::string_view t) {
             checksum count = 0;
             for (const char *p = t.data(), *end = t.data() + t.size();; ++count) {
               const void* at = std::memchr(p, 'e', static_cast<std::size_t>(end - p));
               if (at == nullptr) return count;
               p = static_cast<const char*>(at) + 1;
             }
           }},
          {"memchr, absent",
           [](std::string_view t) {
             return std::memchr(t.data(), 'Z', t.size()) == nullptr ? checksum{0} : 1;
           }},
      };
      std::vector<by_hand_column> words = {
          {"finder::count", [](std::string_view t) { return les.count(t); }},
          {"string_view::find loop",
           [](std::string_view t) {
             checksum count = 0;
             for (std::size_t at = t.find("les"); at != std::string_view::npos;
                  at = t.find("les", at + 3)) {
               ++count;
             }
             return count;
           }},
      };
      all.push_back({"64 MiB", "count 'e'", prose, 0, bytes});
      all.push_back({"64 MiB", "count 'les'", prose, 0, words});
      all.push_back({"short", "count 'les', 64 B", short_texts, 64, words});
    }
    // A text that arrives in pieces: the state fed blocks of 64 KiB of the
    // text against the whole-text search (goal: within 1.1 times its time).
    constexpr std::size_t block = std::size_t{64} << 10;
    for (const char* word : {"les", "jardin"}) {
      const trouve::finder f(word);
      std::vector<by_hand_column> c = {
          {"block_finder, 64 KiB blocks",
           [f](std::string_view t) {
             checksum sum = 0;
             trouve::block_finder state(f);
             const auto seen = [&](std::size_t at) { sum += at; };
             for (std::size_t at = 0; at < t.size(); at += block)
               state.feed(t.substr(at, block), seen);
             state.finish(seen);
             return sum;
           }},
          {"finder::all",
           [f](std::string_view t) {
             checksum sum = 0;
             for (const std::size_t at : f.all(t)) sum += at;
             return sum;
           }},
      };
      all.push_back({"64 MiB", std::string("in blocks, '") + word + "'", prose, 0, c});
    }
    // Contains.
    {
      std::vector<by_hand_column> c = {
        {"trouve::contains",
         [](std::string_view t) { return trouve::contains(t, "Zurich") ? checksum{1} : 0; }},
        {"string_view::find",
         [](std::string_view t) {
           return t.find("Zurich") != std::string_view::npos ? checksum{1} : 0;
         }},
#if DEMO_HAVE_ABSL
        {"absl::StrContains",
         [](std::string_view t) {
           return absl::StrContains(absl::string_view(t.data(), t.size()), "Zurich") ? checksum{1}
                                                                                     : 0;
         }},
#endif
      };
      all.push_back({"64 MiB", "contains 'Zurich'", prose, 0, c});
      all.push_back({"short", "contains 'Zurich', 64 B", short_texts, 64, c});
    }
    return all;
  }();
  return rows;
}

std::string key(const by_hand_row& r, std::size_t c) {
  return "by hand/" + r.group + "/" + r.label + "/" + r.columns[c].name;
}

}  // namespace

void register_by_hand_benchmarks() {
  for (const by_hand_row& r : by_hand_rows()) {
    for (std::size_t c = 0; c < r.columns.size(); ++c) {
      benchmark::RegisterBenchmark(key(r, c).c_str(), [&r, c](benchmark::State& state) {
        // The scale columns (memcpy, memchr of an absent byte) answer 0.
        const checksum want =
            r.columns[c].name.rfind("mem", 0) == 0 && r.columns[c].name != "memchr loop" ? 0
                                                                                         : r.run(0);
        checked_then_timed(
            state, [&] { return r.run(c); }, true, want, r.bytes());
      });
    }
  }
}

void print_by_hand_tables(const table_reporter& times) {
  for (const char* group : {"64 MiB", "short", "lines"}) {
    const std::string_view g = group;
    std::printf(
        "\n### By hand: %s%s\n\n| input | columns, fastest first after the first |\n|---|---|\n",
        group,
        g == "short"   ? " (1 MiB of texts, ns a text)"
        : g == "lines" ? " (1 MiB of lines of 10 to 100 bytes, a text each)"
                       : "");
    for (const by_hand_row& r : by_hand_rows()) {
      if (r.group != group) continue;
      std::printf("| %s |", r.label.c_str());
      const double first = times.time(key(r, 0));
      for (std::size_t c = 0; c < r.columns.size(); ++c) {
        const double t = times.time(key(r, c));
        const std::string cell = t <= 0         ? std::string("n/a")
                                 : r.slice != 0 ? speed(0, t / static_cast<double>(r.texts()))
                                                : speed(static_cast<double>(r.bytes()), t);
        std::printf(" %s %s%s%s;", r.columns[c].name.c_str(), cell.c_str(),
                    c == 0 ? "" : ", time / first's ", c == 0 ? "" : ratio(t, first).c_str());
      }
      std::printf(" |\n");
    }
  }
}

}  // namespace bench
