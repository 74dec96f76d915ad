// CUpgradeDataLW82R: the built-in board release and its S-record replacement.
#include "catalogue/UpgradeDataLW82R.h"

namespace {
constexpr MemoryRegion kAddressSpace = {0x000000, 0x800000};
// Files cover the whole address space; only 0x100000 upward is programmed.
constexpr uint32_t kImageStart = 0x100000;
}  // namespace

CUpgradeDataLW82R::CUpgradeDataLW82R()
    : CSingleImageData(wxT("v1.13"), BuiltinId::lw82r, kAddressSpace.length - kImageStart,
                       kImageStart) {}

bool CUpgradeDataLW82R::LoadFromFile(const wxString& path, int index) {
  if (index != 0) return false;
  CRegionMap map({kAddressSpace});
  if (!LoadSRecordFile(path, map)) return false;
  if (map.IsErased(kImageStart, kAddressSpace.length - kImageStart))
    return NoDataFor(path, wxT("LW82R"));
  m_fileImage = map.TakeBuffer();
  return true;
}
