// The simulated unit's end of a pseudo-terminal pair: the master side it talks on and
// the slave path the loader opens as its serial port.
#pragma once

#include <string>

class CSimPty {
 public:
  // Opens a pair whose slave starts raw, 8N1 at kInitialBaud, as an idle serial port
  // would be; on failure IsOpen() is false and Error() says why.
  CSimPty();
  ~CSimPty();
  CSimPty(const CSimPty&) = delete;
  CSimPty& operator=(const CSimPty&) = delete;

  static constexpr int kInitialBaud = 9600;

  bool IsOpen() const { return m_master >= 0; }
  const std::string& SlavePath() const { return m_slavePath; }
  const std::string& Error() const { return m_error; }
  // Non-blocking master descriptor; -1 once closed.
  int MasterFd() const { return m_master; }

  // The baud rate the slave is set to, read through the master (Linux hands the
  // slave's termios to tcgetattr on the master). 0 when closed or unknown.
  int SlaveBaud() const;

  // Closes both ends: the loader's descriptor on the slave sees a hang-up from now on
  // and the slave path disappears.
  void Close();
  // Closes the pair if open and opens a new one, under a new slave path while the loader
  // still holds the old one, as a USB adapter plugged back in gets a new device node.
  bool Open();

 private:
  int m_master = -1;
  // Held open so the pair stays usable while the loader has no port open, and so the
  // master never reports a hang-up of its own between two opens of the loader.
  int m_slave = -1;
  std::string m_slavePath;
  std::string m_error;
};
