// libFuzzer target: any bytes as the raw image files of the DQ34 module, the LW82 board, the
// ZP61 flashes and the ZP41 VXP parts, through their loaders.
#include <cstring>

#include "catalogue/UpgradeDataDQ34.h"
#include "catalogue/UpgradeDataLW82.h"
#include "catalogue/UpgradeDataVXP2.h"
#include "catalogue/UpgradeDataZP61.h"
#include "catalogue/fuzz/FuzzInputFile.h"

namespace {

// A raw image is the file as it stands; an empty file is refused.
void CheckRaw(CUpgradeData& data, bool loaded, int index, const uint8_t* bytes, size_t size) {
  fuzz::Check(loaded == (size > 0));
  if (!loaded) return;
  fuzz::Check(data.GetImageSize(index) == size);
  fuzz::Check(std::memcmp(data.GetImageData(index), bytes, size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::InputFile(data, size);
  CUpgradeDataDQ34 dq34;
  CheckRaw(dq34, dq34.LoadFromFile(path, 0), 0, data, size);
  CUpgradeDataZP61 zp61;
  CheckRaw(zp61, zp61.LoadFromFile(path, 2), 2, data, size);
  CUpgradeDataVXP2 vxp2;
  const int part = size > 0 ? data[0] % CUpgradeDataVXP2::kImageCount : 0;
  CheckRaw(vxp2, vxp2.LoadFromFile(path, part), part, data, size);
  // Only the exact flash size is taken.
  CUpgradeDataLW82 lw82;
  fuzz::Check(lw82.LoadFromFile(path, 0) == (size == 0x80000));
  return 0;
}
