// The questions a run asks its user, the facts each one names and the answers it takes. The
// texts are made here alone, translated, whichever face asks: the wizard shows a question in
// its message box, the console at the terminal or answers it from its options.
#pragma once

#include <wx/string.h>

#include <cstddef>

enum class Question {
  // A module's load failed: retry, skip it, or end the remaining loads.
  RetryModule,
  // The adapter was pulled during a module's load: plug it in and retry, skip, or end.
  AdapterGoneModule,
  // Asked again while the pulled adapter is still not back.
  AdapterStillGoneModule,
  // The main firmware's load failed: switch the unit off and on and retry, or end.
  RetryMain,
  // The adapter was pulled during the main firmware's load: plug it in, switch the unit off
  // and on and retry, or end.
  AdapterGoneMain,
  AdapterStillGoneMain,
  // The unit's whole settings answer could not be written to its backup file: load anyway?
  SettingsNotSaved,
  // The settings read was cut short: load anyway, restoring only those that were read?
  SettingsCut,
  // Settings an earlier run saved and never restored: restore them now?
  RestoreBackup,
  // The same, with the newest copy damaged and an older intact one offered.
  RestoreOlderBackup,
  // The only saved copy is damaged: the user is told; there is nothing to choose.
  BackupDamaged,
  // Before the Lumora card is started: it needs its USB stick or the Internet.
  LumoraStart,
};

// Yes: go ahead (retry, load anyway, restore, start, or took note). No: the other way, where
// the question offers one (skip the module, do not load, do not restore). Cancel: end the
// remaining loads, or the run is closing and nobody answered.
enum class Answer { Yes, No, Cancel };

// What a question's text names; each question uses only its own fields.
struct QuestionFacts {
  wxString module;       // the module's name as the user reads it (translated)
  wxString port;         // the port's name
  wxString model;        // the unit's model, or the model family while none is known
  wxString file;         // a settings backup file
  wxString reason;       // why the settings were not saved (translated)
  wxString damagedFile;  // the newest backup, damaged
  wxString problem;      // what is wrong with it
  size_t count = 0;      // settings read
  size_t total = 0;      // settings the unit has
  size_t older = 0;      // older backups kept beside the offered one
};

// The title of the question's box, and the line the console prints above its text.
wxString QuestionCaption(Question question);
// The question as the user reads it, with its facts filled in.
wxString QuestionText(Question question, const QuestionFacts& facts);
// text with each placeholder of facts ("<MODULE>", "<PORT>", "<MODEL>", "<FILE>", "<REASON>",
// "<DAMAGED>", "<PROBLEM>", "<COUNT>", "<TOTAL>") filled in: the wizard's texts and a face's
// own wording of a question name the same facts.
wxString FillQuestionFacts(wxString text, const QuestionFacts& facts);

// What the Lumora card needs, the first sentence of every text that says so (the component
// page's note, the card's first status and the console's question).
wxString LumoraNeedsText();
// The request to plug in the USB stick now, after LumoraNeedsText when the card is about to
// start.
wxString LumoraStickText();
