// The message catalogues: the loader's own and the toolkit's, for the user's language, so
// that every page, box and stock button speaks it. Log lines never pass through them.
#pragma once

#include <wx/string.h>

#include <vector>

// The loader's catalogue domain: <folder>/<language>/LC_MESSAGES/loader.mo.
extern const char* const kCatalogueDomain;

// Where the loader's catalogues are looked for, besides the toolkit's own places: the
// installed prefix's share/locale and, for a program run from its build folder, that
// folder's locale. programPath is the running program's full path.
std::vector<wxString> CatalogueFolders(const wxString& programPath);

// Makes the catalogues of language ("de", "de_DE"; empty: the user's, from LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG) the process's translations, looking in folders first.
// A language without a catalogue leaves the texts in English.
void SetUpTranslations(const std::vector<wxString>& folders, const wxString& language = wxString());
