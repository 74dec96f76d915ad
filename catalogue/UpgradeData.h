// CUpgradeData: one kind of module's built-in firmware (a small table of releases, one per
// hardware variant) and its replacement by image files given on the command line.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "catalogue/ReadError.h"
#include "catalogue/RegionMap.h"

// Version of an image loaded from a file.
extern const wxChar* const kUnknownVersion;

// Raw image files of any length are refused above this size, before they are read: more than
// twice the largest built-in image, and as much as a serial flash with 24-bit addresses holds.
constexpr size_t kMaxRawFileBytes = size_t(16) << 20;

class CUpgradeData {
 public:
  CUpgradeData() = default;
  CUpgradeData(const CUpgradeData&) = delete;
  CUpgradeData& operator=(const CUpgradeData&) = delete;
  virtual ~CUpgradeData();

  // Image index now comes from the file at path. On failure the image is unchanged, a line is
  // logged and GetLoadError() holds the text for a message box.
  virtual bool LoadFromFile(const wxString& path, int index) = 0;
  // The chosen release's version, kUnknownVersion for file images; some classes give null
  // when no release is chosen.
  virtual const wxChar* GetVersion() const = 0;
  virtual int GetImageCount() const = 0;
  // Bytes (32-bit words for the DSP board).
  virtual uint32_t GetImageSize(int index) const = 0;
  // Read-only; valid until this object goes or the same image is loaded again. Not const:
  // the main firmware hands out a patched copy.
  virtual const uint8_t* GetImageData(int index) = 0;

  // Why the last LoadFromFile failed, naming the file, the line and the reason.
  const wxString& GetLoadError() const { return m_loadError; }

 protected:
  // Logs the failure and keeps its text for GetLoadError; returns false.
  bool LoadFailed(const wxString& path, const CReadError& error);
  // LoadFailed for a file that holds nothing for the module (an image of erased bytes only,
  // which would wipe the module's firmware).
  bool NoDataFor(const wxString& path, const wxString& module);

  // File loaders for the classes; each reports its own failure through LoadFailed.
  bool LoadIntelHexFile(const wxString& path, CRegionMap& map);
  bool LoadSRecordFile(const wxString& path, CRegionMap& map);
  // maxBytes: the most the module takes; larger files are refused unread.
  bool LoadRawFile(const wxString& path, size_t maxBytes, std::vector<uint8_t>& bytes);

 private:
  wxString m_loadError;
};

// "null" in any case stands for a component the command line leaves out.
bool IsNullPath(const wxString& path);
