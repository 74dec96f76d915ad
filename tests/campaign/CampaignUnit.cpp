// The campaign's simulated unit: its modules, its settings and what it shows of them.
#include "tests/campaign/CampaignUnit.h"

#include <chrono>
#include <stdexcept>

#include "data/BuiltinData.h"
#include "run/LongWait.h"
#include "settings/SettingsTable.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDsp.h"
#include "sim/SimLcdController.h"
#include "sim/SimLw82rBoard.h"
#include "sim/SimSettingsStore.h"
#include "sim/SimVideoMcu.h"
#include "sim/SimVxp.h"
#include "sim/SimZp61Module.h"

namespace {

// Older than the loader's, so every run has the main firmware to load.
constexpr const char* kOldVersion = "v1.00";
// Newer than anything the loader carries.
constexpr const char* kNewVersion = "v9.99";

// Fills a CSimIdentity. The versions map is moved in, so callers can pass a temporary.
CSimIdentity Identity(const char* model, const char* build, const char* config,
                      std::map<std::string, std::string> versions) {
  CSimIdentity identity;
  identity.model = model;
  identity.build = build;
  identity.config = config;
  identity.versions = std::move(versions);
  return identity;
}

// Main.Version is kOldVersion, so every family built on this map has main firmware to load.
const std::map<std::string, std::string> kQ86Versions = {
    {"Main.Version", kOldVersion}, {"LCD.Version", "v1.12"},     {"DSP.Version", "v1.05"},
    {"Video.Version", "v2.03"},    {"Lumora.Version", "v3.6.2"},
};

// The configuration word's top digit is the video board: 2 ZP61, 0 the HV9 module with its
// LW82R board, 7 ZP41.
const CampaignFamily kFamilies[] = {
    {"lcd", Identity("Q86", "Q86_LW82R", "20000001", kQ86Versions), "main,lcd"},
    {"dsp", Identity("Q86", "Q86_LW82R", "20000001", kQ86Versions), "main,dsp"},
    {"zp61", Identity("Q86", "Q86_LW82R", "20000001", kQ86Versions), "main,video"},
    {"lw82r", Identity("Q86", "Q86_LW82R", "00000001", kQ86Versions), "main,video"},
    {"vxp",
     Identity("Q82A", "Q82A_VXP", "70000001",
              {{"Main.Version", kOldVersion},
               {"Video.Version.MCU", kOldVersion},
               {"Video.Version.VXP", kOldVersion}}),
     "main,video-vxp"},
    {"current",
     Identity("Q86", "Q86_LW82R", "20000001",
              {{"Main.Version", kNewVersion},
               {"LCD.Version", kNewVersion},
               {"DSP.Version", kNewVersion},
               {"Video.Version", kNewVersion},
               {"Lumora.Version", "v9.9.9"}}),
     ""},
};

// Copies the blob by its size, so zero bytes inside it are kept.
std::string Builtin(BuiltinId id) {
  const BuiltinBlob blob = GetBuiltin(id);
  return std::string(reinterpret_cast<const char*>(blob.data), blob.size);
}

}  // namespace

// Linear search over kFamilies. A name not in the table throws std::invalid_argument instead of
// returning a default.
const CampaignFamily& FindFamily(const std::string& name) {
  for (const CampaignFamily& family : kFamilies) {
    if (name == family.name) return family;
  }
  throw std::invalid_argument("no unit family " + name);
}

// Seeded into the store after the table's defaults. These are the values the invariants expect to
// find on the unit, or in its backup, after a run.
const std::map<std::string, std::string>& CCampaignUnit::NonDefaultSettings() {
  static const std::map<std::string, std::string> kSettings = {
      {"Audyssey.Level.Left", "-1.5"}, {"Main.Bass", "3.0"},          {"Main.Volume", "-35"},
      {"Preset3.Name", "Late Night"},  {"Source9.Name", "Turntable"}, {"Tuner.AMStep", "9"},
      {"Zone2.Volume", "-41"},         {"iPod.Shuffle", "On"},
  };
  return kSettings;
}

CCampaignUnit::CCampaignUnit(const CampaignFamily& family, bool bootLoader, bool builtinIdCode)
    : m_unit(family.identity),
      m_lcd(std::make_shared<CSimLcdController>()),
      m_dsp(std::make_shared<CSimDsp>()),
      m_lw82r(std::make_shared<CSimLw82rBoard>()),
      m_zp61(std::make_shared<CSimZp61Module>()),
      m_videoMcu(std::make_shared<CSimVideoMcu>()),
      m_vxp(std::make_shared<CSimVxp>()) {
  // The fault plan is attached and the listener installed before any module is added, so every
  // event the unit records passes through OnEvent.
  m_faults.Attach(m_unit);
  // The listener captures this. The destructor clears it so that no event reaches a destroyed
  // unit.
  m_unit.Transcript().SetListener([this](const CSimEvent& event) { OnEvent(event); });
  m_unit.AddModule(CSimModule::kLcd, m_lcd);
  m_unit.AddModule(CSimModule::kDsp, m_dsp);
  m_unit.AddModule(CSimModule::kLw82r, m_lw82r);
  m_unit.AddModule(CSimModule::kZp61, m_zp61);
  m_unit.AddModule(CSimModule::kVideoMcu, m_videoMcu);
  m_unit.AddModule(CSimModule::kVideoVxp, m_vxp);
  // The loader's long waits are shortened; the unit's restart with them.
  m_unit.MainFirmware().SetRebootTime(std::chrono::milliseconds(
      LongWait(static_cast<int>(std::chrono::milliseconds(CSimMainFirmware::kReboot).count()))));
  m_unit.SetBootLoaderWhenFirmwareMissing(true);
  const auto chip = m_unit.BootLoader();
  // Skipped for the README case (builtinIdCode false), whose boot loader holds no ID code.
  if (builtinIdCode) chip->SetIdCode(Builtin(BuiltinId::mcu_id_code));
  chip->SetRamProgram(Builtin(BuiltinId::mcu_ram_program));

  // Defaults first, then the non-default values, so each key of NonDefaultSettings is seeded last.
  CSimSettingsStore store(m_unit.Text());
  for (const SettingDefault& row : SettingsTable()) {
    store.Seed(row.key.ToStdString(), row.value.ToStdString());
  }
  for (const auto& [key, value] : NonDefaultSettings()) store.Seed(key, value);

  m_adapters.Plug("ttyUSB0", m_unit.SlavePath(), testsupport::FakeUsbDevice());
  // Done after the adapter is plugged and the settings are seeded, so the unit starts in its boot
  // loader with everything else in place.
  if (bootLoader) m_unit.PowerCycle(CSimPowerMode::kBootLoader);
}

