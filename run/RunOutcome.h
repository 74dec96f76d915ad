// How detection and a programmer end, as the run goes on from there; each face decides what
// it shows next (the wizard's page, the console's next task).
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
