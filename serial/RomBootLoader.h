// The main microcontroller's Renesas standard serial I/O boot loader (M16C family), as the
// unit shows it on its RS232 port when its main firmware is missing: one function per
// command, each returning what the chip answered or why it did not. Detection looks for it
// on every candidate port at once; the main firmware step recovers the unit through it.
//
// Contract: the commands are single bytes, multi-byte fields of a command go low byte
// first, and the chip echoes a bit-rate command at the rate it is leaving. Nothing is
// logged here; the callers name what happened. Every wait of the synchronisation goes
// through the caller's pauses, so a run that is stopping ends it at once.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CComPort;

class CRomBootLoader {
 public:
  // The chip listens at this rate after a reset; the faster one carries the download.
  static constexpr int kSyncBaud = 9600;
  static constexpr int kFastBaud = 57600;

  // Synchronisation: sixteen 0x00 bytes for the automatic bit-rate adjustment, each given
  // time to be measured, then 0xB0 (9600 bit/s), whose echo must be the first byte
  // received, then a ready status. Two attempts, the second after a long pause.
  static constexpr int kSyncAttempts = 2;
  static constexpr int kSyncRetryPauseMs = 2000;
  static constexpr uint8_t kSyncByte = 0x00;
  static constexpr int kSyncByteCount = 16;
  static constexpr int kSyncBytePauseMs = 20;
  static constexpr int kEchoWaitMs = 100;
  // During the synchronisation more is asked for than a status has, so a port that says
  // more than two bytes (a chatty device, not the chip) is not taken.
  static constexpr size_t kSyncStatusReadMax = 256;

  // Commands.
  static constexpr uint8_t kSet9600 = 0xB0;
  static constexpr uint8_t kSet57600 = 0xB3;
  static constexpr uint8_t kReadStatus = 0x70;
  static constexpr uint8_t kVersionOutput = 0xFB;
  static constexpr uint8_t kIdCheck = 0xF5;
  static constexpr uint8_t kDownload = 0xFA;

  static constexpr size_t kStatusBytes = 2;  // SRD, SRD1
  static constexpr int kStatusTimeoutMs = 1000;
  static constexpr size_t kVersionBytes = 8;
  // The version text and the echo of a bit-rate change.
  static constexpr int kAnswerTimeoutMs = 1000;
  // Where the chip keeps the ID code that unlocks its commands.
  static constexpr uint32_t kIdAddress = 0x0FFFDF;

  // The status registers, and the rules read from them. Complete only when exactly their
  // two bytes came.
  struct Status {
    static constexpr uint8_t kSrdReady = 0x80;        // SRD bit 7
    static constexpr uint8_t kSrd1IdVerified = 0x0C;  // SRD1 bits 2 and 3
    bool complete = false;
    uint8_t srd = 0;
    uint8_t srd1 = 0;
    bool Ready() const { return complete && (srd & kSrdReady) != 0; }
    bool IdVerified() const { return Ready() && (srd1 & kSrd1IdVerified) == kSrd1IdVerified; }
  };

  // The waits of the synchronisation, each false once the run is stopping. pause keeps the
  // protocol's own timing; longPause is the pause between attempts, which the caller may
  // stretch or shorten.
  struct Pauses {
    std::function<bool(int milliseconds)> pause;
    std::function<bool(int milliseconds)> longPause;
  };

  // The port must already run at kSyncBaud for Sync, and at the rate of the last
  // SetFastBitRate afterwards.
  explicit CRomBootLoader(CComPort& port) : m_port(port) {}

  // Synchronises with the chips on several ports side by side: each stimulus is written to
  // every port before any answer is read, and answers are taken in port order. Input that
  // waits from before an attempt is dropped first. Returns the index of the first port
  // whose chip echoed the bit rate and reported ready; none when no port did within the
  // attempts, or when a pause was cut short. A port that is closed simply never answers.
  static std::optional<size_t> Sync(const std::vector<CComPort*>& ports, const Pauses& pauses);

  // 0x70: reads up to readMax bytes (at most kSyncStatusReadMax) within kStatusTimeoutMs.
  Status ReadStatus(size_t readMax = kStatusBytes);
  // 0xFB: the chip's 8-byte version text; false when it did not all come.
  bool ReadVersion(wxString& version);
  // 0xB3: once the chip has echoed it, the port follows to kFastBaud. False (and the port
  // left as it was) without the echo.
  bool SetFastBitRate();
  // 0xF5: the address, the code's length and the ID code; the status read after it says
  // whether the code matched (IdVerified).
  Status CheckId(const uint8_t* code, size_t length);
  // 0xFA: the program's length, its 8-bit sum and the program, which the chip runs from
  // its RAM once all of it came. The chip answers nothing: what the program does next is
  // the answer. length must fit in 16 bits.
  void Download(const uint8_t* program, size_t length);

 private:
  CComPort& m_port;
};
