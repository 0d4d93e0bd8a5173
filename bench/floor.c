/* The floor for strdemo's wrong-entry path: reads its input line by line and
 * writes the two lines that answer a wrong entry, for each line, through
 * fully buffered standard streams of the same 64 KiB as strdemo's console.
 * It does no parsing at all: nothing can be cheaper and answer the same. */
#include <stdio.h>

static char in_buffer[64 * 1024];
static char out_buffer[64 * 1024];

int main(void) {
  static const char answer[] = "\n Saisie incorrecte\n Veuillez entrez une nouvelle valeur: ";
  setvbuf(stdin, in_buffer, _IOFBF, sizeof in_buffer);
  setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  int c;
  while ((c = getchar_unlocked()) != EOF) {
    if (c == '\n') fwrite_unlocked(answer, 1, sizeof answer - 1, stdout);
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
