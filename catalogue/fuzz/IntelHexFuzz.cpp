// libFuzzer target: any bytes as the Intel HEX file of the display controller and of the ZP61
// module microcontroller, through their loaders.
#include "catalogue/UpgradeDataLCDQ86.h"
#include "catalogue/UpgradeDataZP61.h"
#include "catalogue/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::InputFile(data, size);
  CUpgradeDataLCDQ86 lcd;
  if (lcd.LoadFromFile(path, 0)) {
    fuzz::Check(lcd.GetImageSize(0) == 0x80000 && lcd.GetImageData(0) != nullptr);
  } else {
    fuzz::Check(!lcd.GetLoadError().empty());
  }
  CUpgradeDataZP61 zp61;
  if (zp61.LoadFromFile(path, 0)) {
    // Never more than the application region, and never an image of erased bytes only.
    const uint32_t n = zp61.GetImageSize(0);
    fuzz::Check(n > 0 && n <= 0x1F000 && zp61.GetImageData(0)[n - 1] != 0xFF);
  }
  return 0;
}
