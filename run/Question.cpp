// The texts of the run's questions.
#include "run/Question.h"

#include <wx/intl.h>

namespace {

// The choices of a module's adapter questions, under either of them.
wxString ModuleChoices() {
  // This is the shared tail of both module adapter questions. The Yes choice is written into each
  // question's own text above it.
  return wxGetTranslation(
      "Press No to proceed to the next step.\nPress Cancel to terminate remaining steps.");
}

// RestoreBackup and RestoreOlderBackup share this builder. Its placeholders stay in the text
// because QuestionText fills them afterwards through FillQuestionFacts.
wxString RestoreText(Question question, const QuestionFacts& facts) {
  wxString text;
  if (question == Question::RestoreBackup) {
    text = wxGetTranslation(
        "The user settings of this <MODEL> were saved before an earlier main firmware load, "
        "but were not restored to the unit:\n\n<FILE>");
  } else {
    // Its first line says that the copy offered is not the newest.
    text = wxGetTranslation(
        "The user settings of this <MODEL> were saved before an earlier main firmware load, "
        "but were not restored to the unit; the newest copy is damaged, an older one is "
        "intact.\n\nDamaged, kept as it is:\n<DAMAGED>\n<PROBLEM>\n\nIntact, older: settings "
        "changed after it was saved go back to what they were then:\n<FILE>");
  }
  // The sentence about older copies is added only when facts.older is above 0, and wxPLURAL picks
  // the form by that count. For example, 1 gives "1 older copy is kept in the same folder." and 3
  // gives "3 older copies are kept...".
  if (facts.older > 0) {
    text << "\n\n"
         << wxString::Format(wxPLURAL("%zu older copy is kept in the same folder.",
                                      "%zu older copies are kept in the same folder.", facts.older),
                             facts.older);
  }
  // The closing question follows the kind, so the older-copy variant asks about the older copy and
  // not the newest one.
  text << "\n\n"
       << (question == Question::RestoreBackup ? wxGetTranslation("Restore them now?")
                                               : wxGetTranslation("Restore the older copy now?"));
  return text;
}

}  // namespace

// Only the settings, restore and Lumora questions have their own caption. Every retry and adapter
// question, for a module or for Main, falls to the default "Retry?" caption.
wxString QuestionCaption(Question question) {
  switch (question) {
    case Question::SettingsNotSaved:
    case Question::SettingsCut:
      return wxGetTranslation("User Settings Not Saved");
    case Question::RestoreBackup:
    case Question::RestoreOlderBackup:
    case Question::BackupDamaged:
      return wxGetTranslation("Restore User Settings");
    case Question::LumoraStart:
      return wxGetTranslation("Lumora/OSD");
    default:
      return wxGetTranslation("Firmware Load Error - Retry?");
  }
}

