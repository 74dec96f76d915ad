// The loader's own files on Windows: wide-character paths, the C runtime's descriptors and a
// write-through move.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <wx/filename.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "settings/SafeFiles.h"
#include "settings/SafeFilesSystem.h"

namespace safefiles {

// The user's local application data is private to the user already (its access list), and
// files made there inherit that; Windows has no file modes.
SystemPath ToSystemPath(const wxString& path) { return path.ToStdWstring(); }
const int kCreateNewFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
const int kCreateNewMode = _S_IREAD | _S_IWRITE;
const int kAppendFlags = _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT;
int SyncFile(int fd) { return _commit(fd); }
int64_t Seek(int fd, int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
int Truncate(int fd, int64_t size) { return _chsize_s(fd, size) == 0 ? 0 : -1; }
const int kReportMode = _S_IREAD | _S_IWRITE;
int Replace(const SystemPath& temporary, const SystemPath& final) {
  return MoveFileExW(temporary.c_str(), final.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : EACCES;
}
int OpenSystemPath(const SystemPath& path, int flags, int mode) {
  return _wopen(path.c_str(), flags, mode);
}
int RemoveSystemPath(const SystemPath& path) { return _wunlink(path.c_str()); }
FILE* OpenForReading(const SystemPath& path) { return _wfopen(path.c_str(), L"rb"); }

bool MakePrivateFolder(const wxString& folder, wxString& reason) {
  if (wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) && wxDirExists(folder)) {
    return true;
  }
  reason = wxString::Format("cannot create folder %s", folder);
  return false;
}

void SyncFolder(const wxString&) {}

}  // namespace safefiles
