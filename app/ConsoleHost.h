// The console loader's run host: progress on the terminal (one line per module updated in
// place when standard output is a terminal, plain lines otherwise), questions asked on the
// terminal when standard input is one and otherwise answered by the options, and Ctrl-C,
// which ends every wait and makes the routines stop between their blocks.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>

#include "app/ConsoleOptions.h"
#include "app/ConsoleWording.h"
#include "programmers/LumoraView.h"
#include "programmers/TransferRate.h"
#include "run/RunHost.h"

class CConsoleHost : public CRunHost, public CLumoraView {
 public:
  // out: where progress, questions and the summary go; err: where errors go;
  // interactive: questions are read from standard input; liveProgress: out is a terminal,
  // so the progress line is redrawn in place. With "-quiet" only the summary, errors and
  // the questions asked at a terminal are printed.
  CConsoleHost(const ConsoleOptions& options, FILE* out, FILE* err, bool interactive,
               bool liveProgress);

  // Makes the first SIGINT, SIGTERM or SIGHUP (the terminal closed, a dropped remote
  // session) stop the run between blocks; a second one ends the process at once. A SIGHUP
  // the loader was started to ignore (nohup) stays ignored, so such a run goes on to its end.
  // A closed standard output or error no longer ends it (SIGPIPE).
  static void CatchInterrupt();
  static bool Interrupted();
  // True when the run was stopped because its terminal went away, not by a person.
  static bool HungUp();

  // What the progress line names: "Main", "Detecting" ...; a new module starts a new line.
  void BeginTask(const wxString& name);
  // True once the current task has begun sending blocks.
  bool TransferStarted() const { return m_transferStarted; }
  // A line of text on its own; an open progress line is ended first. Not with "-quiet".
  void Print(const wxString& text);
  // A line of the run's outcome, printed also with "-quiet".
  void Summary(const wxString& text);
  // What stops the run or keeps its record from being written, on the error output.
  void Error(const wxString& text);

  bool Pause(int milliseconds) override;
  bool IsClosing() override;
  void SetLabel(const wxString& text) override;
  void SetGauge(int percent) override;
  void AnimateGauge(int percent, int milliseconds) override;
  void SetPhases(const std::vector<double>& weights) override;
  void SetPhase(int index) override;
  void ShowTimeLeft(int seconds) override;
  void ShowBytes(uint64_t sent, uint64_t total) override;
  // Asked at the terminal in the console's words (app/ConsoleWording.h), or printed whole and
  // answered by the option that answers the question (-on-error, -restore-backup,
  // -lumora-start).
  Answer Ask(Question question, const QuestionFacts& facts) override;
  // After -on-error answered a retry, waits up to kAdapterWaitMs for the adapter, saying so.
  bool AwaitAdapter(const wxString& portName, const std::function<bool()>& reopen) override;

  // How long a retry answered by -on-error waits for a pulled adapter to come back, and how
  // often it looks.
  static constexpr int kAdapterWaitMs = 30000;
  static constexpr int kAdapterLookMs = 500;

  // The Lumora card's texts are printed; its Start button is pressed at once (the run asked
  // before it started the card); Ctrl-C is its Cancel.
  void ShowText(const wxString& text) override;
  void ArmButton(CardButton button) override;
  bool IsButtonPressed() override;

 private:
  using Clock = std::chrono::steady_clock;

  // The answer the options give to a question nobody can answer at the terminal, said
  // under the question.
  Answer AnswerByPolicy(const ConsoleQuestion& entry);
  // Writes prompt and reads one line from standard input, lower case; false at its end
  // (asking stops for the rest of the run) or on Ctrl-C.
  bool Prompt(const wxString& prompt, wxString& answer);
  void DrawProgress(bool force);
  void ResetProgress();
  void EndProgressLine();
  void Write(const wxString& text, FILE* stream = nullptr);

  // A line on stream, whatever "-quiet" says.
  void PrintTo(FILE* stream, const wxString& text);

  const ConsoleOptions& m_options;
  FILE* m_out;
  FILE* m_err;
  bool m_interactive;
  bool m_live;
  wxString m_task;
  wxString m_phase;  // the latest status line of the task, when one was set
  int m_percent = -1;
  int m_secondsLeft = -1;
  uint64_t m_sent = 0;
  uint64_t m_total = 0;
  CTransferRate m_rate;
  Clock::time_point m_lastDraw;
  int m_lastDrawnPercent = -1;
  bool m_transferStarted = false;
  bool m_lineOpen = false;  // a live progress line waits for its line end
  wxString m_lastText;      // the Lumora card's last line printed
  bool m_buttonPressed = false;
  std::map<wxString, int> m_retries;  // per module (task): retries answered by the policy
  bool m_answeredByPolicy = false;    // the latest question was answered by an option
};
