/*
 * Runs the console over in-memory devices and checks both what it returns and when it touches the
 * device. The reading tests play short scripts of calls over one input, repeated with different
 * read sizes, so a result that depended on where a read ends would show as a mismatch. The output
 * tests compare the bytes the device received, and the number and moment of its writes, with the
 * rule that output stays buffered until the program blocks, finishes or outgrows the buffer. Each
 * console keeps a reference to its device, so the device is declared first and outlives it.
 */
#include "common/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/memory_device.hpp"

namespace {

using common::testing::memory_device;

// Runs `ops` over a console reading `input`, `chunk` bytes per device read:
// 'i' is read_int, 't' try_read_int, 's' skip_line. Returns each outcome,
// space-separated: the integer read, "ok" for a skipped line, "invalid" (or
// no value, for 't', which throws none) or "end".
std::string script(const std::string& input, std::string_view ops, std::size_t chunk) {
  memory_device dev(input, chunk);
  common::console con(dev);
  std::ostringstream outcomes;
  for (const char op : ops) {
    if (outcomes.tellp() > 0) outcomes << ' ';
    // Caught inside the loop, so the operations after a failed one still run and show which bytes
    // the failure consumed.
    try {
      if (op == 'i') {
        outcomes << con.read_int();
      } else if (op == 't') {
        const std::optional<int> value = con.try_read_int();
        if (value) {
          outcomes << *value;
        } else {
          outcomes << "invalid";
        }
      } else {
        // Any letter other than 'i' and 't' lands here.
        con.skip_line();
        outcomes << "ok";
      }
    } catch (const common::invalid_input&) {
      // No expected text holds "thrown", so an exception from try_read_int fails the comparison.
      outcomes << (op == 't' ? "thrown" : "invalid");  // try_read_int throws none
    } catch (const common::end_of_input&) {
      outcomes << "end";
    }
  }
  return outcomes.str();
}

struct reading_case {
  const char* label;
  // An owning string, because some inputs are built at run time and one holds a NUL, which needs
  // an explicit length.
  std::string input;
  std::string_view ops;
  std::string_view expected;
};

TEST(Reading, IntegersAndLines) {
  // In "2abc\n5\n" with "iisi", the first read takes 2 and stops at 'a'; the second finds no digit
  // and consumes nothing, hence "invalid"; the skip drops "abc" and its line end, and the last
  // read gets 5.
  const reading_case cases[] = {
      {"plain number", "3\n", "is", "3 ok"},
      {"blanks, tabs and empty lines first", "\n\n \t 4  \n", "is", "4 ok"},
      {"leading zeros", "0004\n", "i", "4"},
      {"signs", "+7 -7 -0\n", "iii", "7 -7 0"},
      {"bytes after the number stay unread", "2abc\n5\n", "iisi", "2 invalid ok 5"},
      {"two numbers on a line", "12 34", "ii", "12 34"},
      {"letters", "abc\n4\n", "isi", "invalid ok 4"},
      {"sign without digits is taken", "-x\n", "ii", "invalid invalid"},
      {"lone sign at the end", "+", "is", "invalid end"},
      {"largest int", "2147483647 -2147483648", "ii", "2147483647 -2147483648"},
      {"just too large", "2147483648\n1\n", "isi", "invalid ok 1"},
      {"just too small", "-2147483649 1", "ii", "invalid 1"},
      {"huge run is read whole", std::string(100000, '9') + " 8", "ii", "invalid 8"},
      {"huge run of zeros", std::string(100000, '0') + "42", "i", "42"},
      {"end before a number", " \n\t\n", "i", "end"},
      {"nothing at all", "", "is", "end end"},
      {"last line without line end", "xyz", "ss", "ok end"},
      {"number then end of input", "4", "is", "4 end"},
      {"an empty line is a line", "\n\n", "sss", "ok ok end"},
      {"carriage return is not a blank", "\r\n", "i", "invalid"},
      {"NUL is a wrong entry, not the end", std::string("\0\n4\n", 4), "isi", "invalid ok 4"},
  };
  for (const auto& c : cases) {
    // read_int, and try_read_int in its place: the same bytes, no value
    // where the first throws invalid_input.
    std::string trying(c.ops);
    std::replace(trying.begin(), trying.end(), 'i', 't');
    for (const std::string_view ops : {c.ops, std::string_view(trying)}) {
      // The chunk is larger than any input here, but a read is still bounded by the console's
      // 65536-byte buffer, so the runs of 100000 digits cross a refill even in this pass.
      EXPECT_EQ(script(c.input, ops, 1 << 20), c.expected) << c.label << ", " << ops;
      // The same bytes a few at a time: nothing may depend on where a read ends.
      EXPECT_EQ(script(c.input, ops, 1), c.expected) << c.label << ", " << ops << " (byte by byte)";
      // Three bytes split a number in its middle: "0004" arrives as "000", then "4" and the line
      // end.
      EXPECT_EQ(script(c.input, ops, 3), c.expected) << c.label << ", " << ops << " (3 at a time)";
    }
  }
}

TEST(Reading, LongLineIsSkippedThroughTheBuffer) {
  // 196625 letters: three full buffers hold 196608 of them, and the other 17 come with the line
  // end and the 7 in a fourth read at the earliest.
  const std::string line(3 * common::console::buffer_size + 17, 'x');
  memory_device dev(line + "\n7\n");
  common::console con(dev);
  con.skip_line();
  EXPECT_EQ(con.read_int(), 7);
  // Read a buffer at a time, never the whole line at once.
  EXPECT_GE(dev.visible_at_read.size(), 4U);
}

// A terminal after Ctrl-D: reports the end once, then would hand out more.
class terminal_after_end final : public common::device {
 public:
  std::size_t read(std::span<char> into) override {
    ++reads;
    // The empty second chunk makes read return 0, the end of input; the "2\n" after it is bait
    // that a console must not ask for.
    const std::string_view chunk = reads == 1 ? "1\n" : reads == 2 ? "" : "2\n";
    return chunk.copy(into.data(), into.size());
  }
  void write(std::string_view /*bytes*/) override {}
  void sleep(std::chrono::milliseconds /*duration*/) override {}
  int reads = 0;
};

TEST(Reading, TheEndOfInputIsFinal) {
  terminal_after_end dev;
  common::console con(dev);
  EXPECT_EQ(con.read_int(), 1);
  // Skips the line end left after the 1, then needs a second read, which reports the end.
  EXPECT_THROW((void)con.read_int(), common::end_of_input);
  EXPECT_THROW((void)con.read_int(), common::end_of_input);
  EXPECT_THROW(con.skip_line(), common::end_of_input);
  EXPECT_EQ(dev.reads, 2) << "the device is not asked again once it has reported the end";
}

TEST(Output, IsMadeVisibleOnlyBeforeBlocking) {
  memory_device dev("1\n2\n");
  common::console con(dev);
  con.put("prompt: ");
  EXPECT_EQ(dev.output, "") << "buffered until the program blocks";
  EXPECT_EQ(con.read_int(), 1);
  EXPECT_EQ(dev.visible_at_read.at(0), 8U) << "the prompt is visible before the first read";
  con.put_line("a");
  con.put_line("b");
  EXPECT_EQ(con.read_int(), 2);
  // The "2\n" came with the first read, so "a" and "b" are still waiting in the output buffer.
  EXPECT_EQ(dev.visible_at_read.size(), 1U) << "input at hand: no read and no flush";
  EXPECT_EQ(dev.writes, 1U);
  con.pause();
  // 8 bytes of prompt and 2 for each of the two lines. The braces make one element of value 12;
  // parentheses would make twelve zeros.
  EXPECT_EQ(dev.pauses, std::vector<std::size_t>{12}) << "visible before the pause";
  EXPECT_EQ(dev.paused, common::console::pause_length);
  con.put("end");
  con.finish();
  EXPECT_EQ(dev.output, "prompt: a\nb\nend\n") << "finish completes the last line";
}

TEST(Output, FinishAddsNoLineEndAfterACompleteLine) {
  memory_device dev;
  common::console con(dev);
  con.put("x");
  con.new_line(2);
  con.finish();
  // A second finish finds no open line and an empty buffer, so it adds nothing.
  con.finish();
  EXPECT_EQ(dev.output, "x\n\n");
}

TEST(Output, LargeOutputGoesOutInBufferSizedWrites) {
  memory_device dev;
  common::console con(dev);
  const std::string line(99, 'y');
  for (int i = 0; i < 2000; ++i) con.put_line(line);
  con.finish();
  EXPECT_EQ(dev.output.size(), 200000U);
  // Each line is 100 bytes, so a buffer takes 655 whole lines before the next text overflows it:
  // three writes of 65500 bytes, then the remaining 3500 at finish.
  EXPECT_EQ(dev.writes, 200000 / common::console::buffer_size + 1);
}

// A text of a buffer or more takes its own way to the device, around the
// buffer; it must arrive whole, after what was buffered before it.
TEST(Output, TextsOfABufferOrMoreArriveWholeAndInOrder) {
  constexpr std::size_t buffer = common::console::buffer_size;
  // One byte under the buffer size is still copied into the buffer, after a flush of "before ";
  // from the buffer size up, the text goes straight to the device.
  for (const std::size_t size : {buffer - 1, buffer, buffer + 1, 3 * buffer}) {
    for (const char last : {'z', '\n'}) {
      memory_device dev;
      common::console con(dev);
      std::string big(size, 'y');
      big.back() = last;
      con.put("before ");
      con.put(big);
      con.put_line(big);
      con.put(big);
      con.finish();
      std::string expected = "before ";
      // put_line adds its line end even when the text already ends in one.
      expected.append(big).append(big).append("\n").append(big);
      if (last != '\n') expected += '\n';  // finish completes an open line
      EXPECT_EQ(dev.output, expected)
          << size << " bytes ending in " << (last == '\n' ? "a line end" : "a letter");
    }
  }
}

TEST(Output, WriteFailureIsAnErrorAndDropsTheOutput) {
  memory_device dev;
  common::console con(dev);
  con.put("lost");
  dev.full = true;
  EXPECT_THROW(con.flush(), common::write_error);
  dev.full = false;
  // The failed flush emptied the buffer before rethrowing, so this one has nothing to write.
  con.flush();
  EXPECT_EQ(dev.output, "") << "the lost output is not written again";
  EXPECT_STREQ(common::write_error().what(), "COMMON.WRITE_ERROR");
}

struct number_case {
  long long value;
  std::size_t width;
  std::string_view field;
};

TEST(Numbers, ImageAndField) {
  EXPECT_EQ(common::image(4), " 4");
  EXPECT_EQ(common::image(0), " 0");
  EXPECT_EQ(common::image(-12), "-12");
  // The smallest 32-bit integer fills the 11 columns exactly; the 12-digit number exceeds them and
  // is not cut.
  const number_case cases[] = {
      {2, 11, "          2"},
      {-2, 11, "         -2"},
      {-2147483648LL, 11, "-2147483648"},
      {123456789012LL, 11, "123456789012"},
      {12345, 3, "12345"},
      {-7, 0, "-7"},
      {0, 1, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::field(c.value, c.width), c.field) << c.value << " in " << c.width;
  }
  EXPECT_EQ(common::field(2), common::field(2, 11));
}

}  // namespace
