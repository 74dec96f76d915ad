// libFuzzer target: any two texts (split at the first NUL byte) as version texts, through
// ParseVersion and CompareVersions.
#include <wx/string.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "planning/Version.h"

namespace {

// Module answers are bytes; the loader widens them the way ReadLine does.
wxString Widened(const std::string& bytes) {
  wxString text;
  for (unsigned char c : bytes) text += wxUniChar(c < 0x80 ? c : 0xFF00 + c);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const wxString a = Widened(input.substr(0, split));
  const wxString b = split == std::string::npos ? wxString() : Widened(input.substr(split + 1));
  int major = 0, minor = 0, third = 0;
  wxChar suffix = 0;
  const bool parsed = ParseVersion(a, major, minor, third, suffix);
  const int ab = CompareVersions(a, b);
  const int ba = CompareVersions(b, a);
  if (ab < -1 || ab > 1 || ba < -1 || ba > 1) std::abort();
  // A text that parses is equal to itself; two that can be ordered are ordered both ways.
  if (parsed && CompareVersions(a, a) != 0) std::abort();
  if (ab == -1 && ba != 1) std::abort();
  if (ab == 0 && ba != 0) std::abort();
  return 0;
}
