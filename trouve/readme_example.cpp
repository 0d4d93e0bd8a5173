/*
 * Searches one sentence from both ends, then lists a prepared pattern's matches.
 */
#include <trouve/trouve.hpp>

#include <cstdio>
#include <string_view>

int main() {
  const std::string_view text = "la voiture du voisin est dans le jardin du voisin";
  std::printf("%zu %zu\n", trouve::find(text, "voisin"), trouve::rfind(text, "voisin"));  // 14 43
  // The space must match too: "dune" would give nothing.
  const trouve::finder du("du ");
  for (const std::size_t at : du.all(text)) std::printf("%zu\n", at);  // 11, 40
}
