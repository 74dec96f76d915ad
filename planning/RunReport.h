// The record of a run: a JSON document in the file "-report" names (standard output for
// "-"), and the same record as one line of the run history in the user's data folder, so
// support can see what a unit went through and for how long.
//
// The record's fields (a field the run did not learn is null, never a default):
//   loader_version, loader_build    the loader that ran
//   start, end                      ISO 8601 local time with its offset, to the second
//   outcome                         how the run ended: "programmed", "failed", "cancelled",
//                                   "no unit" or "bad input" (RunOutcome)
//   exit_status                     the console loader's exit status; for the wizard, whose
//                                   own process does not end with its run's, 0 for a run
//                                   that programmed what it meant to and 1 for any other
//   port                            the port given or the unit was found on
//   model, build_key, serial_number as the unit reported them; model also as "-model" gave it
//                                   for a unit that cannot tell; build_key null where the
//                                   unit named no build the loader knows
//   config                          the unit's configuration word as it reported it, eight
//                                   hex digits
//   detect_mode                     how the unit was found: "normal", "boot loader" or
//                                   "recovery"
//   from_file                       images came from files given on the command line
//   modules                         every component the run selected or programmed, in
//                                   component order: component (its name), version_before
//                                   (the unit's), version_loaded (the catalogue's, only for a
//                                   component this run loaded; null for an image from a
//                                   file), result (as the summary shows it, untranslated;
//                                   "Stopped" for a load the run's stop cut short; "" when
//                                   never attempted), outcome ("programmed", "failed",
//                                   "cancelled" for a load the run's stop cut short; null
//                                   when never attempted) and seconds (first start of its
//                                   programmer to its last result; null when it never got
//                                   one)
//   settings_backup                 the backup file that is kept, or null
//   settings_not_restored           settings the unit did not confirm in its restore, or an
//                                   offer of saved ones declined
#pragma once

#include <wx/string.h>

#include "run/RunOutcome.h"

class CUpgradeSetup;

// The "-report" path that stands for standard output.
constexpr const char* kReportToStandardOutput = "-";

// The run history: JSON Lines, one run a line, in the settings backup folder.
wxString RunHistoryPath();

// The exit status a wizard's run is recorded with: 0 when it programmed what it meant to,
// 1 otherwise.
int WizardExitStatus(RunOutcome outcome);

// Once at the end of a run (the wizard's summary, a load the wizard's closing stopped, the
// end of a console run): writes the report to setup.m_reportPath when one was given,
// replacing the file whole, and appends the record to the history. The end time is now.
// Each outcome goes to the log; false when either file could not be written, and message
// then says, translated, which file could not be written and why, one line each, for an
// error box or standard error.
bool WriteRunReport(const CUpgradeSetup& setup, RunOutcome outcome, int exitStatus,
                    wxString& message);
// The same for a run the wizard's closing stopped: nobody is left to read a problem, which
// the log keeps.
void WriteStoppedRunReport(const CUpgradeSetup& setup);
// A run refused before it looked for a unit: the record goes to the "-report" file alone,
// when one was given, since the history keeps the runs that looked for a unit. As
// WriteRunReport otherwise.
bool WriteRefusedRunReport(const CUpgradeSetup& setup, RunOutcome outcome, int exitStatus,
                           wxString& message);
