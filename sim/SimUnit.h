// A simulated Q82A/Q86 unit on a pseudo-terminal: the loader opens SlavePath() as its
// serial port, and a service thread answers on the master side through the active
// protocol piece (the text protocol at start). Owns the pty, the thread and the
// pieces; the destructor stops the thread and closes the line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimBootLoader.h"
#include "sim/SimIdentity.h"
#include "sim/SimLink.h"
#include "sim/SimMainFirmware.h"
#include "sim/SimModuleLoader.h"
#include "sim/SimPacer.h"
#include "sim/SimPiece.h"
#include "sim/SimPty.h"
#include "sim/SimTextProtocol.h"
#include "sim/SimTranscript.h"

// What the unit runs after a power cycle.
enum class CSimPowerMode {
  kNormal,      // the main firmware: the text protocol with the unit's model
  kRecovery,    // the recovery firmware: the text protocol answering "Main.Model=Recover"
  kBootLoader,  // the main microcontroller's serial boot loader
};

class CSimUnit : public CSimLink {
 public:
  // SetPacingBaud value: pace at whatever rate the loader set on the slave.
  static constexpr int kPaceAtSlaveRate = -1;
  // Received bytes the unit reads ahead of the line rate; the rest waits in the pty
  // (the loader's driver buffer). The bytes of a stream are read as soon as they come,
  // so a late wake-up of the service thread never leaves the paced line without bytes
  // that the loader had long written. No more than a serial driver's transmit buffer
  // (4 KiB, a third of a second at 115200 baud): a loader's write must return about when
  // its bytes are on the wire, not seconds before, or a module's answer to a long stream
  // seems late by the time the stream still needs.
  static constexpr size_t kRxBufferBytes = 4096;
  static constexpr size_t kReadChunkBytes = 4096;

  explicit CSimUnit(const CSimIdentity& identity = CSimIdentity());
  ~CSimUnit() override;
  CSimUnit(const CSimUnit&) = delete;
  CSimUnit& operator=(const CSimUnit&) = delete;

  // True when the pty is open and the service thread runs (until a hang-up).
  bool IsOk() const;
  // Why the unit could not start.
  const std::string& Error() const { return m_pty.Error(); }
  const std::string& SlavePath() const { return m_pty.SlavePath(); }

  CSimTextProtocol& Text() { return *m_text; }
  // The main microcontroller's side of "Main.Upgrade=Boot": takes a module loader and
  // hands the line to the module's piece (see sim/SimModuleLoader.h).
  CSimModuleLoader& Modules() { return *m_modules; }
  // Registers the piece that answers once the loader of module has been taken; a
  // module without a piece gets no ready line.
  void AddModule(CSimModule module, std::shared_ptr<CSimModulePiece> piece);
  // The main-firmware loader, registered from the start as every unit has one.
  CSimMainFirmware& MainFirmware() { return *m_mainFirmware; }
  // The main microcontroller's boot loader, registered from the start.
  std::shared_ptr<CSimBootLoader> BootLoader() const;
  // Puts a fresh boot loader chip in (not while the boot loader has the line) and
  // returns it; faults and counts of the old one are gone.
  std::shared_ptr<CSimBootLoader> NewBootLoader();
  // A fresh boot loader that is handed the line. The switch takes effect on the service
  // thread; a test waits for ActivePiece() == CSimBootLoader::kPieceName.
  std::shared_ptr<CSimBootLoader> StartBootLoader();

  // Any thread: switches the unit off and on; it comes up in mode. Whatever was on the
  // line, either way, is lost. Takes effect on the service thread; the transcript
  // records it as kPowerCycle with the mode's name.
  void PowerCycle(CSimPowerMode mode);
  // With this on, a unit whose main-firmware load was cut short (or that was last
  // powered up in its boot loader) comes up in its boot loader whatever mode a power
  // cycle asks for, until a main-firmware load completes, as a unit without firmware does.
  void SetBootLoaderWhenFirmwareMissing(bool on);
  // Registers a piece under name for SwitchTo; a piece with that name is replaced
  // (not while it is active).
  void AddPiece(const std::string& name, std::shared_ptr<CSimPiece> piece);
  // The name of the piece that has the line now.
  std::string ActivePiece() const;

  // Emulates an 8N1 line at baud in both directions: the unit writes no faster and
  // takes in received bytes no faster. 0 = as fast as the pty goes (the start).
  void SetPacingBaud(int baud);
  // With the check on (the start), bytes that arrive while the slave is set to another
  // rate than the active piece listens at count as garbage to that piece.
  void SetBaudCheck(bool on);
  bool IsHungUp() const;
  // True once the master side is closed: the transcript says a hang-up just before it.
  bool IsLineClosed() const;
  // Not the service thread: plugs the pulled adapter in again, under a new slave path,
  // and returns that path once the unit serves on it; empty when the unit was not
  // unplugged or no new line could be opened. Everything else of the unit is as it was.
  std::string Replug();
  bool IsUnplugged() const { return m_unplugged; }

