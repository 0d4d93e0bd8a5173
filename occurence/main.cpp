// test: the exam program. Writes the framed menu of occurence, the number 2
// and the word test, and ends.
#include "common/console.hpp"
#include "common/program.hpp"
#include "occurence/occurence.hpp"

int main() {
  common::standard_device terminal;
  common::console con(terminal);
  return common::run("test", con, [&con] { occurence::menu(con, 2, "test"); });
}
