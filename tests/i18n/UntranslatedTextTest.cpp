// Every text the windows show passes through the catalogue: each page, dialog and button is
// built under a test language whose catalogue marks every entry of the message template, and
// a shown text without the mark is one the template (or the lookup) misses. Option names are
// the one kind of text that stays as it is.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/regex.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

#include <set>
#include <string>
#include <vector>

#include "app/UpgradeDialog.h"
#include "planning/CommandLineHelpDialog.h"
#include "run/Translations.h"
#include "tests/i18n/EveryPageState.h"
#include "wizard/LicenseDialog.h"
#include "wizard/StepSequence.h"
#include "wizard/UpgradeStep.h"
#include "wizard/VersionsDialog.h"

namespace {

// The test catalogue wraps every translation in these marks.
const wxString kMarkOpen = wxString::FromUTF8("\u27e6");

// The texts one to a line, for a readable failure.
std::string Joined(const std::set<wxString>& texts) {
  std::string joined;
  for (const wxString& text : texts) joined += text.utf8_string() + "\n";
  return joined;
}

class UntranslatedText : public testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpTranslations({PSEUDO_LOCALE_DIR}, "xx"); }
  static void TearDownTestSuite() { wxTranslations::Set(nullptr); }

  // The shown texts of window and its shown children that carry no mark: a model, board or
  // version name has no lower-case word, so only words are asked to be translated.
  static void CollectUnmarked(wxWindow* window, std::set<wxString>& unmarked) {
    std::vector<wxString> texts;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) texts.push_back(top->GetTitle());
    if (dynamic_cast<wxStaticText*>(window) || dynamic_cast<wxButton*>(window) ||
        dynamic_cast<wxCheckBox*>(window)) {
      texts.push_back(window->GetLabel());
    }
    if (auto* choice = dynamic_cast<wxChoice*>(window)) {
      for (const wxString& item : choice->GetStrings()) texts.push_back(item);
    }
    static const wxRegEx word("[a-z]{3,}");
    // An option's name ("-log-settings") is typed as it stands, in every language.
    static const wxRegEx optionName("^-[-a-z0-9]+$");
    for (const wxString& text : texts) {
      if (!text.Contains(kMarkOpen) && word.Matches(text) && !optionName.Matches(text)) {
        unmarked.insert(text);
      }
    }
    for (wxWindow* child : window->GetChildren()) {
      if (child->IsShown()) CollectUnmarked(child, unmarked);
    }
  }
};

TEST_F(UntranslatedText, TheLookupMarksATemplateEntry) {
  EXPECT_TRUE(wxGetTranslation("Auto Detect").StartsWith(kMarkOpen));
}

TEST_F(UntranslatedText, EveryStepPage) {
  auto* dialog = new upgradeDialog(nullptr, wxID_ANY);
  CUpgradeSetup& setup = dialog->m_setup;
  i18ntest::PrepareEveryPage(setup);

  std::set<wxString> unmarked;
  CollectUnmarked(dialog, unmarked);
  for (int index = 0; index < kStepCount; ++index) {
    SCOPED_TRACE(StepClassNames[index]);
    // The page as the wizard builds it, without starting the step's work.
    auto* step = static_cast<CUpgradeStep*>(wxCreateDynamicObject(StepClassNames[index]));
    ASSERT_NE(step, nullptr);
    step->m_setup = &setup;
    wxWindow* panel = step->CreatePanel(dialog);
    ASSERT_NE(panel, nullptr);
    panel->Show();
    CollectUnmarked(panel, unmarked);
    panel->Destroy();
    delete step;
  }
  dialog->Destroy();
  EXPECT_EQ(Joined(unmarked), "");
}

TEST_F(UntranslatedText, StartUpAndHelpDialogs) {
  std::set<wxString> unmarked;
  auto* licence = new LicenseDialog(nullptr, wxID_ANY);
  CollectUnmarked(licence, unmarked);
  licence->Destroy();
  auto* wizard = new upgradeDialog(nullptr, wxID_ANY);
  wxDialog* versions = CreateVersionsDialog(wizard, wizard->m_setup.m_catalogue);
  CollectUnmarked(versions, unmarked);
  wizard->Destroy();
  auto* help = new CommandLineHelpDialog(nullptr);
  CollectUnmarked(help, unmarked);
  help->Destroy();
  EXPECT_EQ(Joined(unmarked), "");
}

// The licence document has no catalogue entry: it comes in each shipped language whole.
TEST(LicenceText, FollowsTheCatalogueLanguage) {
  const auto text = [] {
    const BuiltinBlob blob = LicenceText();
    return wxString::FromUTF8(reinterpret_cast<const char*>(blob.data), blob.size);
  };
  SetUpTranslations({LOADER_LOCALE_DIR}, "de");
  EXPECT_TRUE(text().Contains(wxString::FromUTF8("„Ich stimme zu“")));
  SetUpTranslations({PSEUDO_LOCALE_DIR}, "xx");
  EXPECT_TRUE(text().Contains("press the \"I Agree\" button"));
  wxTranslations::Set(nullptr);
}

}  // namespace