  // What the unit does at a point of its output (a fault put there): runs on the service
  // thread, with no lock held, once atOutputByte bytes of all the unit queued have left it
  // (carried or dropped) and not before notBefore; output past that point waits for it. The
  // bytes it returns go on the line right there, ahead of anything queued. A power cycle
  // drops the actions not yet run. Any thread, the service thread (an action) included.
  using OutputAction = std::function<std::string()>;
  void AtOutput(uint64_t atOutputByte, Clock::time_point notBefore, OutputAction action);
  // The unit hangs: nothing it says leaves and nothing sent to it is taken until the next
  // power cycle. Any thread.
  void Freeze();
  bool IsFrozen() const { return m_frozen; }

  // Link operations, callable from any thread as well (a test may hand the line to a
  // piece, send unsolicited bytes or hang up).
  void Send(const std::string& bytes, Clock::duration delay = Clock::duration::zero()) override;
  void SendAt(const std::string& bytes, Clock::time_point when) override;
  bool SwitchTo(const std::string& name) override;
  bool SwitchPending() const override;
  void HangUp() override;
  void Unplug() override;
  int SlaveBaud() const override;
  bool ReceivePending() const override;
  uint64_t QueuedByteCount() const override { return m_queuedBytes; }
  uint64_t LeftByteCount() const override { return m_leftBytes; }
  CSimTranscript& Transcript() override { return m_transcript; }
  const CSimTranscript& Transcript() const { return m_transcript; }

 private:
  struct RxByte {
    uint8_t byte;
    int baud;                 // the slave's rate when the byte was read
    Clock::time_point ready;  // since when it waited to be carried
  };
  struct PendingAction {
    uint64_t atOutputByte;
    Clock::time_point notBefore;
    OutputAction action;
  };
  struct TxSegment {
    std::string bytes;
    size_t offset;            // bytes already written
    Clock::time_point ready;  // since when they waited to be carried
  };

  // Service thread only, below.
  void Serve();
  // Applies a stop, hang-up or switch request; false when the thread is to end.
  bool ApplyRequests(std::shared_ptr<CSimPiece>& active);
  void SwitchPiece(std::shared_ptr<CSimPiece>& active);
  void ApplyPowerCycle(std::shared_ptr<CSimPiece>& active, CSimPowerMode mode);
  // The line is gone while the unit runs on: nothing in flight survives, nothing is read
  // or written until the replug.
  void ApplyUnplug();
  void ApplyReplug();
  void DeliverReceived(std::shared_ptr<CSimPiece>& active, Clock::time_point now);
  void Feed(std::shared_ptr<CSimPiece>& active, const uint8_t* data, size_t size, int baud);
  void ReadMaster(size_t room);
  void TakeDueOutput(Clock::time_point now);
  // Runs the actions due at the output's present point.
  void RunDueActions(Clock::time_point now);
  // Where the next action waits in the output; UINT64_MAX when none does.
  uint64_t NextActionByte() const;
  // Forgets all output not yet carried, counting it as gone.
  void DropOutput();
  // False when the line failed.
  bool WriteOutput(Clock::time_point now);
  Clock::time_point NextWake(const CSimPiece& active, Clock::time_point now) const;
  void WaitForWork(Clock::time_point until, bool wantRead);
  void WakeThread() const;
  bool HangUpRequested() const;

  CSimPty m_pty;
  int m_wakeRead = -1;  // self-pipe: settings, output and requests from other threads
  int m_wakeWrite = -1;
  CSimTranscript m_transcript;
  std::shared_ptr<CSimTextProtocol> m_text;
  std::shared_ptr<CSimModuleLoader> m_modules;
  std::shared_ptr<CSimMainFirmware> m_mainFirmware;
  std::atomic<bool> m_bootLoaderWhenMissing{false};
  std::atomic<uint64_t> m_queuedBytes{0};
  std::atomic<uint64_t> m_leftBytes{0};
  std::atomic<int> m_pacingBaud{0};
  std::atomic<bool> m_baudCheck{true};
  std::atomic<bool> m_hungUp{false};
  std::atomic<bool> m_unplugged{false};  // written by the service thread only
  std::atomic<bool> m_frozen{false};

  mutable std::mutex m_mutex;  // guards the members up to the thread, and m_pty's close
  std::map<std::string, std::shared_ptr<CSimPiece>> m_pieces;
  std::string m_active;
  std::string m_pendingSwitch;
  bool m_hangUpRequested = false;
  bool m_unplugRequested = false;
  bool m_replugRequested = false;  // cleared by the service thread once it is done
  std::condition_variable m_replugDone;
  std::deque<CSimPowerMode> m_powerRequests;  // in the order asked for
  std::shared_ptr<CSimBootLoader> m_bootLoader;
  bool m_stop = false;
  std::multimap<Clock::time_point, std::string> m_txQueue;
  std::vector<PendingAction> m_actions;

  // Service thread only.
  std::string m_model;  // the model answer kept while the recovery firmware runs
  std::deque<RxByte> m_rx;
  // Bytes were still waiting in the line's buffer at the last read, since then.
  bool m_rxBacklog = false;
  Clock::time_point m_rxBacklogSince{};
  std::deque<TxSegment> m_tx;
  bool m_txBlocked = false;  // the pty took no more; wait until it is writable
  CSimPacer m_rxPacer;
  CSimPacer m_txPacer;

  std::thread m_thread;
};
