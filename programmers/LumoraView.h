// What the Lumora card upgrade shows and reads on its panel: the status text, the percent
// gauge and the one button that starts the upgrade and later cancels it. The dialogue
// works on this interface from the step's worker, so it runs without a window in tests.
#pragma once

#include <wx/string.h>

// What the one button does: first it starts the card's upgrade, then it cancels it.
enum class CardButton { Start, Cancel };
// Its label, translated.
wxString CardButtonLabel(CardButton button);

class CLumoraView {
 public:
  virtual ~CLumoraView() = default;

  // The whole status text (the history, and a progress line under it); laid out again.
  virtual void ShowText(const wxString& text) = 0;
  // Percent of the card's current step, 0..100.
  virtual void SetGauge(int percent) = 0;
  // Forgets an earlier press, then labels and enables the button, in that order, so a
  // press on the newly enabled button is never lost.
  virtual void ArmButton(CardButton button) = 0;
  // True once the user pressed the armed button (which then disables itself). Any thread.
  virtual bool IsButtonPressed() = 0;
};
