// Which language the loader speaks and where it finds the catalogues, without a display.
#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

#include <map>
#include <string>
#include <vector>

#include "run/Translations.h"

namespace {

TEST(Translations, UserLanguageFromTheEnvironment) {
  const struct {
    std::map<std::string, wxString> environment;
    const char* language;
  } cases[] = {
      {{}, ""},
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE"},
      {{{"LANG", "sr_RS.UTF-8@latin"}}, "sr_RS"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, ""},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "POSIX"}}, ""},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_AT.UTF-8"}}, "de_AT"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "de_CH.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, "de_CH"},
      // The desktop's preference list wins over the locale, except in the C locale.
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:en"}}, "de"},
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, ""},
  };
  for (const auto& c : cases) {
    const wxString language = UserLanguage([&](const char* name) {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? wxString() : found->second;
    });
    EXPECT_EQ(language, c.language) << c.language;
  }
}

#ifdef _WIN32
TEST(Translations, CataloguesBesideTheInstalledOrTheBuiltProgram) {
  EXPECT_EQ(CatalogueFolders("C:\\Programs\\Loader\\loader.exe"),
            (std::vector<wxString>{"C:\\Programs\\Loader\\locale",
                                   "C:\\Programs\\share\\locale", "C:\\Programs\\locale"}));
}

// Windows sets no language variable: the catalogue follows the user's Windows language (the
// test runs under Wine with a German locale).
TEST(Translations, WithoutALanguageVariableWindowsSettingsChoose) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) wxUnsetEnv(name);
  const wxString system = wxUILocale::GetLanguageCanonicalName(wxUILocale::GetSystemLanguage());
  if (!system.StartsWith("de")) GTEST_SKIP() << "the system's language is " << system;
  SetUpTranslations({LOADER_TEST_LOCALE_DIR});
  EXPECT_EQ(wxGetTranslation("Summary of results:"), "Zusammenfassung der Ergebnisse:");
}
#else
TEST(Translations, CataloguesBesideTheInstalledOrTheBuiltProgram) {
  EXPECT_EQ(CatalogueFolders("/usr/bin/q82a-q86-loader"),
            (std::vector<wxString>{"/usr/share/locale", "/usr/locale"}));
  EXPECT_EQ(CatalogueFolders("/home/me/loader/build/app/loader"),
            (std::vector<wxString>{"/home/me/loader/build/share/locale",
                                   "/home/me/loader/build/locale"}));
}
#endif

}  // namespace
