// The fuzzer's bytes are the whole standard input of strdemo's loop, over an
// in-memory console whose pauses cost nothing. The loop must end, by quitting
// or at the end of input, with no other error; its output must be the banner
// and then the program's own screens and lines only, with the pauses where
// they belong; and it must not depend on how the input is cut into reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/console.hpp"
#include "common/testing/memory_device.hpp"
#include "fuzz/check.hpp"
#include "strdemo/demonstration.hpp"
#include "strdemo/testing/screens.hpp"

namespace {

// The output with its pauses marked, after a run that must end as it should.
std::string run(const std::string& input, std::size_t chunk) {
  common::testing::memory_device dev(input, chunk);
  common::console con(dev);
  try {
    strdemo::demonstration(con);
  } catch (const common::end_of_input&) {
  }
  con.flush();
  return dev.output_with_pauses();
}

// Whether `output` is the banner followed by whole screens only.
bool only_own_screens(std::string_view output) {
  using namespace strdemo::testing;
  if (!output.starts_with(banner)) return false;
  output.remove_prefix(banner.size());
  const std::array<std::string_view, 6> pieces{menu, wrong, chosen, search, replace_1, replace_2};
  while (!output.empty()) {
    bool matched = false;
    for (const std::string_view piece : pieces) {
      if (output.starts_with(piece)) {
        output.remove_prefix(piece.size());
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string output = run(input, input.size() + 1);
  FUZZ_CHECK(only_own_screens(output), "the output holds something that is not a screen");
  FUZZ_CHECK(run(input, 1) == output, "reading byte by byte changes the dialogue");
  return 0;
}
