// Where a person would look and click, for the tests that drive the installed loader under
// Wine: the screen position of a shown window, or of a shown control in it, found by their
// texts. It only reads positions; the clicks go through the display server (xdotool).
// usage: find_control.exe <window title> [<control text>]
// Prints "x y", the centre in screen pixels, and ends with status 0; status 1 when nothing
// so named is shown. Mnemonic marks ("&") do not count in the texts.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring WithoutMnemonics(std::wstring text) {
  std::wstring plain;
  for (wchar_t c : text) {
    if (c != L'&') plain += c;
  }
  return plain;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, int(sizeof text / sizeof text[0]));
  return WithoutMnemonics(text);
}

struct Search {
  std::wstring text;
  HWND found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window) || TextOf(window) != search->text) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

int main() {
  // Positions in real pixels, whatever the display's scale.
  SetProcessDPIAware();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2 || argc > 3) {
    std::fputs("usage: find_control.exe <window title> [<control text>]\n", stderr);
    return 2;
  }
  Search window{WithoutMnemonics(argv[1])};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&window));
  HWND found = window.found;
  if (found != nullptr && argc == 3) {
    Search control{WithoutMnemonics(argv[2])};
    EnumChildWindows(found, Match, reinterpret_cast<LPARAM>(&control));
    found = control.found;
  }
  if (found == nullptr) return 1;
  RECT rect;
  GetWindowRect(found, &rect);
  std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  return 0;
}
