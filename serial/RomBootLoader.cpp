// The Renesas serial boot loader's commands.
#include "serial/RomBootLoader.h"

#include <algorithm>

#include "serial/ComPort.h"

std::optional<size_t> CRomBootLoader::Sync(const std::vector<CComPort*>& ports,
                                           const Pauses& pauses) {
  for (int attempt = 0; attempt < kSyncAttempts; ++attempt) {
    if (attempt > 0 && !pauses.longPause(kSyncRetryPauseMs)) return std::nullopt;
    // A unit whose earlier load was stopped may still have its acknowledgements ("OKOK...")
    // on the line; they would run into the echo.
    for (CComPort* port : ports) port->Purge();
    for (int i = 0; i < kSyncByteCount; ++i) {
      for (CComPort* port : ports) port->WriteByte(kSyncByte);
      if (!pauses.pause(kSyncBytePauseMs)) return std::nullopt;
    }
    for (CComPort* port : ports) port->WriteByte(kSet9600);
    // A port across the network adds its round trip to the echo's way back.
    int extraMs = 0;
    for (CComPort* port : ports) extraMs = std::max(extraMs, port->ExtraLatencyMs());
    if (!pauses.pause(kEchoWaitMs + extraMs)) return std::nullopt;

    for (size_t i = 0; i < ports.size(); ++i) {
      // Only an echo that is already here counts, and it must be the first byte received.
      if (!ports[i]->ExpectByte(kSet9600, 0)) continue;
      // Each status read may take its full time-out; a stopping run is not kept waiting.
      if (!pauses.pause(0)) return std::nullopt;
      if (CRomBootLoader(*ports[i]).ReadStatus(kSyncStatusReadMax).Ready()) return i;
    }
  }
  return std::nullopt;
}

CRomBootLoader::Status CRomBootLoader::ReadStatus(size_t readMax) {
  m_port.WriteByte(kReadStatus);
  uint8_t bytes[kSyncStatusReadMax] = {};
  size_t received = 0;
  m_port.Read(bytes, std::min(readMax, sizeof bytes), &received, kStatusTimeoutMs);
  Status status;
  status.complete = received == kStatusBytes;
  status.srd = bytes[0];
  status.srd1 = bytes[1];
  return status;
}

bool CRomBootLoader::ReadVersion(wxString& version) {
  m_port.WriteByte(kVersionOutput);
  char text[kVersionBytes];
  if (!m_port.Read(text, sizeof text, kAnswerTimeoutMs)) return false;
  version = wxString::From8BitData(text, sizeof text);
  return true;
}

bool CRomBootLoader::SetFastBitRate() {
  m_port.WriteByte(kSet57600);
  if (!m_port.ExpectByte(kSet57600, kAnswerTimeoutMs)) return false;
  m_port.SetBaudRate(kFastBaud);
  return true;
}

CRomBootLoader::Status CRomBootLoader::CheckId(const uint8_t* code, size_t length) {
  std::vector<uint8_t> command = {
      kIdCheck, static_cast<uint8_t>(kIdAddress), static_cast<uint8_t>(kIdAddress >> 8),
      static_cast<uint8_t>(kIdAddress >> 16), static_cast<uint8_t>(length)};
  command.insert(command.end(), code, code + length);
  m_port.Write(command.data(), command.size());
  return ReadStatus(kStatusBytes);
}

void CRomBootLoader::Download(const uint8_t* program, size_t length) {
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + program[i]);
  std::vector<uint8_t> command = {kDownload, static_cast<uint8_t>(length),
                                  static_cast<uint8_t>(length >> 8), sum};
  command.insert(command.end(), program, program + length);
  m_port.Write(command.data(), command.size());
}
