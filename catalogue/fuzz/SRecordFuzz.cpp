// libFuzzer target: any bytes as the S-record file of the main microcontroller, the LW82R
// board and the ZP41 video microcontroller, through their loaders.
#include <algorithm>

#include "catalogue/UpgradeDataLW82R.h"
#include "catalogue/UpgradeDataMCU.h"
#include "catalogue/UpgradeDataVXP1.h"
#include "catalogue/fuzz/FuzzInputFile.h"

namespace {

// A loaded image has its full size and is not erased bytes only.
void CheckImage(CUpgradeData& data, uint32_t size) {
  fuzz::Check(data.GetImageSize(0) == size);
  const uint8_t* image = data.GetImageData(0);
  fuzz::Check(image != nullptr &&
              std::any_of(image, image + size, [](uint8_t b) { return b != 0xFF; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::InputFile(data, size);
  CUpgradeDataMCU mcu;
  if (mcu.LoadFromFile(path, 0)) CheckImage(mcu, 0x40000);
  CUpgradeDataVXP1 vxp1;
  if (vxp1.LoadFromFile(path, 0)) CheckImage(vxp1, 0x16000);
  CUpgradeDataLW82R lw82r;
  if (lw82r.LoadFromFile(path, 0)) CheckImage(lw82r, 0x700000);
  return 0;
}
