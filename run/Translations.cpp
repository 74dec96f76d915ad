// Loading the message catalogues at start-up.
#include "run/Translations.h"

#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

const char* const kCatalogueDomain = "loader";

std::vector<wxString> CatalogueFolders(const wxString& programPath) {
  // Installed as <prefix>/bin/q82a-q86-loader; built as <build>/app/loader.
  const wxFileName program(programPath);
#ifdef __WINDOWS__
  // The Windows installer puts them in the program's own folder.
  wxFileName beside(program.GetPath(), wxString());
  beside.AppendDir("locale");
#endif
  wxFileName installed(program.GetPath(), wxString());
  installed.RemoveLastDir();
  installed.AppendDir("share");
  installed.AppendDir("locale");
  wxFileName built(program.GetPath(), wxString());
  built.RemoveLastDir();
  built.AppendDir("locale");
#ifdef __WINDOWS__
  return {beside.GetPath(), installed.GetPath(), built.GetPath()};
#else
  return {installed.GetPath(), built.GetPath()};
#endif
}

wxString UserLanguage(const std::function<wxString(const char*)>& getenv) {
  wxString locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = getenv(name);
    if (!locale.empty()) break;
  }
  const wxString withoutEncoding = locale.BeforeFirst('.').BeforeFirst('@');
  if (withoutEncoding.empty() || withoutEncoding == "C" || withoutEncoding == "POSIX") {
    return wxString();
  }
  // The desktop's list of languages in order of preference; the toolkit loads one.
  const wxString preferred = getenv("LANGUAGE").BeforeFirst(':');
  return preferred.empty() ? withoutEncoding : preferred;
}

void SetUpTranslations(const std::vector<wxString>& folders, const wxString& language) {
  // The C library's messages and character handling follow the user's language too; a
  // locale the system lacks only leaves them in English.
  wxUILocale::UseDefault();
  for (const wxString& folder : folders)
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(folder);
  auto* translations = new wxTranslations;
  // Chosen here: the toolkit would read LANG alone, past LANGUAGE, LC_ALL and LC_MESSAGES.
  wxString chosen = !language.empty() ? language : UserLanguage([](const char* name) {
    wxString value;
    wxGetEnv(name, &value);
    return value;
  });
#ifdef __WINDOWS__
  // Windows keeps the user's language in its settings, not in the environment.
  if (chosen.empty()) {
    const int system = wxUILocale::GetSystemLanguage();
    if (system != wxLANGUAGE_UNKNOWN) chosen = wxUILocale::GetLanguageCanonicalName(system);
  }
#endif
  translations->SetLanguage(chosen.empty() ? wxString("en") : chosen);
  wxTranslations::Set(translations);  // owns it from here
  // Both are optional: without them the texts stay in English.
  translations->AddStdCatalog();
  translations->AddCatalog(kCatalogueDomain);
}
