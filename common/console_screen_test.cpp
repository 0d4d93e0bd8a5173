// The standard device on a real Windows console: with the console's output
// code page at 850, where the byte 0xE8 is another letter, what the device
// writes must read back from the screen as the Latin-1 characters themselves.
// Run in a console (under Wine, in a pseudo-terminal); exit status 0 when the
// screen holds the characters, 1 when it does not, 77 when standard output is
// not a console.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <string_view>

#include "common/console.hpp"

int main() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (::GetConsoleScreenBufferInfo(out, &before) == 0) return 77;
  const UINT page = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(850);
  common::standard_device device;
  device.write("\xE8\xE9\xE0 caract\xE8res\n");
  const std::wstring_view expected = L"\u00E8\u00E9\u00E0 caract\u00E8res";
  wchar_t screen[32] = {};
  DWORD got = 0;
  ::ReadConsoleOutputCharacterW(out, screen, static_cast<DWORD>(expected.size()),
                                before.dwCursorPosition, &got);
  ::SetConsoleOutputCP(page);
  if (got == expected.size() && std::wstring_view(screen, got) == expected) return 0;
  std::fprintf(stderr, "the screen reads back:");
  for (DWORD i = 0; i < got; ++i) std::fprintf(stderr, " U+%04X", static_cast<unsigned>(screen[i]));
  std::fprintf(stderr, "\n");
  return 1;
}
