// After a detection in normal mode: user settings that an earlier run saved for this very
// unit (model and serial number) but never restored are offered back to it.
#pragma once

class CUpgradeSetup;
class CRunHost;

// Asks the user through host and, on Yes, restores the saved settings to the unit and
// removes the file once they are in. Nothing happens when there is no such file. A damaged
// newest file is named and kept; the newest intact one, older, is offered in its place. The
// question is made here alone: the wizard shows it in a box, the console at the terminal.
void OfferSettingsBackup(CUpgradeSetup& setup, CRunHost& host);
