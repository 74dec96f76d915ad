// Loading the message catalogues at start-up.
#include "app/Translations.h"

#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

const char* const kCatalogueDomain = "loader";

std::vector<wxString> CatalogueFolders(const wxString& programPath) {
  // Installed as <prefix>/bin/loader; built as <build>/app/loader.
  const wxFileName program(programPath);
  wxFileName installed(program.GetPath(), wxString());
  installed.RemoveLastDir();
  installed.AppendDir("share");
  installed.AppendDir("locale");
  wxFileName built(program.GetPath(), wxString());
  built.RemoveLastDir();
  built.AppendDir("locale");
  return {installed.GetPath(), built.GetPath()};
}

void SetUpTranslations(const std::vector<wxString>& folders, const wxString& language) {
  // The C library's messages and character handling follow the user's language too; a
  // locale the system lacks only leaves them in English.
  wxUILocale::UseDefault();
  for (const wxString& folder : folders)
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(folder);
  auto* translations = new wxTranslations;
  if (!language.empty()) translations->SetLanguage(language);
  wxTranslations::Set(translations);  // owns it from here
  // Both are optional: without them the texts stay in English.
  translations->AddStdCatalog();
  translations->AddCatalog(kCatalogueDomain);
}
