// strdemo: a menu-driven demonstration of the string module chaines.
#include "common/console.hpp"
#include "common/program.hpp"
#include "strdemo/demonstration.hpp"

int main() {
  common::standard_device terminal;
  common::console con(terminal);
  return common::run("strdemo", con, [&con] { strdemo::demonstration(con); });
}
