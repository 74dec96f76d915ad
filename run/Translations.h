// The message catalogues: the loader's own and the toolkit's, for the user's language, so
// that every page, box and stock button speaks it. Log lines never pass through them.
#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

// The loader's catalogue domain: <folder>/<language>/LC_MESSAGES/loader.mo.
extern const char* const kCatalogueDomain;

// Where the loader's catalogues are looked for, besides the toolkit's own places: on Windows
// the program's own folder's locale (where the installer puts them), the installed prefix's
// share/locale and, for a program run from its build folder, that folder's locale.
// programPath is the running program's full path.
std::vector<wxString> CatalogueFolders(const wxString& programPath);

// The language the user asked for, read as gettext reads it from the environment (getenv
// gives a variable's value, empty when unset): the first entry of LANGUAGE unless the locale
// is C, else the first of LC_ALL, LC_MESSAGES and LANG that is set, without its encoding
// ("de_DE.UTF-8" gives "de_DE"). Empty for the C and POSIX locales.
wxString UserLanguage(const std::function<wxString(const char*)>& getenv);

// Makes the catalogues of language ("de", "de_DE"; empty: UserLanguage of the process's
// environment) the process's translations, looking in folders first. A language without a
// catalogue, or none, leaves the texts in English; on Windows none means the language of the
// user's Windows settings.
void SetUpTranslations(const std::vector<wxString>& folders, const wxString& language = wxString());
