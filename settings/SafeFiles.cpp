// The loader's own files: the whole-or-nothing writes over each system's calls
// (SafeFilesPosix.cpp, SafeFilesWin.cpp).
#include "settings/SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "settings/SafeFilesSystem.h"

namespace safefiles {

wxString SystemReason(int error) { return wxString(std::strerror(error)); }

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
