// The loader's own files: the per-OS calls and the whole-or-nothing writes.
#include "settings/SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/utils.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace safefiles {

wxString SystemReason(int error) { return wxString(std::strerror(error)); }

#ifdef _WIN32
// The user's local application data is private to the user already (its access list), and
// files made there inherit that; Windows has no file modes.
SystemPath ToSystemPath(const wxString& path) { return path.ToStdWstring(); }
const int kCreateNewFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
const int kCreateNewMode = _S_IREAD | _S_IWRITE;
namespace {
// Read too: the last byte says whether the file ends inside a line.
const int kAppendFlags = _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT;
int SyncFile(int fd) { return _commit(fd); }
int64_t Seek(int fd, int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
int Truncate(int fd, int64_t size) { return _chsize_s(fd, size) == 0 ? 0 : -1; }
// A report the user asked for: readable as any file the user makes.
const int kReportMode = _S_IREAD | _S_IWRITE;
int Replace(const SystemPath& temporary, const SystemPath& final) {
  return MoveFileExW(temporary.c_str(), final.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : EACCES;
}
}  // namespace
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
#else
SystemPath ToSystemPath(const wxString& path) { return std::string(path.fn_str()); }
const int kCreateNewFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
const int kCreateNewMode = 0600;
namespace {
// Read too: the last byte says whether the file ends inside a line.
const int kAppendFlags = O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
int SyncFile(int fd) { return fsync(fd); }
int64_t Seek(int fd, int64_t offset, int whence) { return lseek(fd, offset, whence); }
int Truncate(int fd, int64_t size) { return ftruncate(fd, size); }
// A report the user asked for: readable as any file the user makes (the umask decides).
const int kReportMode = 0666;
int Replace(const SystemPath& temporary, const SystemPath& final) {
  return rename(temporary.c_str(), final.c_str()) == 0 ? 0 : errno;
}
}  // namespace
int OpenSystemPath(const SystemPath& path, int flags, int mode) {
  return open(path.c_str(), flags, mode);
}
int RemoveSystemPath(const SystemPath& path) { return unlink(path.c_str()); }
FILE* OpenForReading(const SystemPath& path) { return std::fopen(path.c_str(), "rb"); }

bool MakePrivateFolder(const wxString& folder, wxString& reason) {
  const std::string path(folder.fn_str());
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = wxString::Format("cannot create folder %s: %s", wxString(part), SystemReason(errno));
      return false;
    }
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    reason = wxString::Format("%s is not a folder", folder);
    return false;
  }
  if ((info.st_mode & 077) != 0 && info.st_uid == geteuid()) chmod(path.c_str(), 0700);
  return true;
}

void SyncFolder(const wxString& folder) {
  const int fd = open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
#endif

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A file whose last line has no end (a writer that died mid-line) would join it with the next
// line appended.
bool EndsInsideLine(int fd) {
  char last = '\n';
  return Seek(fd, -1, SEEK_END) >= 0 && read(fd, &last, 1) == 1 && last != '\n';
}

}  // namespace

bool WriteAndClose(int fd, const std::string& bytes, wxString& reason) {
  const bool written = WriteAll(fd, bytes) && SyncFile(fd) == 0;
  const int writeError = errno;
  if (close(fd) == 0 && written) return true;
  reason = SystemReason(written ? errno : writeError);
  return false;
}

bool WriteWholeFile(const wxString& path, const std::string& bytes, wxString& reason) {
  const SystemPath final = ToSystemPath(path);
  // Two writers of one path (two loaders given the same report file) each have their own
  // temporary file, so neither removes or moves the other's half-written one.
  static std::atomic<unsigned> writes{0};
  const SystemPath temporary =
      ToSystemPath(wxString::Format("%s.new-%lu-%u", path, wxGetProcessId(), writes++));
  const int fd = OpenSystemPath(temporary, kCreateNewFlags, kReportMode);
  if (fd < 0) {
    reason = SystemReason(errno);
    return false;
  }
  if (!WriteAndClose(fd, bytes, reason)) {
    RemoveSystemPath(temporary);
    return false;
  }
  const int replaced = Replace(temporary, final);
  if (replaced != 0) {
    reason = SystemReason(replaced);
    RemoveSystemPath(temporary);
    return false;
  }
  const wxString folder = wxFileName(path).GetPath();
  SyncFolder(folder.empty() ? wxString(".") : folder);
  return true;
}

bool AppendToPrivateFile(const wxString& path, const std::string& lines, wxString& reason) {
  const int fd = OpenSystemPath(ToSystemPath(path), kAppendFlags, kCreateNewMode);
  if (fd < 0) {
    reason = SystemReason(errno);
    return false;
  }
  const std::string bytes = EndsInsideLine(fd) ? "\n" + lines : lines;
  // One write: lines of two loaders appending at once never interleave, which a second
  // write for the rest could not promise.
  ssize_t written = 0;
  do {
    written = write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(bytes.size())) {
    return WriteAndClose(fd, std::string(), reason);  // only the sync and the close are left
  }
  const int error = errno;
  // A full disk takes part of the lines: they are taken back, so the next record is not
  // written onto half of this one. The write ended at the file offset; what another loader
  // appended since goes too, but on a full disk its write was cut as well.
  bool takenBack = true;
  if (written > 0) {
    const int64_t end = Seek(fd, 0, SEEK_CUR);
    takenBack = end >= written && Truncate(fd, end - written) == 0;
  }
  close(fd);
  reason = written < 0
               ? SystemReason(error)
               : wxString::Format("only %zu of %zu bytes could be written; the disk may be full",
                                  static_cast<size_t>(written), bytes.size());
  if (!takenBack) reason << "; the part written could not be removed";
  return false;
}

}  // namespace safefiles
