// The main microcontroller's side of the boot handshake: after "Main.Upgrade=Boot" the
// unit answers "Main.Upgrade=OK", takes a module loader (its length tells which
// module), answers the module's ready line and hands the line to the module's piece.
//
// The loader writes the module loader in one call and then waits for the ready line,
// so the unit decides once the line has been quiet for kQuietCharacters character
// times at the slave's rate with the count equal to a known length. A count that no
// module has (after kUnknownLengthQuiet), or a module without a registered piece, gets
// no ready line (recorded as an error); the unit goes back to its text protocol after
// the quiet spell.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim/SimLink.h"
#include "sim/SimModulePiece.h"

enum class CSimModule {
  kMcu,  // the main firmware
  kLcd,
  kDsp,
  kDq34,
  kLw82,
  kLw82r,
  kZp61,
  kVideoMcu,  // ZP41 video microcontroller
  kVideoVxp,  // ZP41 VXP
  kLumora,
};

struct CSimModuleInfo {
  CSimModule module;
  size_t loaderBytes;
  const char* readyLine;  // sent framed by CR LF once the loader is in
  const char* pieceName;  // the unit registers the module's piece under it
};

// Faults of the handshake stages, settable from any thread.
enum class CSimLoadFault {
  kNone,
  kSilentAfterBoot,  // neither "Main.Upgrade=OK" nor a ready line; the loader is swallowed
  kNoUpgradeOk,      // no "Main.Upgrade=OK", but a loader that comes anyway is answered
  kNoReadyLine,      // "Main.Upgrade=OK" and the loader taken, but no ready line
};

class CSimModuleLoader : public CSimModulePiece {
 public:
  static constexpr const char* kPieceName = "module loader";
  static constexpr const char* kUpgradeKey = "Main.Upgrade";
  static constexpr const char* kBootValue = "Boot";
  static constexpr const char* kUpgradeOkLine = "Main.Upgrade=OK";
  // Quiet character times after the last loader byte before a known length counts.
  static constexpr int kQuietCharacters = 4;
  // A count that no module has may be a loader written in pieces (the pty carries a
  // write in 2048-byte chunks): it is refused only after this much quiet.
  static constexpr std::chrono::milliseconds kUnknownLengthQuiet{200};

  static const std::array<CSimModuleInfo, 10>& Modules();
  static const CSimModuleInfo& Info(CSimModule module);
  // nullptr when no module loader has that length.
  static const CSimModuleInfo* ByLoaderLength(size_t length);

  CSimModuleLoader();

  // Any thread.
  void Register(CSimModule module);
  void SetFault(CSimLoadFault fault);
  // Byte counts of the loaders taken or refused, in order.
  std::vector<size_t> LoaderLengths() const;

  // Service thread: the text protocol's hook for a "Main.Upgrade" set command; takes
  // "Boot" only.
  bool OnUpgradeCommand(CSimLink& link, const std::string& value);
  // Service thread: the boot loader's RAM program is about to hand the line over; it
  // takes the main-firmware loader only, and without a ready line when withReadyLine is
  // false (its fault).
  void ExpectMainLoader(bool withReadyLine);

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;
  Clock::time_point ModuleTimer() const override;
  void OnModuleTimer(CSimLink& link, Clock::time_point now) override;

 private:
  Clock::duration QuietGap(const CSimLink& link) const;
  void Decide(CSimLink& link);

  mutable std::mutex m_mutex;  // guards everything below
  std::set<CSimModule> m_registered;
  CSimLoadFault m_fault = CSimLoadFault::kNone;
  std::vector<size_t> m_lengths;
  bool m_mainOnly = false;  // the RAM program listens, not the main firmware
  bool m_mainReadyLine = true;
  size_t m_count = 0;
  Clock::time_point m_lastByte{};
  Clock::time_point m_decideAt = Clock::time_point::max();
};
