// Prose for tests and benchmarks: a deterministic mix of French words in
// Latin-1, drawn with a skew towards the common ones, in sentences with a
// capital and a full stop, commas, and lines of about 70 bytes. It holds no
// 'Z' and no digit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace trouve::testing {

// Cuts a fixed word list at its blanks, then draws words from it until the text holds `size`
// bytes. Each word may bring a full stop or a comma, then a blank or a line end. The seed is
// fixed, so a shorter text is a prefix of a longer one.
inline std::string prose(std::size_t size) {
  // The order matters, since the draw favours the front. A hex escape takes in every hex digit
  // after it, so an 'e' right after \xE9 is written \x65.
  constexpr std::string_view vocabulary =
      "de la le et les des en un une du est que pour dans qui par sur au il elle "
      "pas plus ne se ce avec son sa ses nous vous mais comme tout fait faire "
      "\xE9t\xE9 \xE0 apr\xE8s tr\xE8s m\xEAme d\xE9j\xE0 ann\xE9\x65 premi\xE8re "
      "fran\xE7\x61ise soci\xE9t\xE9 probl\xE8me syst\xE8me maison jardin voiture "
      "chemin ville monde temps jour homme femme enfant travail pays gouvernement "
      "politique histoire question moment partie groupe nombre point place eau "
      "main vie ann\xE9\x65s semaine soir matin nuit ciel terre mer montagne "
      "rivi\xE8re for\xEAt chat chien oiseau arbre fleur livre lettre porte "
      "fen\xEAtre table chaise lumi\xE8re couleur grand petit nouveau vieux beau "
      "bon mauvais long court haut bas blanc noir rouge vert bleu jaune heureux "
      "triste aller venir voir savoir pouvoir vouloir devoir prendre donner parler "
      "trouver penser regarder attendre comprendre toujours jamais souvent parfois "
      "ensemble pendant depuis avant contre entre sans sous vers chez quand alors "
      "donc ainsi quelque chose rien personne beaucoup peu assez trop encore "
      "d\xE9veloppement gouvernance n\xE9\x63\x65ssaire particuli\xE8rement qu'il "
      "l'homme d'abord aujourd'hui c'est n'est j'ai s'il";
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < vocabulary.size();) {
    // No blank follows the last word: find gives npos, min turns it into the size, and the loop
    // ends.
    const std::size_t blank = std::min(vocabulary.find(' ', at), vocabulary.size());
    words.push_back(vocabulary.substr(at, blank - at));
    at = blank + 1;
  }
  const std::size_t count = words.size();
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string made;
  made.reserve(size + 64);
  std::size_t line = 0;
  bool sentence_start = true;
  while (made.size() < size) {
    const double u = unit(random);
    // Cubing u crowds the draws to the front: u = 0.5 gives 0.125, so half of them fall in the
    // first eighth of the list. The remainder keeps the index in range should rounding reach
    // `count`.
    std::string word(
        words[static_cast<std::size_t>(u * u * u * static_cast<double>(count)) % count]);
    // An accented first letter lies outside a to z and stays as it is.
    if (sentence_start && 'a' <= word[0] && word[0] <= 'z') {
      word[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    made += word;
    line += word.size();
    const auto end = random() % 16;
    sentence_start = end == 0;
    if (end == 0) made += '.';
    if (end == 1) made += ',';
    if (line > 70) {
      made += '\n';
      line = 0;
    } else {
      made += ' ';
      ++line;
    }
  }
  // The last pass can overshoot, so the cut may fall inside a word.
  made.resize(size);
  return made;
}

}  // namespace trouve::testing
