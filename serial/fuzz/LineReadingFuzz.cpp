// libFuzzer target: any bytes from the unit, through a pseudo-terminal into CComPort's ReadLine
// and WaitForMatch with the patterns the loader waits for. The first byte picks the operation.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "serial/ComPort.h"
#include "serial/UnitProtocol.h"

namespace {

constexpr int kLineTimeoutMs = 5000;  // only a lost byte would wait this long
constexpr size_t kMaxInput = 2048;    // well inside what a pty buffers unread

// The unit's end of the line: a pty master, with the port open on its slave.
struct Link {
  int master = -1;
  CComPort port;

  Link() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    if (!port.Open(wxString(ptsname(master)), 115200)) std::abort();
  }

  void Send(const std::string& bytes) const {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      // libFuzzer's own timer signals may interrupt the write; that is not a finding.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        perror("write to the pty master");
        std::abort();
      }
      done += size_t(n);
    }
  }
};

Link& TheLink() {
  static Link link;
  return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  static unsigned long inputs = 0;
  // Ends this input's bytes, so each input reads its own bytes and nothing after them.
  const std::string end = "#end-" + std::to_string(++inputs) + "#";
  Link& link = TheLink();
  link.Send(std::string(reinterpret_cast<const char*>(data) + 1, size - 1) + "\r" + end + "\r");

  static const wxString kPatterns[] = {AnswerPattern("Main.Model"), AnswerPattern("Main.Build"),
                                       "Main.Upgrade=OK", "^Main\\.Upgrade=(Boot|DSP|ZP61)$",
                                       "Main.Volume"};
  const wxString endPattern = "^" + end + "$";
  wxString line;
  switch (data[0] % 3) {
    case 0:
      while (link.port.ReadLine(line, kLineTimeoutMs, CComPort::kLineByteGraceMs) && line != end) {
      }
      break;
    case 1: {
      const wxString& pattern = kPatterns[(data[0] / 3) % 5];
      const bool ignoreCase = (data[0] & 0x80) != 0;
      while (link.port.WaitForMatch(line, "(" + pattern + ")|" + endPattern, ignoreCase,
                                    kLineTimeoutMs) &&
             line != end) {
      }
      break;
    }
    default:
      // Protocol answers: skip to the value of the first answer line, as QueryValue does.
      while (link.port.WaitForMatch(line, AnswerPattern("Main.Model") + "|" + endPattern, true,
                                    kLineTimeoutMs) &&
             line != end) {
        (void)AnswerValue(line);
      }
      break;
  }
  return 0;
}
