// An in-memory device for tests: input from a string, handed out in chunks of
// a chosen size; output, pauses and reads recorded with what was visible then.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.hpp"

namespace common::testing {

class memory_device final : public device {
 public:
  explicit memory_device(std::string input = {},
                         std::size_t chunk = std::numeric_limits<std::size_t>::max())
      : input_(std::move(input)), chunk_(chunk) {}

  std::size_t read(std::span<char> into) override {
    visible_at_read.push_back(output.size());
    const std::size_t n = std::min({into.size(), chunk_, input_.size() - taken_});
    std::copy_n(input_.data() + taken_, n, into.data());
    taken_ += n;
    return n;
  }

  void write(std::string_view bytes) override {
    if (full) throw write_error();
    output.append(bytes);
    ++writes;
  }

  void sleep(std::chrono::milliseconds duration) override {
    pauses.push_back(output.size());
    paused += duration;
  }

  // Everything written, in order.
  std::string output;
  // How many writes the console made.
  std::size_t writes = 0;
  // For each read, and for each pause, how much output was visible then.
  std::vector<std::size_t> visible_at_read;
  std::vector<std::size_t> pauses;
  std::chrono::milliseconds paused{0};
  // When set, every write fails, as on a full disk.
  bool full = false;

  // `output` with "|" where each pause happened, for comparing whole dialogues.
  [[nodiscard]] std::string output_with_pauses() const {
    std::string marked;
    std::size_t from = 0;
    for (const std::size_t at : pauses) {
      marked.append(output, from, at - from).append("|");
      from = at;
    }
    return marked.append(output, from);
  }

 private:
  std::string input_;
  std::size_t chunk_;
  std::size_t taken_ = 0;
};

}  // namespace common::testing
