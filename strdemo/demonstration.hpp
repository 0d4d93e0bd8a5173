// The demonstration loop: strdemo's main procedure.
#pragma once

#include "common/console.hpp"

namespace strdemo {

// Writes the banner, then runs cycles of menu and demonstration until the
// user quits. A replacement refused by chaines (pas_occ, longueur_diff) ends
// its cycle with one message line; every other error, above all
// common::end_of_input, leaves this function.
void demonstration(common::console& con);

}  // namespace strdemo
