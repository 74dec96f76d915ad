// The record of a run: a JSON document in the file "-report" names (standard output for
// "-"), and the same record as one line of the run history in the user's data folder, so
// support can see what a unit went through and for how long.
//
// The record's fields:
//   loader_version, loader_build    the loader that ran
//   start, end                      ISO 8601 local time with its offset, to the second
//   port, model, build_key, serial_number
//                                   as the unit was found and reported them ("" if not)
//   config                          the unit's configuration word, eight hex digits
//   detect_mode                     "normal", "boot loader" or "recovery"
//   from_file                       images came from files given on the command line
//   modules                         every component the run selected or programmed, in
//                                   component order: component (its name), version_before
//                                   (the unit's), version_loaded (the catalogue's; null for
//                                   an image from a file; both "" for a component the
//                                   selected hardware lacks), result (as the summary shows it,
//                                   untranslated; "Stopped" for a load the run's stop cut
//                                   short; "" when never attempted) and seconds
//                                   (first start of its programmer to its last result;
//                                   null when it never got one)
//   settings_backup                 the backup file that is kept, or null
//   settings_not_restored           settings the unit did not confirm in its restore
#pragma once

#include <wx/string.h>

class CUpgradeSetup;

// The "-report" path that stands for standard output.
constexpr const char* kReportToStandardOutput = "-";

// The run history: JSON Lines, one run a line, in the settings backup folder.
wxString RunHistoryPath();

// Once at the end of a run (the wizard's summary, a load the wizard's closing stopped, the
// end of a console run): writes the report to setup.m_reportPath when one was given,
// replacing the file whole, and appends the record to the history. The end time is now.
// Each outcome goes to the log; false when either file could not be written, and message
// then says, translated, which file could not be written and why, one line each, for an
// error box or standard error.
bool WriteRunReport(const CUpgradeSetup& setup, wxString& message);
// The same for a run the wizard's closing stopped: nobody is left to read a problem, which
// the log keeps.
void WriteStoppedRunReport(const CUpgradeSetup& setup);
