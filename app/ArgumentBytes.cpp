// Byte-exact command-line arguments and file names.
#include "app/ArgumentBytes.h"

#include <wx/strconv.h>

namespace {

wxMBConvUTF8& ByteKeepingUtf8() {
  // One conversion object, built on first use and shared by file names and arguments, so that
  // bytes one turns into private-use characters the other turns back.
  static wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  return conv;
}

}  // namespace

void KeepFileNameBytes() { wxConvFileName = &ByteKeepingUtf8(); }

std::vector<wxString> ArgumentsFromBytes(int argc, char** argv) {
  std::vector<wxString> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i], ByteKeepingUtf8());
  return args;
}

std::vector<std::string> ReadableArguments(int argc, char** argv) {
  std::vector<std::string> readable;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // Only arguments that fail strict UTF-8 are rewritten; valid ones are pushed as they came.
    if (wxConvUTF8.ToWChar(nullptr, 0, arg.c_str()) == wxCONV_FAILED) {
      wxString text(arg.c_str(), ByteKeepingUtf8());
      for (wxUniCharRef c : text) {
        // The private-use range the byte-keeping conversion puts invalid bytes in.
        if (c.GetValue() >= 0x100000 && c.GetValue() <= 0x1000FF) c = '?';
      }
      // utf8_string gives the text back as valid UTF-8, each invalid byte now a plain "?".
      arg = text.utf8_string();
    }
    readable.push_back(arg);
  }
  return readable;
}
