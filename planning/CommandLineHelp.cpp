// The command line's option table and its plain-text form.
#include "planning/CommandLineHelp.h"

#include <wx/intl.h>

#include <algorithm>

// "-h" is no option of the parser: like any argument it does not know, it opens the help.
const CommandLineOption kCommandLineOptions[] = {
    {wxTRANSLATE("-h"), wxTRANSLATE("Show this help screen.")},
    {wxTRANSLATE("-auto"), wxTRANSLATE("Attempt to perform steps automatically.")},
    {wxTRANSLATE("-model <model>"), wxTRANSLATE("Force specific model bypassing auto detect.")},
    {wxTRANSLATE("-com <port>"), wxTRANSLATE("Specify COM port to use.")},
    {wxTRANSLATE("-mcu <file> [video config]"), wxTRANSLATE("Program MCU from file.")},
    {wxTRANSLATE("-lcd <file>"), wxTRANSLATE("Program LCD from file.")},
    {wxTRANSLATE("-dsp <master file> [slave file]"),
     wxTRANSLATE("Program DSP board from file(s).\n<master file> can be \"NULL\" to only "
                 "program slave DSP.")},
    {wxTRANSLATE("-dq34 <file>"), wxTRANSLATE("Program DQ34 from file.")},
    {wxTRANSLATE("-zp21 <file>"), wxTRANSLATE("Program ZP21 from file.")},
    {wxTRANSLATE("-zp27 <file>"), wxTRANSLATE("Program ZP27 from file.")},
    {wxTRANSLATE("-zp41-mcu <file>"), wxTRANSLATE("Program ZP41 MCU from file.")},
    {wxTRANSLATE("-zp41-vxp <file> <file>"), wxTRANSLATE("Program ZP41 VXP from files.")},
    {wxTRANSLATE("-zp61 [mcu] [flash1] [flash2]"),
     wxTRANSLATE("Program ZP61 from file(s).\nFilename(s) can be \"NULL\" to skip component.")},
    {wxTRANSLATE("-lumora"), wxTRANSLATE("Perform Lumora/OSD upgrade.")},
    {wxTRANSLATE("-log-settings"),
     wxTRANSLATE("Perform additional logging when transfering user settings.")},
    {wxTRANSLATE("-fast"), wxTRANSLATE("Skip save/restore of user settings and automatically "
                                       "exit after program from file.")},
    {wxTRANSLATE("-report <file>"), wxTRANSLATE("Write a report of the run to a file (JSON).")},
};
const int kCommandLineOptionCount =
    int(sizeof(kCommandLineOptions) / sizeof(kCommandLineOptions[0]));

const char* const kCommandLineHelpHeading =
    wxTRANSLATE("The valid command line options are as follows:");

wxString CommandLineHelpText() {
  size_t width = 0;
  for (const CommandLineOption& row : kCommandLineOptions) {
    width = std::max(width, wxGetTranslation(row.option).length());
  }
  const wxString indent(' ', width + 4);  // two before the option, two after it
  wxString text = wxGetTranslation(kCommandLineHelpHeading) + "\n";
  for (const CommandLineOption& row : kCommandLineOptions) {
    wxString description = wxGetTranslation(row.description);
    description.Replace("\n", "\n" + indent);
    wxString option = wxGetTranslation(row.option);
    option.Pad(width + 2 - option.length());
    text << "  " << option << description << "\n";
  }
  return text;
}
