// Faults put at a point of a whole run: the adapter pulled, the unit hanging, the power cut,
// noise lines or a garbage answer, at a line of detection, of the settings read-out or of the
// restore, at a module loader's ready line, a block, a checksum, the reboot after a load, or
// a byte of the unit's output. The plan follows the unit's transcript (install OnEvent as its
// listener) and does its fault at the exact byte of the output where the point is reached.
//
// Written as "KIND@POINT":
//   KIND   unplug | hang | power-cut | noise | garbage | long-line | refuse-writes
//   POINT  detect:N          the N-th line the unit receives (counted from 1)
//          settings:N        just before the N-th line of the settings read-out leaves
//          restore:N         the N-th setting written to the unit, before its confirmation
//          loader:MODULE     the module loader is in, before its ready line leaves
//          block:MODULE:N    block N of the module's image (from 0), before its "OK"
//          checksum:MODULE   before the module's (first) checksum leaves
//          reboot:MODULE     the module's load is done, while the unit restarts
//          byte:N            before the N-th byte of the unit's output (from 0) leaves
//   MODULE main | lcd | dsp | dq34 | lw82 | lw82r | zp61 | video-mcu | vxp | lumora
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimTranscript.h"

class CSimUnit;

enum class CSimFaultKind {
  kUnplug,        // the loader's adapter is pulled; plugging it in again is up to the caller
  kHang,          // the unit answers nothing until it is switched off and on
  kPowerCut,      // the unit is switched off and on
  kNoise,         // a noise line every kNoiseInterval from then on, until switched off and on
  kGarbage,       // a garbage line goes out in place
  kLongLine,      // a line of kLongLineBytes goes out in place
  kRefuseWrites,  // from then on set commands are echoed but not stored
};

enum class CSimFaultPoint {
  kDetect,
  kSettings,
  kRestore,
  kLoader,
  kBlock,
  kChecksum,
  kReboot,
  kByte
};

struct CSimFault {
  CSimFaultKind kind = CSimFaultKind::kHang;
  CSimFaultPoint point = CSimFaultPoint::kDetect;
  std::string module;  // as written: "lcd"
  size_t count = 0;    // the line, block or byte
};

// "unplug@block:lcd:5" into fault; false with error otherwise.
bool ParseSimFault(const std::string& text, CSimFault& fault, std::string& error);
// The text form ParseSimFault reads.
std::string SimFaultText(const CSimFault& fault);

class CSimFaultPlan {
 public:
  static constexpr std::chrono::milliseconds kNoiseInterval{50};
  static constexpr const char* kNoiseLine = "Main.Status=Idle";
  static constexpr const char* kGarbageLine = "\x01#~\xA5\xFE%garbage";
  static constexpr size_t kLongLineBytes = 4096;

  // Before the unit starts serving; the plan outlives the unit (its thread calls the plan).
  void Attach(CSimUnit& unit) { m_unit = &unit; }

  // Any thread: the faults of the next run, each done once; Clear forgets them and their counts.
  void Add(const CSimFault& fault);
  void Clear();
  // The faults that took effect so far, as text.
  std::vector<std::string> Done() const;

  // The unit's transcript listener (service thread; it may run under a piece's lock, so it
  // only places actions on the unit's output).
  void OnEvent(const CSimEvent& event);

 private:
  struct Armed {
    CSimFault fault;
    size_t seen = 0;  // lines of its point so far
    bool done = false;
  };

  // m_mutex held: whether event reaches the point of armed, and where in the output.
  bool Reached(Armed& armed, const CSimEvent& event, uint64_t& atByte);
  void Place(const CSimFault& fault, uint64_t atByte, std::chrono::steady_clock::time_point when);
  // Service thread, no lock held: the fault itself.
  std::string Act(const CSimFault& fault);
  std::string Noise();

  CSimUnit* m_unit = nullptr;
  mutable std::mutex m_mutex;  // guards everything below
  std::vector<Armed> m_faults;
  bool m_settingsRead = false;  // the group queries of a settings read-out came
  std::vector<std::string> m_done;
};
