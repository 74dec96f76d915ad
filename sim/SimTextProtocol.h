// The simulated unit's text protocol: CR- or LF-ended command lines, queries "Key?"
// and group queries "Group?" answered from a key/value store, set commands "Key=Value"
// stored and confirmed, with switchable faults.
//
// Wire form of everything the piece sends: the line, then CR LF.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimIdentity.h"
#include "sim/SimPiece.h"

// How answers to queries go wrong, to test that the loader rejects them.
enum class CSimWrongAnswer {
  kNone,
  kOtherKey,         // the answer for the next key of the store, as to an earlier query
  kDotReplaced,      // the right answer with every "." of its key written "_"
  kLastDotReplaced,  // the same with only the last "." replaced
};

class CSimTextProtocol : public CSimPiece {
 public:
  // The unit's text protocol runs at this rate only.
  static constexpr int kBaud = 115200;
  // A longer line (binary data sent to a unit in text mode) is discarded.
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr const char* kLineEnd = "\r\n";

  // Runs on the service thread for a set command of its key (compared ignoring case)
  // instead of storing and confirming it; returns false to let the command go on as
  // usual. This is how a command such as "Main.Upgrade=Boot" hands the line over.
  using CommandHook = std::function<bool(CSimLink& link, const std::string& value)>;

  explicit CSimTextProtocol(const CSimIdentity& identity = CSimIdentity());

  static std::string Frame(const std::string& line) { return line + kLineEnd; }

  // The store; keys compare ignoring case and keep the spelling they were first given.
  void SetValue(const std::string& key, const std::string& value);
  void RemoveValue(const std::string& key);
  bool HasValue(const std::string& key) const;
  std::string Value(const std::string& key) const;
  // Every stored key (as first given) with its value, in key order ignoring case.
  std::vector<std::pair<std::string, std::string>> Values() const;
  void SetCommandHook(const std::string& key, CommandHook hook);

  // Faults, each independent and settable from any thread.
  // Every received line goes back first, as a unit with local echo would.
  void SetEcho(bool on);
  // Lines sent after every received line, before the answer.
  void SetNoiseLines(int perLine);
  // An unsolicited noise line this often while the piece has the line; 0 = never.
  void SetNoiseInterval(std::chrono::milliseconds interval);
  // The noise lines sent in turn (status lines and garbage by default).
  void SetNoiseTexts(std::vector<std::string> texts);
  // Answers and confirmations leave this long after their command arrived.
  void SetAnswerDelay(std::chrono::milliseconds delay);
  // Lines are recorded but neither acted on nor answered, not even echoed.
  void SetSilent(bool on);
  void SetWrongAnswer(CSimWrongAnswer mode);
  // Answer keys written in upper case.
  void SetUpperCaseKeys(bool on);
  // Set commands are echoed as they came but not stored, as by a unit whose settings
  // memory is locked.
  void SetRefuseWrites(bool on);
  // Hang up on the count-th line from now instead of answering it; 0 = never.
  void SetHangUpAfterLines(int count);

  int ExpectedBaud() const override { return kBaud; }
  // A line begun before a power cycle or a module load is gone.
  void OnEnter(CSimLink& link) override;
  size_t OnReceive(CSimLink& link, const uint8_t* data, size_t size, bool wrongBaud) override;
  Clock::time_point NextTimer() const override;
  void OnTimer(CSimLink& link, Clock::time_point now) override;

 private:
  struct Entry {
    std::string key;  // as first given
    std::string value;
  };
  using Store = std::map<std::string, Entry>;  // by lower-case key

  void HandleLine(CSimLink& link, const std::string& line, bool wrongBaud);
  // The rest run with m_mutex held.
  // Stores or confirms a set command unless its hook takes it; unlocks for the hook.
  void HandleSet(CSimLink& link, std::unique_lock<std::mutex>& lock, const std::string& key,
                 const std::string& value);
  std::vector<std::string> Answers(const std::string& key) const;
  std::string Mangle(const std::string& line) const;
  void SendLine(CSimLink& link, const std::string& line, std::chrono::milliseconds delay);
  void StoreValue(const std::string& key, const std::string& value);

  mutable std::mutex m_mutex;  // guards everything below: settings change on any thread
  Store m_store;
  std::map<std::string, CommandHook> m_hooks;  // by lower-case key
  std::string m_line;
  bool m_lineWrongBaud = false;
  bool m_lineOverlong = false;
  bool m_echo = false;
  int m_noisePerLine = 0;
  std::chrono::milliseconds m_noiseInterval{0};
  Clock::time_point m_nextNoise = Clock::time_point::max();
  std::vector<std::string> m_noiseTexts;
  size_t m_noiseIndex = 0;
  std::chrono::milliseconds m_answerDelay{0};
  bool m_silent = false;
  CSimWrongAnswer m_wrongAnswer = CSimWrongAnswer::kNone;
  bool m_upperCaseKeys = false;
  int m_hangUpCountdown = 0;
  bool m_refuseWrites = false;
};
