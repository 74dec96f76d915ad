// CBuildInfo: one build of a unit (model, boards, hardware configuration word, build key and
// component versions) and the choice lists the hardware selection offers.
#pragma once

#include <wx/string.h>
#include <wx/translation.h>

#include <cstdint>
#include <vector>

// The five choice lists, the index of m_choice.
enum ChoiceList {
  CHOICE_STEREO_AUDIO = 0,
  CHOICE_DSP = 1,
  CHOICE_VIDEO = 2,
  CHOICE_TUNER = 3,
  CHOICE_MODEL = 4,
  CHOICE_LIST_COUNT = 5
};

// Entries of the video list.
enum VideoChoice {
  VIDEO_J30 = 0,
  VIDEO_J20 = 1,
  VIDEO_ZP21 = 2,
  VIDEO_ZP23 = 3,
  VIDEO_ZP25 = 4,
  VIDEO_ZP25E = 5,
  VIDEO_HV9 = 6,
  VIDEO_ZP41 = 7,
  VIDEO_ZP61 = 8,
  VIDEO_ZP63 = 9,
  VIDEO_CHOICE_COUNT = 10
};

// Entries of the DSP list.
enum DspChoice { DSP_BUILT_IN = 0, DSP_DQ86 = 1 };

// Component kinds: index of load flags, result texts, component rows and the summary.
enum ComponentKind {
  COMPONENT_MAIN = 0,
  COMPONENT_LCD = 1,
  COMPONENT_DSP = 2,
  COMPONENT_VIDEO1 = 3,
  COMPONENT_VIDEO2 = 4,
  COMPONENT_LUMORA = 5,
  COMPONENT_UART = 6,
  COMPONENT_COUNT = 7
};

// Index of m_versions.
enum VersionSlot {
  VERSION_MAIN = 0,
  VERSION_LCD = 1,
  VERSION_DSP = 2,
  VERSION_VIDEO = 3,
  VERSION_VIDEO_MCU = 4,
  VERSION_VIDEO_VXP = 5,
  VERSION_LUMORA = 6,
  VERSION_UART = 7,
  VERSION_COUNT = 8
};

// Fields of the hardware configuration word, as far as the loader writes them.
constexpr uint32_t kConfigStereoAudioMask = 0x000000FF;
constexpr uint32_t kConfigRb40Slot2 = 0x00010000;  // RB40 in mezzanine slot 2
constexpr uint32_t kConfigDspMask = 0x00F00000;
constexpr int kConfigDspShift = 20;
constexpr uint32_t kConfigHv9pSlot1 = 0x01000000;  // HV9P in mezzanine slot 1
constexpr uint32_t kConfigVideoMask = 0xF0000000;
constexpr int kConfigVideoShift = 28;
// What the mezzanine choice keeps before it sets the two slot bits.
constexpr uint32_t kConfigKeptByMezzanine =
    kConfigStereoAudioMask | kConfigDspMask | kConfigVideoMask;

class CBuildInfo {
 public:
  CBuildInfo();
  virtual ~CBuildInfo();

  void Reset();
  bool IsChoiceAllowed(int list, int index) const;
  bool SetModel(const wxString& name);
  bool SetStereoAudio(int index);
  bool SetDsp(int index);
  bool SetDspFromConfig();
  bool SetVideoCode(int index);
  bool SetVideo(int index, int tuner);
  bool ParseConfig(const wxString& text);
  bool ParseBuildKey(const wxString& text);

  static wxString GetChoiceName(int list, int index);
  static int GetChoiceCount(int list);
  wxString GetSelectionName(int list) const;
  wxString GetComponentName(int kind) const;

  // Entries of list offered for the current model, in list order (all of them for the
  // model list).
  std::vector<int> GetAllowedEntries(int list) const;

  // Fills a choice control (anything with the item operations of wxChoice): keeps the
  // current entry of list selected, else the text selected before, else the first item.
  // Header template so this window-free class needs no GUI library.
  template <class Choice>
  void FillChoice(Choice& control, int list) const {
    const wxString previous = control.GetStringSelection();
    control.Clear();
    bool currentOffered = false;
    for (int index : GetAllowedEntries(list)) {
      control.Append(wxGetTranslation(GetChoiceName(list, index)),
                     reinterpret_cast<void*>(intptr_t(index)));
      currentOffered = currentOffered || index == m_choice[list];
    }
    if (currentOffered && control.SetStringSelection(wxGetTranslation(GetSelectionName(list)))) {
      return;
    }
    if (control.SetStringSelection(previous)) return;
    if (control.GetCount() > 0) control.SetSelection(0);
  }

  wxString m_model;
  wxString m_buildKey;
  wxString m_versions[VERSION_COUNT];
  uint32_t m_config;
  int m_choice[CHOICE_LIST_COUNT];
};