CCampaignUnit::~CCampaignUnit() { m_unit.Transcript().SetListener(nullptr); }

bool CCampaignUnit::IsOk() const { return m_unit.IsOk() && m_adapters.IsOk(); }

// An empty line from the unit means there is nothing to plug back: it returns false and the
// adapters are left as they are. With newName the current node is pulled and the line returns as
// ttyUSB1; a second new-name replug pulls ttyUSB1 and plugs it back under the same name.
bool CCampaignUnit::Replug(bool newName) {
  const std::string line = m_unit.Replug();
  if (line.empty()) return false;
  if (newName) {
    m_adapters.Pull(m_node);
    m_node = "ttyUSB1";
  }
  m_adapters.Plug(m_node, line, testsupport::FakeUsbDevice());
  return true;
}

// Refused writes are switched off before the restart, so the next run starts with a unit that
// stores what it is sent.
void CCampaignUnit::PowerCycle() {
  m_unit.Text().SetRefuseWrites(false);
  m_unit.PowerCycle(CSimPowerMode::kNormal);
}

// The refuse-writes flag lives on the text protocol, not in the fault plan, so it is cleared
// separately from the plan.
void CCampaignUnit::EndFaults() {
  m_faults.Clear();
  m_unit.Text().SetRefuseWrites(false);
}

// Arms a one-shot trigger. The prefix is stored and the due flag cleared under the mutex that
// OnEvent also takes.
void CCampaignUnit::InterruptAt(const std::string& eventStart) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_interruptAt = eventStart;
  m_interruptDue = false;
}

// The same one-shot arming for the network failure that RunConsoleLoader starts once LineFaultDue
// holds.
void CCampaignUnit::LineFaultAt(const std::string& eventStart) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lineFaultAt = eventStart;
  m_lineFaultDue = false;
}

// The fault plan sees each event before the triggers do. The settings reset runs before the mutex
// is taken, so a "main firmware: done" stage wipes the seeded values exactly as new firmware
// would.
void CCampaignUnit::OnEvent(const CSimEvent& event) {
  m_faults.OnEvent(event);
  // New main firmware starts with the default settings: that is why they are saved and
  // restored. (Recorded outside the text protocol's lock, so the store can be written here.)
  if (event.kind == CSimEventKind::kStage && event.text == "main firmware: done") ResetSettings();
  std::lock_guard<std::mutex> lock(m_mutex);
  // Prefix match with compare. On a match the due flag is set and the prefix cleared, so later
  // matching events do not fire it again until InterruptAt or LineFaultAt arms it anew.
  for (auto [start, due] : {std::pair{&m_interruptAt, &m_interruptDue},
                            std::pair{&m_lineFaultAt, &m_lineFaultDue}}) {
    if (!start->empty() && event.text.compare(0, start->size(), *start) == 0) {
      *due = true;
      start->clear();
    }
  }
}

// Writes only the table's keys. A key the table does not hold keeps its value.
void CCampaignUnit::ResetSettings() {
  for (const SettingDefault& row : SettingsTable()) {
    m_unit.Text().SetValue(row.key.ToStdString(), row.value.ToStdString());
  }
}

// Reads back one value per table key, so the result always has the table's key set, whatever the
// store holds besides.
std::map<std::string, std::string> CCampaignUnit::Settings() {
  std::map<std::string, std::string> values;
  for (const SettingDefault& row : SettingsTable()) {
    const std::string key = row.key.ToStdString();
    values[key] = m_unit.Text().Value(key);
  }
  return values;
}

// The seven entries always have the same keys. The dsp entry is its load state, not bytes; the
// zp61 entry joins its sections in index order, and the vxp entry is its serial flash followed by
// its parallel flash.
std::map<std::string, std::string> CCampaignUnit::Images() {
  std::map<std::string, std::string> images;
  images["main"] = m_unit.MainFirmware().Flash().Bytes();
  images["lcd"] = m_lcd->Flash().Bytes();
  images["dsp"] = m_dsp->GetState() == CSimModulePiece::State::kFinished ? "loaded" : "not loaded";
  images["lw82r"] = m_lw82r->Flash().Bytes();
  std::string zp61;
  for (int section = 0; section < CSimZp61Module::kSectionCount; ++section) {
    zp61 += m_zp61->Flash(section).Bytes();
  }
  images["zp61"] = zp61;
  images["video-mcu"] = m_videoMcu->Flash().Bytes();
  images["vxp"] = m_vxp->SerialFlash().Bytes() + m_vxp->ParallelFlash().Bytes();
  return images;
}
