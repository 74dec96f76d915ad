// Build-time stand-in for the loader at a terminal: prints the command line's help text
// (--help) in the language of the environment, or the program's name and version
// (--version), which the manual pages are made of.
#include <wx/init.h>

#include <cstdio>
#include <cstring>

#include "planning/CommandLineHelp.h"
#include "run/LoaderVersion.h"
#include "run/Translations.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("loader %s\n", static_cast<const char*>(LoaderVersion().utf8_str()));
    return 0;
  }
  wxInitializer toolkit;
  SetUpTranslations({LOADER_LOCALE_DIR});
  std::fputs(CommandLineHelpText().utf8_str(), stdout);
  return 0;
}
