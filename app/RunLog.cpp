// Choosing, opening and holding the run's log file.
#include "app/RunLog.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "serial/Rfc2217Device.h"

#ifdef __WINDOWS__
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>

#include <cerrno>
#endif

const wxChar* const kLogTimestampFormat = wxT("[%Y-%m-%d %H:%M:%S]");
const wxChar* const kLogFileName = wxT("log.txt");

namespace {

// Takes the file for this run unless another running loader has it. Only a lock that is
// positively held by someone else counts: a file system without locks keeps the shared file.
bool TakeForThisRun(wxFFile& file) {
#ifdef __WINDOWS__
  // A byte far past any real length: the lock then never stands in the way of writes, which
  // on Windows a locked range would.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.fp())));
  OVERLAPPED where = {};
  where.OffsetHigh = 0x7FFFFFFF;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    return true;
  }
  return GetLastError() != ERROR_LOCK_VIOLATION;
#else
  if (flock(fileno(file.fp()), LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK;
#endif
}

// "ttyUSB0" of "/dev/ttyUSB0", "pts_5" of "/dev/pts/5", "COM3" of "COM3", "bench_3333" of
// "rfc2217://bench:3333", the file name of a port elsewhere; characters a file name cannot
// safely hold become "_".
wxString OwnLogName(const wxString& port) {
  wxString name;
  NetworkPortAddress address;
  if (ParseNetworkPortName(port, address)) {
    name = address.host + "_" + address.port;
  } else if (!port.StartsWith("/dev/", &name)) {
    name = wxFileName(port).GetFullName();
  }
  for (auto it = name.begin(); it != name.end(); ++it) {
    const wxUniChar c = *it;
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    if (!safe) *it = '_';
  }
  if (name.empty() || name.find_first_not_of('.') == wxString::npos) {
    name = wxString::Format("pid%lu", wxGetProcessId());
  }
  return wxString::Format("log-%s.txt", name);
}

}  // namespace

std::unique_ptr<wxFFile> OpenRunLog(const wxString& port, const wxString& folder) {
  const wxString own = OwnLogName(port);
  const wxString names[] = {kLogFileName, own,
                            own.BeforeLast('.') + wxString::Format("-%lu.txt", wxGetProcessId())};
  for (const wxString& name : names) {
    auto file = std::make_unique<wxFFile>();
    bool opened;
    {
      wxLogNull quiet;  // no log target of ours exists yet to take the complaint
      opened = file->Open(wxFileName(folder, name).GetFullPath(), "a");
    }
    if (!opened) return nullptr;
    if (!TakeForThisRun(*file)) continue;
    if (file->Length() != 0) {
#ifdef __WINDOWS__
      file->Write("\n");  // the file is open as text, which writes CR LF
#else
      file->Write("\r\n");
#endif
      file->Flush();
    }
    return file;
  }
  return nullptr;
}

wxString PortArgument(const std::vector<wxString>& args) {
  wxString port;  // the last one counts, as on the command line
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i].Lower() == "-com") port = args[++i];
  }
  return port;
}
