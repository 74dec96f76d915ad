// libFuzzer target: any bytes as a settings backup file of one unit. A file is either refused
// with a reason, or every setting in it is one the loader knows and saving them again gives a
// file that reads back the same.
#include <unistd.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/SettingsBackup.h"

namespace {

wxString g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxLog::EnableLogging(false);
  char pattern[] = "/tmp/fuzz-backup-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_folder = pattern;
  CSettingsBackup::SetFolderForTesting(g_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CSettingsBackup backup("Q86", "Q86-1");
  const wxString path = g_folder + "/input.txt";
  FILE* file = std::fopen(path.fn_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    std::abort();
  SettingsMap values;
  wxString problem;
  if (!backup.Load(path, values, problem)) {
    if (problem.empty() || !values.empty()) std::abort();
    return 0;
  }
  const SettingsMap defaults = CUnitSettings().GetValues();
  for (const auto& entry : values)
    if (defaults.count(entry.first) == 0) std::abort();
  wxString saved;
  wxString reason;
  if (!backup.Save(values, wxDateTime(1, wxDateTime::Jan, 2027), saved, reason)) std::abort();
  SettingsMap again;
  if (!backup.Load(saved, again, problem) || again != values) std::abort();
  CSettingsBackup::Remove(saved);
  return 0;
}
