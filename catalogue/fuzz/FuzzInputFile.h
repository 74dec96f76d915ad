// Shared by the image file fuzzers: each input becomes a file that the module loaders read, as
// a file named on the command line would be; logging is off.
#pragma once

#include <unistd.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// One file per fuzzer process, rewritten for every input and removed at exit.
inline wxString InputFile(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir ? dir : "/tmp") + "/loader_fuzz_" + std::to_string(getpid());
    static std::string removeAtExit;
    removeAtExit = p;
    std::atexit([] { std::remove(removeAtExit.c_str()); });
    return p;
  }();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
  return wxString(path);
}

// A broken promise of a loader: a crash the fuzzer reports with its input.
inline void Check(bool promise) {
  if (!promise) std::abort();
}

}  // namespace fuzz

// Each fuzzer is one source file that includes this header once. The loaders log every
// refusal; at fuzzing speed that is only noise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxLog::EnableLogging(false);
  return 0;
}
