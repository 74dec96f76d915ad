// How detection and a programmer end, as the run goes on from there; each face decides what
// it shows next (the wizard's page, the console's next task). And how a whole run ends, as
// its record says it.
#pragma once

enum class DetectOutcome {
  Found,       // a unit was found and read: its hardware is to be chosen
  Redetected,  // the unit was read again after its main firmware: its components are next
  NotFound,    // no unit answered, or it stopped answering while it was read
  Stopped,     // the run is closing
};

enum class ProgrammerOutcome {
  Next,      // loaded, or skipped by the user: the next programmer
  Redetect,  // the main firmware changed the unit's build: detect it again
  GiveUp,    // the user ended the remaining loads, or the load could not start
  Stopped,   // the run is closing
};

// What the run does once a programmer has ended (programmers/ProgrammerSequence.h decides).
enum class RunStep {
  Programmer,  // the programmer NextStep names
  Detect,      // detect the unit again, then choose its components
  Summary,     // the run's summary
  Stopped,     // the run is closing
};
struct NextStep {
  RunStep step;
  int programmer;  // for RunStep::Programmer: its index in the programmer table
};

// How a whole run ended: its record's "outcome", from which the console's exit status follows.
enum class RunOutcome {
  Programmed,  // every module the run meant to load is loaded and every setting is back
  Failed,      // a load failed or was ended, or user settings were left off the unit
  Cancelled,   // the run was stopped (Ctrl-C, a closed terminal, the wizard closed)
  NoUnit,      // no unit was found, or it was lost before it could be planned for
  BadInput,    // what the run was given (options, files, the port, the unit's hardware)
               // cannot be used
};
