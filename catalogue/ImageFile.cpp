// Reading image files whole, for the parsers that then work in memory.
#include "catalogue/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <string>

namespace {

// The system's file calls, with the name in the system's own form: UTF-16 on Windows, so
// that any file name opens, bytes elsewhere.
#ifdef _WIN32
using FileInfo = struct _stat64;
using FileName = wxWCharBuffer;
FileName SystemName(const wxString& path) { return path.wc_str(); }
int StatFile(const FileName& name, FileInfo& info) { return _wstat64(name.data(), &info); }
int OpenFile(const FileName& name) {
  return _wopen(name.data(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int StatOpenFile(int fd, FileInfo& info) { return _fstat64(fd, &info); }
#else
using FileInfo = struct stat;
using FileName = wxCharBuffer;
FileName SystemName(const wxString& path) { return path.fn_str(); }
int StatFile(const FileName& name, FileInfo& info) { return stat(name.data(), &info); }
// Not blocking: should the path turn into a FIFO before the open, the open still returns.
int OpenFile(const FileName& name) {
  return open(name.data(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
int StatOpenFile(int fd, FileInfo& info) { return fstat(fd, &info); }
#endif

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

bool Fail(CReadError& error, ReadFault fault) {
  error = CReadError(fault, 0);
  return false;
}

// Buffer: std::vector<uint8_t> or std::string, filled in place so the file exists once.
template <class Buffer>
bool ReadRegularFile(const wxString& path, size_t maxBytes, Buffer& out, CReadError& error) {
  out.clear();
  const FileName name = SystemName(path);
  FileInfo info;
  if (!name.data() || StatFile(name, info) != 0) return Fail(error, ReadFault::CannotOpen);
  if (!S_ISREG(info.st_mode)) return Fail(error, ReadFault::NotRegularFile);
  const FileDescriptor file(OpenFile(name));
  if (file.Get() < 0 || StatOpenFile(file.Get(), info) != 0) {
    return Fail(error, ReadFault::CannotOpen);
  }
  if (!S_ISREG(info.st_mode)) return Fail(error, ReadFault::NotRegularFile);
  const uint64_t size = uint64_t(info.st_size);
  if (size > maxBytes) {
    error = CReadError(ReadFault::TooLarge, 0);
    error.m_actualSize = size_t(size);
    error.m_expectedSize = maxBytes;
    return false;
  }
  // The length found here is what is read: a file that grows meanwhile stays within the
  // limit, and one that shrinks (still being written, or replaced) is refused below.
  out.resize(size_t(size));
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = read(file.Get(), &out[done], out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return Fail(error, ReadFault::CannotOpen);
    }
    if (n == 0) {
      out.clear();
      return Fail(error, ReadFault::Changed);
    }
    done += size_t(n);
  }
  return true;
}

// UTF-16 in the given byte order, decoded in place: the text only gets shorter.
void DecodeUtf16(std::string& text, bool bigEndian) {
  size_t out = 0;
  for (size_t in = 2; in + 1 < text.size(); in += 2) {
    const unsigned char first = static_cast<unsigned char>(text[in]);
    const unsigned char second = static_cast<unsigned char>(text[in + 1]);
    const unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
    text[out++] = unit < 0x80 ? char(unit) : '?';
  }
  text.resize(out);
}

}  // namespace

bool ReadFileBytes(const wxString& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   CReadError& error) {
  return ReadRegularFile(path, maxBytes, bytes, error);
}

bool ReadFileText(const wxString& path, TextLines& lines, CReadError& error) {
  std::string text;
  if (!ReadRegularFile(path, kMaxTextFileBytes, text, error)) return false;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);
  } else if (text.compare(0, 2, "\xFF\xFE") == 0) {
    DecodeUtf16(text, false);
  } else if (text.compare(0, 2, "\xFE\xFF") == 0) {
    DecodeUtf16(text, true);
  }
  lines = TextLines(std::move(text));
  return true;
}
