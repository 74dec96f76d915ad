// What a CComPort needs from whatever carries its bytes: a system's serial device
// (ComPortPosix.cpp, ComPortWin.cpp) or a port served over the network (Rfc2217Device.cpp).
// The byte, line and pattern logic of the port lives above this, once for all of them.
//
// A device is used by one CComPort on one thread. Nothing here logs but the network device's
// own notes; the port decides what to report. Every wait runs against the caller's deadline
// or a bound of the device's own, never open-ended.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "serial/AdapterIdentity.h"
#include "serial/PortOpenStatus.h"

class CComDevice {
 public:
  using Clock = std::chrono::steady_clock;

  CComDevice() = default;
  virtual ~CComDevice() = default;
  CComDevice(const CComDevice&) = delete;
  CComDevice& operator=(const CComDevice&) = delete;

  // Opens portName and applies SetLine(baudRate); the device is closed on entry. On failure
  // it is left closed and status says why (status.lockNote whatever the result).
  virtual bool Open(const wxString& portName, int baudRate, PortOpenStatus& status) = 0;
  // Idempotent.
  virtual void Close() = 0;
  // Gives up the claims on the device that another program would see, without closing it.
  virtual void ReleaseClaims() = 0;
  virtual bool IsOpen() const = 0;
  // True once a read or write found the device gone; cleared by Open.
  virtual bool Gone() const = 0;
  // The adapter behind the port, known once open; empty where nothing tells.
  virtual AdapterIdentity Identity() const { return AdapterIdentity(); }

  // A complete line setting: baudRate (one of the standard series), 8N1, raw, no flow
  // control, DTR on, RTS off.
  virtual bool SetLine(int baudRate) = 0;
  virtual bool SetBaudRate(int baudRate) = 0;
  // Waits until deadline for at least one byte, then returns at once with up to length of
  // what has arrived; 0 on time-out or when the device is gone.
  virtual size_t ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) = 0;
  // Hands every byte over, or fails: on a device found gone, or one that takes nothing for
  // stallMs.
  virtual bool Write(const uint8_t* bytes, size_t length, int stallMs) = 0;
  // Discards both directions' data held below the port.
  virtual bool Purge() = 0;
  virtual bool SetBreak(bool on) = 0;
  // How much longer than on a local line an answer takes to come back; 0 for a local line.
  virtual int ExtraLatencyMs() const { return 0; }
};

// The device of this system's serial ports.
std::unique_ptr<CComDevice> MakeSystemDevice();