// Each text is translated with its placeholders still in it and filled only at the end. The
// catalogue therefore holds one fixed text per question, whatever the port, module or file.
wxString QuestionText(Question question, const QuestionFacts& facts) {
  wxString text;
  switch (question) {
    // Module questions offer Yes, No and Cancel. The Main variants below offer only OK after a
    // power cycle, since the main firmware step has no next step to skip to.
    case Question::RetryModule:
      text = wxGetTranslation(
          "An error has occurred loading the <MODULE> firmware.  Do you want to retry?\n\n"
          "Press Yes to retry.\nPress No to proceed to the next step.\n"
          "Press Cancel to terminate remaining steps.");
      break;
    // This is for a disconnection seen during the load. The "Still" variant below is asked when
    // the adapter is missing on the retry, and words it as simply not connected.
    case Question::AdapterGoneModule:
      text = wxGetTranslation(
                 "The USB serial adapter on <PORT> was disconnected while loading the <MODULE> "
                 "firmware.\n\nPlug it in again, then press Yes to retry.") +
             "\n" + ModuleChoices();
      break;
    case Question::AdapterStillGoneModule:
      text = wxGetTranslation(
                 "The USB serial adapter of <PORT> is not connected.\n\nPlug it in, then press "
                 "Yes to retry.") +
             "\n" + ModuleChoices();
      break;
    case Question::RetryMain:
      text = wxGetTranslation(
          "An error has occurred loading the Main firmware.\n\nUsing the power switch at the "
          "back of the unit, turn off the power, wait at least 5 seconds, turn the power back "
          "on, and then wait at least another 5 seconds.  Press OK to retry.");
      break;
    case Question::AdapterGoneMain:
      // The load was cut: only a power cycle brings the unit back to its boot loader.
      text = wxGetTranslation(
          "The USB serial adapter on <PORT> was disconnected while loading the Main firmware."
          "\n\nPlug it in again. Then, using the power switch at the back of the unit, turn off "
          "the power, wait at least 5 seconds, turn the power back on, and then wait at least "
          "another 5 seconds.  Press OK to retry.");
      break;
    case Question::AdapterStillGoneMain:
      text = wxGetTranslation(
          "The USB serial adapter of <PORT> is not connected.\n\nPlug it in again. Then, "
          "using the power switch at the back of the unit, turn off the power, wait at least 5 "
          "seconds, turn the power back on, and then wait at least another 5 seconds.  Press OK "
          "to retry.");
      break;
    case Question::SettingsNotSaved:
      text = wxGetTranslation(
          "The unit's settings could not be saved to <FILE>: <REASON>.\n\nLoad the main "
          "firmware anyway? The settings are then held only in memory until they are "
          "restored.");
      break;
    // <COUNT> and <TOTAL> are filled from size_t facts as decimal numbers, for example "Only 180
    // of the unit's 240 settings could be read".
    case Question::SettingsCut:
      // No file holds them, and only the part that was read can go back.
      text = wxGetTranslation(
          "Only <COUNT> of the unit's <TOTAL> settings could be read: <REASON>.\n\nLoad the "
          "main firmware anyway? The settings that were read are restored afterwards; the "
          "others go back to their defaults.");
      break;
    case Question::RestoreBackup:
    case Question::RestoreOlderBackup:
      text = RestoreText(question, facts);
      break;
    case Question::BackupDamaged:
      text = wxGetTranslation(
          "User settings of this <MODEL> were saved before an earlier main firmware load, but "
          "the file is damaged and cannot be restored:\n\n<FILE>\n<PROBLEM>\n\nThe file is kept "
          "as it is.");
      break;
    // The two shared Lumora sentences are joined by a space. The final question is not passed
    // through wxGetTranslation.
    case Question::LumoraStart:
      // The console's own question, in English as all it adds.
      text = LumoraNeedsText() + " " + LumoraStickText() + "\nStart the Lumora/OSD upgrade?";
      break;
  }
  return FillQuestionFacts(text, facts);
}

// The replacements run in this order over the text as it grows. A fact value holding a placeholder
// that comes later in the order, such as <MODEL> inside a file path, is filled as well. A
// placeholder the text lacks changes nothing, and a fact left empty removes its placeholder.
wxString FillQuestionFacts(wxString text, const QuestionFacts& facts) {
  // Each placeholder a text has is filled from its facts; the model, as before, last.
  text.Replace("<MODULE>", facts.module);
  text.Replace("<PORT>", facts.port);
  text.Replace("<COUNT>", wxString::Format("%zu", facts.count));
  text.Replace("<TOTAL>", wxString::Format("%zu", facts.total));
  text.Replace("<REASON>", facts.reason);
  text.Replace("<DAMAGED>", facts.damagedFile);
  text.Replace("<PROBLEM>", facts.problem);
  text.Replace("<FILE>", facts.file);
  text.Replace("<MODEL>", facts.model);
  return text;
}

// The text is translated on each call. LumoraStart's question uses it ahead of LumoraStickText.
wxString LumoraNeedsText() {
  return wxGetTranslation(
      "To perform a Lumora/OSD upgrade you must have a Lumora USB stick image or the Lumora "
      "card must be connected to the Internet.");
}

// This is the second sentence of the LumoraStart question, translated on each call.
wxString LumoraStickText() {
  return wxGetTranslation("If you want to use a USB stick please make sure it is connected now.");
}
