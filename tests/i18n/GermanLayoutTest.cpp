// The German pages fit the fixed-size wizard: on every page that waits for the user, each
// shown text, button and list gets at least the room it asks for, inside the dialog. German
// runs longer than English, so a text that does not wrap is cut here first.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include <string>

#include "app/UpgradeDialog.h"
#include "planning/CommandLineHelp.h"
#include "run/Translations.h"
#include "support/GuiWait.h"
#include "tests/i18n/EveryPageState.h"

namespace {

// window's rectangle in the coordinates of the dialog's client area.
wxRect InDialog(wxWindow* window, wxWindow* dialog) {
  wxRect rect = window->GetRect();
  for (wxWindow* parent = window->GetParent(); parent != nullptr && parent != dialog;
       parent = parent->GetParent()) {
    rect.Offset(parent->GetPosition());
  }
  return rect;
}

// "label: reason" for each shown control of window that is squeezed or reaches outside.
void CollectCut(wxWindow* window, wxWindow* dialog, std::string& cut) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShown()) continue;
    if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child) ||
        dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxChoice*>(child)) {
      const wxSize best = child->GetBestSize();
      const wxRect rect = InDialog(child, dialog);
      const std::string label = child->GetLabel().utf8_string();
      if (rect.width < best.x || rect.height < best.y) {
        cut += label + ": " + std::to_string(rect.width) + "x" + std::to_string(rect.height) +
               " of " + std::to_string(best.x) + "x" + std::to_string(best.y) + "\n";
      }
      if (!wxRect(dialog->GetClientSize()).Contains(rect)) cut += label + ": outside\n";
    }
    CollectCut(child, dialog, cut);
  }
}

TEST(GermanLayout, PagesThatWaitForTheUser) {
  SetUpTranslations({LOADER_LOCALE_DIR}, "de");
  ASSERT_EQ(wxGetTranslation("&Next"), "&Weiter");
  wxWeakRef<upgradeDialog> dialog = new upgradeDialog(nullptr, wxID_ANY);
  i18ntest::PrepareEveryPage(dialog->m_setup);
  dialog->Show();
  // Welcome, port, not found, hardware, HV9 boards, components, summary: the pages without
  // a worker, each with its longest texts.
  for (int index : {0, 1, 3, 4, 5, 6, 17}) {
    dialog->GoToStep(index);
    ASSERT_EQ(dialog->GetStepIndex(), index);
    testsupport::PumpEvents();
    std::string cut;
    CollectCut(dialog, dialog, cut);
    EXPECT_EQ(cut, "") << "step " << index;
  }
  dialog->Destroy();
  testsupport::PumpUntil([&] { return !dialog; });
  wxTranslations::Set(nullptr);
}

// The help on a terminal, and so the German manual page, keeps within 80 columns too, and
// its headings are the ones help2man reads in German.
TEST(GermanLayout, HelpOnATerminal) {
  SetUpTranslations({LOADER_LOCALE_DIR}, "de");
  const wxString help = CommandLineHelpText("q82a-q86-loader");
  wxTranslations::Set(nullptr);
  EXPECT_TRUE(help.StartsWith("Aufruf: q82a-q86-loader [Optionen]\n")) << help;
  for (const char* heading : {"\nOptionen:\n", "\nBeispiele:\n", "\nDateien:\n",
                              "\n  -com <Port>  ", "\nExit-Status:\n"}) {
    EXPECT_TRUE(help.Contains(wxString::FromUTF8(heading))) << heading;
  }
  for (const wxString& line : wxSplit(help, '\n', '\0')) EXPECT_LE(line.length(), 80u) << line;
}

}  // namespace
