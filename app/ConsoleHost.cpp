// Progress, questions and Ctrl-C for the console loader.
#include "app/ConsoleHost.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <wx/defs.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

namespace {

// The signal that stopped the run, 0 while none has.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int signal) { g_interrupted = signal; }

// Waits are cut into slices this long, so Ctrl-C ends them soon.
constexpr int kPauseSliceMs = 50;
// The live progress line is redrawn at most this often, unless its percent changes.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// Without a terminal a transfer prints a line every this many percent.
constexpr int kPlainStepPercent = 10;

// What the unit reports (its serial number, versions, build) and names of files reach the
// terminal: a control character among them, an escape sequence above all, is shown as "?"
// instead of acting on the terminal. Line ends and tabs stay.
wxString Printable(const wxString& text) {
  wxString shown;
  shown.reserve(text.length());
  for (const wxUniChar c : text) {
    const wxUniChar::value_type code = c.GetValue();
    const bool control =
        (code < 0x20 && code != '\n' && code != '\t') || (code >= 0x7F && code < 0xA0);
    shown += control ? wxUniChar('?') : c;
  }
  return shown;
}

// An answer as the terminal takes it: the word, whose first letter is typed.
struct Choice {
  const char* word;
  Answer answer;
};

std::vector<Choice> ChoicesOf(ConsoleChoices choices) {
  switch (choices) {
    case ConsoleChoices::kRetrySkipCancel:
      return {{"retry", Answer::Yes}, {"skip", Answer::No}, {"cancel", Answer::Cancel}};
    case ConsoleChoices::kRetryCancel:
      return {{"retry", Answer::Yes}, {"cancel", Answer::Cancel}};
    case ConsoleChoices::kYesNo:
      return {{"yes", Answer::Yes}, {"no", Answer::No}};
    case ConsoleChoices::kNotice:
      break;
  }
  return {};
}

// The answer in the words of the prompt that would have asked for it.
wxString AnswerWord(Answer answer, ConsoleChoices choices) {
  for (const Choice& choice : ChoicesOf(choices)) {
    if (choice.answer == answer) return choice.word;
  }
  return "cancel";
}

wxString Rate(double bytesPerSecond) {
  if (bytesPerSecond >= 1000.0) return wxString::Format("%.1f kB/s", bytesPerSecond / 1000.0);
  return wxString::Format("%.0f B/s", bytesPerSecond);
}

}  // namespace

CConsoleHost::CConsoleHost(const ConsoleOptions& options, FILE* out, FILE* err, bool interactive,
                           bool liveProgress)
    : m_options(options),
      m_out(out),
      m_err(err),
      m_interactive(interactive),
      m_live(liveProgress && !options.quiet) {}

void CConsoleHost::CatchInterrupt() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The handler is reset after the first signal, so a second Ctrl-C ends a run that does not
  // stop. Waits on the serial port go on through the signal; the run stops after them.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction hangUp = {};
  sigaction(SIGHUP, nullptr, &hangUp);
  if (hangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
  // Output whose reader has gone (a pager quit, a pipe closed) fails quietly; the signal
  // would end the process in the middle of a load.
  signal(SIGPIPE, SIG_IGN);
}

bool CConsoleHost::Interrupted() { return g_interrupted != 0; }

bool CConsoleHost::HungUp() { return g_interrupted == SIGHUP; }

void CConsoleHost::Write(const wxString& text, FILE* stream) {
  FILE* const to = stream != nullptr ? stream : m_out;
  std::fputs(text.utf8_str(), to);
  std::fflush(to);
}

void CConsoleHost::EndProgressLine() {
  if (m_lineOpen) Write("\n");
  m_lineOpen = false;
}

void CConsoleHost::PrintTo(FILE* stream, const wxString& text) {
  EndProgressLine();
  Write(Printable(text) + "\n", stream);
}

void CConsoleHost::Print(const wxString& text) {
  if (!m_options.quiet) PrintTo(m_out, text);
}

void CConsoleHost::Summary(const wxString& text) { PrintTo(m_out, text); }

void CConsoleHost::Error(const wxString& text) { PrintTo(m_err, text); }

void CConsoleHost::BeginTask(const wxString& name) {
  m_task = name;
  m_phase.clear();
  m_transferStarted = false;
  ResetProgress();
}

bool CConsoleHost::Pause(int milliseconds) {
  for (int left = milliseconds; left > 0; left -= kPauseSliceMs) {
    if (Interrupted()) return false;
    wxMilliSleep(static_cast<unsigned long>(std::min(left, kPauseSliceMs)));
  }
  return !Interrupted();
}

bool CConsoleHost::IsClosing() { return Interrupted(); }

