// The command line's options as tables of rows: each row names an option, says how it takes
// the words after it, what the help says of it and what it does. The wizard's table is
// kCommandLineOptions (planning/CommandLine.cpp); the console loader takes it too and adds
// its own rows of the same shape (app/ConsoleOptions.cpp). Parsing, the help dialog, the
// help on a terminal and the manual pages are all read from these rows.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <vector>

class CUpgradeSetup;

// How an option takes the words after it.
enum class OptionValues {
  kNone,
  kOne,             // one word, whatever it looks like
  kOneNotOption,    // one word that does not begin with "-", or "-" alone
  kOneAndOptional,  // one word, and a second one unless that begins with "-"
  kTwo,             // two words, whatever they look like
  kSomeUpToOption,  // a word must follow; takes every word up to the next "-" one
};

// What applying an option came to.
enum class OptionResult {
  kApplied,
  kUnknown,  // not an option, or one without its values: the help says what it takes
  kFailed,   // a value or a file that cannot be used: problem says why
  kHelp,     // the help was asked for
};

// What the help shows of an option. Texts are untranslated, marked for the catalogue.
struct OptionText {
  const char* name;  // as typed, lower case, with its dash: "-zp41-vxp"
  // Other spellings, separated by spaces, or nullptr; the help shows the first beside it.
  const char* alias;
  const char* argument;     // how the help names its values, "" for none
  const char* description;  // "\n" starts a new line
  // What a terminal's help and the manual page add below the description: file formats,
  // load addresses, defaults. Empty for none.
  const char* details;
  OptionValues values;
  bool listed;  // false: a diagnostic option that no help shows ("-pages")
};

// A row: the option's texts and what it does to target with its values. On kFailed the
// action has logged what it needs to and set problem to the text to show.
template <typename Target>
struct OptionRow {
  OptionText text;
  OptionResult (*apply)(Target& target, const std::vector<wxString>& values, wxString& problem);
};

// The wizard's options, in the order the help lists them; the console loader takes them too.
extern const OptionRow<CUpgradeSetup> kCommandLineOptions[];
extern const size_t kCommandLineOptionCount;

// lowerArg spelled as text's option (its name, its alias, and "-?" for the help).
bool NamesOption(const OptionText& text, const wxString& lowerArg);
// The option of table that lowerArg names, or nullptr.
template <typename Target>
const OptionRow<Target>* FindOption(const OptionRow<Target>* table, size_t count,
                                    const wxString& lowerArg) {
  for (size_t i = 0; i < count; ++i) {
    if (NamesOption(table[i].text, lowerArg)) return &table[i];
  }
  return nullptr;
}
// Whether lowerArg asks for the help.
bool IsHelpRequest(const wxString& lowerArg);

// Takes the values of text's option from args, starting at next and moving it past them.
// False when a required value is missing.
bool TakeOptionValues(const OptionText& text, const std::vector<wxString>& args, size_t& next,
                      std::vector<wxString>& values);
