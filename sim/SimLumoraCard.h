// The Lumora card as the simulated unit runs it (module loader of 2191 bytes, ready line
// "Main.Upgrade=Lumora"). The card fetches its release itself, from a USB stick or the
// Internet, so after the loader's two start bytes 0x00 0x03 it only plays a script: its
// questions to the loader ("Main.Model?" and the tag request "Lumora.Status=S2,-1"), whose
// answers it checks and records, and its status lines, each after its own wait. When the
// script is done the card reboots the unit into its text protocol.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimModulePiece.h"

struct CSimLumoraLine {
  enum class Kind {
    kStatus,    // text goes out as it stands
    kAskModel,  // "Main.Model?"; the answer "Main.Model=<model>" is awaited
    kAskTag,    // "Lumora.Status=S2,-1"; the answer "Tag=<release>" is awaited
  };
  Kind kind;
  std::string text;
  // Before the line goes out, counted from the previous line (or answer, or start bytes).
  std::chrono::milliseconds wait;
};

class CSimLumoraCard : public CSimModulePiece {
 public:
  using Script = std::vector<CSimLumoraLine>;

  static constexpr uint8_t kStartByte1 = 0x00;
  static constexpr uint8_t kStartByte2 = 0x03;
  // The loader waits 5 s after the ready line before its start bytes.
  static constexpr std::chrono::milliseconds kStartWait{10000};
  // For each answer, from the question's leaving the unit.
  static constexpr std::chrono::milliseconds kAnswerWait{1000};
  // From the last scripted line to the text protocol.
  static constexpr std::chrono::milliseconds kReboot{500};
  // The card's pace between lines in the canned scripts.
  static constexpr std::chrono::milliseconds kLineGap{20};
  static constexpr const char* kModelQuestion = "Main.Model?";
  static constexpr const char* kTagQuestion = "Lumora.Status=S2,-1";

  // Canned scripts. Each asks for the model and the tag first.
  // The image is on the USB stick; the install runs steps steps to the end.
  static Script UsbFound(int steps = 3, std::chrono::milliseconds gap = kLineGap);
  // No USB image ("S1,0,0,0,8"); the release comes over the Internet, then installs.
  static Script UsbMissingThenInternet(int steps = 3, std::chrono::milliseconds gap = kLineGap);
  // No USB image, and the upgrade server answers with state 1 code code.
  static Script ServerError(int code);
  // The image is found; the install stops at step 2 of 3 with code code.
  static Script InstallError(int code);
  // "Lumora.Status=" + fields.
  static CSimLumoraLine Status(const std::string& fields,
                               std::chrono::milliseconds wait = kLineGap);

  // model: the answer the card expects to "Main.Model?" (the unit's model name).
  explicit CSimLumoraCard(std::string model = "Q86");

  // Any thread; takes effect at the next load.
  void SetScript(Script script);
  // Every line the card took from the loader after the start bytes, in order.
  std::vector<std::string> LinesFromLoader() const;
  // Scripted lines that have gone out in this load.
  size_t LinesSent() const;
  bool StartBytesSeen() const;

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;
  Clock::time_point ModuleTimer() const override;
  void OnModuleTimer(CSimLink& link, Clock::time_point now) override;

 private:
  // Service thread, m_mutex held: the next scripted line is due wait after now.
  void ScheduleNext(Clock::time_point now);
  // Service thread: one whole line from the loader.
  void OnLine(CSimLink& link, const std::string& line);

  const std::string m_model;
  mutable std::mutex m_mutex;  // guards everything below
  Script m_script;
  size_t m_next = 0;
  size_t m_startSeen = 0;  // start bytes seen so far
  Clock::time_point m_nextAt = Clock::time_point::max();
  CSimLumoraLine::Kind m_awaiting = CSimLumoraLine::Kind::kStatus;  // kStatus: no answer due
  Clock::time_point m_answerBy = Clock::time_point::max();
  std::string m_line;
  std::vector<std::string> m_fromLoader;
};