void CConsoleHost::SetLabel(const wxString& text) {
  Print(text);
  ResetProgress();
  // A status line names the work whose progress follows ("Restoring user settings..."),
  // which may not be what the task began as.
  m_phase = text.Strip(wxString::both).AfterLast('\n');
  while (m_phase.EndsWith(".")) m_phase.RemoveLast();
}

void CConsoleHost::SetGauge(int percent) {
  // A full bar after a finished status line: the line has said it, and the transfer's last
  // block has already drawn its 100 %.
  if (percent < 0) return;
  m_percent = std::min(percent, 100);
  DrawProgress(false);
}

void CConsoleHost::AnimateGauge(int, int) {}

// A new phase is new work: the gauge and the counts of the last transfer no longer apply.
void CConsoleHost::SetPhases(const std::vector<double>&) { ResetProgress(); }

void CConsoleHost::SetPhase(int) { ResetProgress(); }

void CConsoleHost::ResetProgress() {
  EndProgressLine();
  m_percent = -1;
  m_secondsLeft = -1;
  m_sent = 0;
  m_total = 0;
  m_lastDrawnPercent = -1;
}

void CConsoleHost::ShowTimeLeft(int seconds) { m_secondsLeft = seconds; }

void CConsoleHost::ShowBytes(uint64_t sent, uint64_t total) {
  if (sent == 0 || total != m_total) m_rate.Start();
  m_rate.Add(sent);
  m_transferStarted = true;
  m_sent = sent;
  m_total = total;
  // The last block's acknowledgement completes the transfer: its line is drawn full.
  if (sent == total) {
    m_percent = 100;
    DrawProgress(true);
  }
}

void CConsoleHost::DrawProgress(bool force) {
  if (m_percent < 0 || m_options.quiet) return;
  const Clock::time_point now = Clock::now();
  if (m_live) {
    if (!force && m_percent == m_lastDrawnPercent && now - m_lastDraw < kRedrawInterval) return;
  } else {
    // One plain line per step, and the last one at 100 %.
    const int step = m_percent / kPlainStepPercent;
    if (m_lastDrawnPercent >= 0 && step == m_lastDrawnPercent / kPlainStepPercent) return;
  }
  m_lastDraw = now;
  m_lastDrawnPercent = m_percent;
  wxString line = wxString::Format("  %-10s %3d%%", m_phase.empty() ? m_task : m_phase, m_percent);
  if (m_total > 0) {
    line << wxString::Format("  %llu/%llu bytes", static_cast<unsigned long long>(m_sent),
                             static_cast<unsigned long long>(m_total));
    const double rate = m_rate.BytesPerSecond();
    // The last window drains without new bytes: a rate there would read low.
    if (rate >= 0.0 && m_sent < m_total) line << "  " << Rate(rate);
    if (m_secondsLeft >= 0 && m_sent < m_total) {
      line << wxString::Format("  %d:%02d left", m_secondsLeft / 60, m_secondsLeft % 60);
    }
  }
  if (m_live) {
    // Carriage return and erase to the end of the line: the line is redrawn in place.
    Write("\r" + line + "\x1b[K");
    m_lineOpen = true;
  } else {
    Write(line + "\n");
  }
}

bool CConsoleHost::Prompt(const wxString& prompt, wxString& answer) {
  Write(prompt);
  std::string bytes;
  for (;;) {
    if (Interrupted()) break;
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, kPauseSliceMs);
    if (ready <= 0) continue;  // time-out, or a signal: the loop looks at the flag
    char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) break;
    if (c == '\n') {
      answer = wxString::FromUTF8(bytes.c_str()).Strip(wxString::both).Lower();
      return true;
    }
    bytes += c;
  }
  Write("\n");
  // Standard input ended: nobody is there to answer this question or the next.
  if (!Interrupted()) m_interactive = false;
  return false;
}

Answer CConsoleHost::Ask(Question question, const QuestionFacts& facts) {
  const ConsoleQuestion& entry = ConsoleQuestionFor(question);
  EndProgressLine();
  m_answeredByPolicy = false;
  if (Interrupted()) return Answer::Cancel;
  // The whole question, whoever answers it: without a terminal it is read in the output
  // afterwards, above the answer an option gave.
  const wxString text = ConsoleQuestionText(question, facts);
  const bool asking = m_interactive;
  if (asking) {
    const std::vector<Choice> choices = ChoicesOf(entry.choices);
    wxString prompt;
    for (size_t i = 0; i < choices.size(); ++i) {
      prompt << (i == 0                    ? ""
                 : i + 1 == choices.size() ? " or "
                                           : ", ")
             << "[" << choices[i].word[0] << "]" << (choices[i].word + 1);
    }
    prompt = choices.empty() ? wxString("Press Enter. ") : prompt + "? ";
    Write("\n" + Printable(text) + "\n");
    wxString answer;
    while (Prompt(prompt, answer)) {
      if (choices.empty()) return Answer::Yes;
      for (const Choice& choice : choices) {
        if (!answer.empty() && answer[0] == choice.word[0]) return choice.answer;
      }
    }
    if (Interrupted()) return Answer::Cancel;
  }
  // Standard input that ended before the answer has had the question already.
  if (!asking) Print(text);
  return AnswerByPolicy(entry);
}

