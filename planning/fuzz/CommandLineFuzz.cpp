// libFuzzer target: any argument vector (arguments split at NUL bytes) through
// ParseCommandLine, in a folder with a small image file of every format for the file options.
#include <unistd.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "planning/UpgradeSetup.h"

namespace {

// Files the arguments may name; the dictionary knows these names.
void WriteImageFiles() {
  const struct {
    const char* name;
    const char* content;
  } files[] = {
      {"mcu.s28", "S20C0C00006D61696E6D61696E9D\nS5030001FB\n"},
      {"lcd.hex", ":020000041D00DD\n:0400000001020304F2\n:00000001FF\n"},
      {"zp61.hex", ":020000041D00DD\n:0410000001020304E2\n:00000001FF\n"},
      {"vxp1.s28", "S2080E8000010203045F\nS5030001FB\n"},
      {"lw82r.s28", "S20810000001020304DD\nS5030001FB\n"},
      {"words.txt", "words, header\n0x10, a\n20, b\n"},
      {"raw.bin", "\x01\x02\x03\x04\x05\x06\x07\x08raw"},
      {"empty.bin", ""},
  };
  for (const auto& f : files) {
    FILE* out = std::fopen(f.name, "wb");
    if (!out) std::abort();
    std::fputs(f.content, out);
    std::fclose(out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxLog::EnableLogging(false);
  char folder[] = "/tmp/loader_fuzz_cmdline_XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  WriteImageFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<wxString> args = {"loader"};
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\0', start), input.size());
    args.push_back(wxString::FromUTF8(input.data() + start, end - start));
    start = end + 1;
  }
  std::vector<wxChar*> argv;
  for (wxString& arg : args) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
  CUpgradeSetup setup;
  if (setup.ParseCommandLine(int(argv.size()), argv.data())) {
    // A start in program-from-file mode has something to program.
    bool any = false;
    for (bool load : setup.m_load) any = any || load;
    if (setup.m_fromFile != any) std::abort();
  }
  return 0;
}
