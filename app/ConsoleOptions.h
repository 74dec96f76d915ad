// The options only the console loader has: a plan without loading, the modules to load, and
// the answers to give when nobody is at a terminal to ask. They are taken out of the
// arguments, with a request for the help, before the rest goes to the command line the
// wizard shares.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "catalogue/BuildInfo.h"
#include "planning/CommandLineHelp.h"

// What to answer when a module fails and nobody can be asked.
struct ErrorPolicy {
  enum Kind { kCancel, kSkip, kRetry };
  Kind kind = kCancel;
  int retries = 0;  // kRetry: attempts after the first; then the run stops as with kCancel
};

struct ConsoleOptions {
  bool help = false;
  bool version = false;
  bool listPorts = false;  // "-list-ports": print the serial ports and end
  bool quiet = false;      // "-quiet": only errors and the summary
  bool dryRun = false;
  bool loadGiven = false;
  bool load[COMPONENT_COUNT] = {};  // "-load": the components named, by ComponentKind
  wxString loadText;                // "-load" as written, for messages
  ErrorPolicy onError;
  bool lumoraStart = true;     // start the Lumora card's upgrade without a terminal to ask
  bool restoreBackup = false;  // restore settings an earlier run left on disk, likewise
  // A unit without working main firmware cannot report its hardware: the configuration word
  // to write into its main firmware ("-config"), or the hardware page's choices
  // ("-hardware": CHOICE_VIDEO, CHOICE_DSP, CHOICE_STEREO_AUDIO; -1 where not named).
  bool configGiven = false;
  uint32_t config = 0;
  bool hardwareGiven = false;
  int hardware[CHOICE_LIST_COUNT] = {-1, -1, -1, -1, -1};
  wxString written;  // the options taken out, as written, for the log
};

// Takes the console's own options out of args (the program name not included). False with
// problem set when one of them is wrong; args then keeps whatever is left.
bool ExtractConsoleOptions(std::vector<wxString>& args, ConsoleOptions& options, wxString& problem);

// The help of the console loader, named program: usage, the wizard's options and its own,
// examples, files and exit statuses.
wxString ConsoleHelpText(const wxString& program, HelpFor reader = HelpFor::kTerminal);
