// The simulated unit of one fault point: every module piece, user settings that differ from
// the defaults, a fault plan, and the USB serial adapter it hangs on (a fake /dev and sysfs),
// so the adapter can come back under its old name or a new one. Its settings go back to the
// defaults when new main firmware is in, as a real unit's do. It shows what the campaign
// compares: the settings store and each module's memory.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sim/SimFaultPlan.h"
#include "sim/SimUnit.h"
#include "support/FakeAdapters.h"

class CSimDsp;
class CSimLcdController;
class CSimLw82rBoard;
class CSimVideoMcu;
class CSimVxp;
class CSimZp61Module;

// A kind of unit the campaign loads: its answers and the modules a run loads on it.
struct CampaignFamily {
  const char* name;  // "lcd": the module family it is there for
  CSimIdentity identity;
  const char* load;  // "-load" of its runs
};

// "lcd", "dsp", "zp61", "lw82r", "vxp", and "current" (every module up to date).
const CampaignFamily& FindFamily(const std::string& name);

class CCampaignUnit {
 public:
  // Settings the unit holds that are not the defaults, spread over its groups, so a
  // settings read cut short or a reset to defaults shows.
  static const std::map<std::string, std::string>& NonDefaultSettings();

  // bootLoader: the unit starts without main firmware, in its boot loader; builtinIdCode:
  // the boot loader holds the ID code the loader sends (else unitsim's default).
  CCampaignUnit(const CampaignFamily& family, bool bootLoader, bool builtinIdCode);
  ~CCampaignUnit();
  CCampaignUnit(const CCampaignUnit&) = delete;
  CCampaignUnit& operator=(const CCampaignUnit&) = delete;

  bool IsOk() const;
  CSimUnit& Unit() { return m_unit; }
  CSimFaultPlan& Faults() { return m_faults; }
  // The faults are over: those still pending are gone, and a unit that refused writes takes
  // them again.
  void EndFaults();
  // The port name the loader is given: the adapter's node, under the name it has now (a
  // user reads it off the port list).
  std::string PortName() const { return m_adapters.Port(m_node); }

  // The adapter was pulled (and is not back yet).
  bool IsUnplugged() const { return m_unit.IsUnplugged(); }
  // Plugs it in again: as ttyUSB0, or as ttyUSB1 with ttyUSB0 gone. False when the unit
  // could not open a new line.
  bool Replug(bool newName);
  // The user switches the unit off and on; it comes up as it can (its boot loader without
  // main firmware). Faults still pending are gone, and a unit that refused writes takes them.
  void PowerCycle();

  // Test thread: the loader is stopped (Ctrl-C) once the unit records an event whose text
  // starts with this; Interrupt() says when.
  void InterruptAt(const std::string& eventStart);
  bool InterruptDue() const { return m_interruptDue; }
  // The same for the fault of the network server the unit is reached through.
  void LineFaultAt(const std::string& eventStart);
  bool LineFaultDue() const { return m_lineFaultDue; }

  // Every key of the loader's settings table back to its default, as new main firmware has
  // them. Not while a piece records an event (the text protocol's lock).
  void ResetSettings();
  // The value of every key of the loader's settings table, as the unit holds it now.
  std::map<std::string, std::string> Settings();
  // Each module's memory ("main", "lcd", ...) as it is now; for the DSP, whose memory the
  // simulation does not keep, whether its last load ended as the module intended.
  std::map<std::string, std::string> Images();

 private:
  void OnEvent(const CSimEvent& event);

  CSimFaultPlan m_faults;  // before the unit: its thread calls the plan
  std::string m_node = "ttyUSB0";  // the adapter's node name in the fake device folder
  testsupport::FakeAdapters m_adapters;
  CSimUnit m_unit;
  std::shared_ptr<CSimLcdController> m_lcd;
  std::shared_ptr<CSimDsp> m_dsp;
  std::shared_ptr<CSimLw82rBoard> m_lw82r;
  std::shared_ptr<CSimZp61Module> m_zp61;
  std::shared_ptr<CSimVideoMcu> m_videoMcu;
  std::shared_ptr<CSimVxp> m_vxp;
  mutable std::mutex m_mutex;  // guards m_interruptAt and m_lineFaultAt
  std::string m_interruptAt;
  std::atomic<bool> m_interruptDue{false};
  std::string m_lineFaultAt;
  std::atomic<bool> m_lineFaultDue{false};
};