Answer CConsoleHost::AnswerByPolicy(const ConsoleQuestion& entry) {
  m_answeredByPolicy = true;
  const bool canSkip = entry.choices == ConsoleChoices::kRetrySkipCancel;
  Answer answer = entry.choices == ConsoleChoices::kYesNo    ? Answer::No
                  : entry.choices == ConsoleChoices::kNotice ? Answer::Yes
                                                             : Answer::Cancel;
  wxString why;
  if (entry.policy == ConsolePolicy::kOnError) {
    why = "-on-error";
    const ErrorPolicy& onError = m_options.onError;
    // Rounds of one module, whichever question a round asks (the failure, or the adapter
    // that is still not back).
    int& retries = m_retries[m_task];
    if (onError.kind == ErrorPolicy::kRetry && !canSkip) {
      // The main firmware's retry starts with switching the unit off and on, which no option
      // can do; a retry without it would talk to a unit still in the middle of the failed
      // load.
      answer = Answer::Cancel;
      why = "-on-error retry cannot switch the unit off and on";
    } else if (onError.kind == ErrorPolicy::kRetry && retries < onError.retries) {
      ++retries;
      answer = Answer::Yes;
    } else if (onError.kind == ErrorPolicy::kSkip && canSkip) {
      answer = Answer::No;
    } else {
      // The main firmware cannot be skipped: without it the unit does not start.
      answer = Answer::Cancel;
    }
  } else if (entry.policy == ConsolePolicy::kRestoreBackup) {
    why = "-restore-backup";
    answer = m_options.restoreBackup ? Answer::Yes : Answer::No;
  } else if (entry.policy == ConsolePolicy::kLumoraStart) {
    why = "-lumora-start";
    answer = m_options.lumoraStart ? Answer::Yes : Answer::No;
  }
  // A notice asks nothing: there is no answer to say.
  if (entry.choices == ConsoleChoices::kNotice) return answer;
  Print(why.empty() ? wxString::Format("  answered %s: nobody at a terminal to ask",
                                       AnswerWord(answer, entry.choices))
                    : wxString::Format("  answered %s (%s)", AnswerWord(answer, entry.choices),
                                       why));
  return answer;
}

bool CConsoleHost::AwaitAdapter(const wxString& portName, const std::function<bool()>& reopen) {
  // Whoever answered at the terminal plugged the adapter in first.
  if (!m_answeredByPolicy) return reopen();
  wxLogMessage("waiting up to %d s for the adapter on %s", kAdapterWaitMs / 1000, portName);
  Print(wxString::Format("Waiting up to %d s for the adapter of %s to be plugged in again...",
                         kAdapterWaitMs / 1000, portName));
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kAdapterWaitMs);
  for (;;) {
    const bool last = Clock::now() >= deadline;
    bool back;
    if (last) {
      back = reopen();  // its "not back" line ends the wait in the log
    } else {
      // One "not back" line per look would fill the log.
      wxLogNull quiet;
      back = reopen();
    }
    if (back) {
      wxLogMessage("the adapter of %s is back", portName);
      Print("The adapter is back.");
      return true;
    }
    if (last || !Pause(kAdapterLookMs)) break;
  }
  if (!Interrupted()) {
    Print(wxString::Format("The adapter of %s was not plugged in again within %d s.", portName,
                           kAdapterWaitMs / 1000));
  }
  return false;
}

void CConsoleHost::ShowText(const wxString& text) {
  // The card's history grows line by line; its newest line is what changed.
  const wxString last = text.Strip(wxString::both).AfterLast('\n');
  // The card's first status is what the run asked before it started the card, with the
  // wizard's Start button to press: nothing to print here.
  if (last.StartsWith(LumoraNeedsText())) return;
  if (last.empty() || last == m_lastText) return;
  m_lastText = last;
  Print("  " + last);
}

void CConsoleHost::ArmButton(CardButton button) { m_buttonPressed = button == CardButton::Start; }

bool CConsoleHost::IsButtonPressed() { return m_buttonPressed; }
