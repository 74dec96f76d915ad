// Build-time stand-in for the loader at a terminal: prints the command line's help text
// (--help) or the program's name and version (--version), which the manual page is made of.
#include <cstdio>
#include <cstring>

#include "planning/CommandLineHelp.h"
#include "wizard/LoaderVersion.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("loader %s\n", static_cast<const char*>(LoaderVersion().utf8_str()));
    return 0;
  }
  std::fputs(CommandLineHelpText().utf8_str(), stdout);
  return 0;
}
