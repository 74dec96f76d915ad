// The main microcontroller's Renesas serial boot loader as the simulated unit shows it
// when its main firmware is missing. At 9600 baud sixteen 0x00 bytes synchronise it;
// then it takes the commands one byte each, checking every byte and length:
//   0xB0 set 9600 baud (echoed)      0xB3 set 57600 baud (echoed at the old rate)
//   0x70 status read: SRD, SRD1      0xFB version: 8 bytes of text
//   0xF5 ID check: address 0xDF 0xFF 0x0F, length 7, the 7-byte ID code
//   0xFA download: length low byte first, 8-bit sum, then the program, which it runs
// Bytes at another rate than it listens at are garbage to it. The RAM program it runs
// listens at 115200 for the 2815-byte main-firmware loader and answers its ready line;
// the unit's main-firmware piece then takes over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sim/SimPiece.h"

class CSimModuleLoader;

// Faults of the boot loader, one at a time, settable from any thread.
enum class CSimBootFault {
  kNone,
  kNoVersion,      // 0xFB gets no answer
  kNoBaudEcho,     // 0xB3 is neither echoed nor obeyed
  kBadStatus,      // status reads at 57600 answer SRD without the ready bit
  kIdNotVerified,  // every ID check fails
  kRejectSum,      // the download's sum is refused and the program not run
  kNoReadyLine,    // the RAM program takes the loader but answers no ready line
};

class CSimBootLoader : public CSimPiece {
 public:
  static constexpr const char* kPieceName = "boot loader";
  // Listens at this rate after a reset.
  static constexpr int kBaud = 9600;
  static constexpr int kFastBaud = 57600;
  // Consecutive 0x00 bytes that complete the automatic bit-rate adjustment.
  static constexpr int kSyncZeroBytes = 16;
  static constexpr uint8_t kSyncByte = 0x00;
  static constexpr uint8_t kSet9600 = 0xB0;
  static constexpr uint8_t kSet57600 = 0xB3;
  static constexpr uint8_t kReadStatus = 0x70;
  static constexpr uint8_t kVersionOutput = 0xFB;
  static constexpr uint8_t kIdCheck = 0xF5;
  static constexpr uint8_t kDownload = 0xFA;
  // SRD bit 7: ready for the next command.
  static constexpr uint8_t kSrdReady = 0x80;
  // SRD1 bits 3 and 2: the ID check's outcome.
  static constexpr uint8_t kSrd1IdVerified = 0x0C;
  static constexpr uint8_t kSrd1IdMismatch = 0x04;
  // The ID code's place in the flash, low byte first, and its length.
  static constexpr uint8_t kIdAddress[3] = {0xDF, 0xFF, 0x0F};
  static constexpr size_t kIdBytes = 7;
  static constexpr size_t kRamProgramBytes = 168;
  static constexpr const char* kVersionText = "VER.2.01";

  // modules takes the main-firmware loader once the RAM program runs; without it the
  // program runs but hears nothing.
  explicit CSimBootLoader(CSimModuleLoader* modules) : m_modules(modules) {}

  // Settable from any thread.
  // Replaces the answer to every status read, byte for byte, any length; nullopt
  // answers SRD and SRD1 as the chip's state says (the start).
  void SetStatusBytes(std::optional<std::string> bytes);
  // Answers nothing at all, as a chip that never synchronises.
  void SetSilent(bool on);
  void SetFault(CSimBootFault fault);
  // The ID code the chip holds (7 bytes; all 0xFF at the start).
  void SetIdCode(const std::string& code);
  // When set, the downloaded program must be exactly these bytes (168 of them).
  void SetRamProgram(const std::string& program);

  bool IsSynchronised() const;
  bool IsIdVerified() const;
  // The RAM program was downloaded and started.
  bool IsProgramRunning() const;
  int StatusReads() const;
  // Bytes that came at another rate than the chip listened at.
  size_t GarbageBytes() const;

  int ExpectedBaud() const override;
  // Service thread: entering the boot loader is a reset.
  void OnEnter(CSimLink& link) override;
  size_t OnReceive(CSimLink& link, const uint8_t* data, size_t size, bool wrongBaud) override;

 private:
  // Service thread, m_mutex held, below.
  void Take(CSimLink& link, uint8_t byte);
  void Command(CSimLink& link, uint8_t byte);
  void EndIdCheck(CSimLink& link);
  // True when the program was run: the line then goes to the module loader.
  bool EndDownload(CSimLink& link);
  std::string Status() const;
  void Note(CSimLink& link, const std::string& text) const;
  void Error(CSimLink& link, const std::string& text) const;

  CSimModuleLoader* const m_modules;  // the unit's; receives the main-firmware loader

  mutable std::mutex m_mutex;  // guards everything below
  std::optional<std::string> m_statusOverride;
  bool m_silent = false;
  CSimBootFault m_fault = CSimBootFault::kNone;
  std::string m_idCode = std::string(kIdBytes, '\xFF');
  std::optional<std::string> m_ramProgram;
  int m_rate = kBaud;
  int m_zeroRun = 0;
  bool m_synchronised = false;
  uint8_t m_srd1 = 0;
  bool m_programRunning = false;
  uint8_t m_command = 0;  // a command whose bytes are still coming; 0 = none
  std::string m_args;
  size_t m_argsWanted = 0;
  int m_statusReads = 0;
  size_t m_garbage = 0;
};
