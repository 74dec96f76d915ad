// CUpgradeDataVXP1: the built-in video microcontroller release and its S-record replacement.
#include "catalogue/UpgradeDataVXP1.h"

namespace {
constexpr MemoryRegion kFlash = {0xE8000, 0x18000};
// The programmed part is the bottom of the flash, 0xE8000 to 0xFDFFF.
constexpr uint32_t kImageSize = 0x16000;
}  // namespace

CUpgradeDataVXP1::CUpgradeDataVXP1()
    : CSingleImageData(wxT("v1.06"), BuiltinId::vxp1, kImageSize, 0) {}

bool CUpgradeDataVXP1::LoadFromFile(const wxString& path, int index) {
  if (index != 0) return false;
  CRegionMap map({kFlash});
  if (!LoadSRecordFile(path, map)) return false;
  if (map.IsErased(0, kImageSize)) return NoDataFor(path, wxT("ZP41 MCU"));
  m_fileImage = map.TakeBuffer();
  return true;
}
