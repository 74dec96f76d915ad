// Build-time stand-in for an installed program at a terminal, which the manual pages are
// made of: prints its help as help2man reads it (--help), in the language of the
// environment, or its name and version (--version). Which program it stands for is its own
// name: one ending in "-cli" is the console loader, any other the wizard.
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>

#include "app/ConsoleOptions.h"
#include "planning/CommandLineHelp.h"
#include "run/LoaderVersion.h"
#include "run/Translations.h"

int main(int argc, char** argv) {
  wxInitializer toolkit;
  const wxString program = wxFileName(wxString(argv[0])).GetFullName();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", static_cast<const char*>(program.utf8_str()),
                static_cast<const char*>(LoaderVersion().utf8_str()));
    return 0;
  }
  const bool console = program.EndsWith("-cli");
  // The console loader speaks English only.
  if (!console) SetUpTranslations({LOADER_LOCALE_DIR});
  const wxString help = console ? ConsoleHelpText(program, HelpFor::kManual)
                                : CommandLineHelpText(program, HelpFor::kManual);
  std::fputs(help.utf8_str(), stdout);
  return 0;
}
