// libFuzzer target: any bytes as a DSP word list, master and slave, through the DSP loader.
#include "catalogue/UpgradeDataDSP.h"
#include "catalogue/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString path = fuzz::InputFile(data, size);
  CUpgradeDataDSP dsp;
  const bool master = dsp.LoadFromFile(path, 0);
  const bool slave = dsp.LoadFromFile(path, 1);
  fuzz::Check(master == slave);
  if (master) {
    // One word per line at the most, and the same words for both images.
    fuzz::Check(dsp.GetImageCount() == 2 && dsp.GetImageMask() == 3);
    fuzz::Check(dsp.GetImageSize(0) > 0 && dsp.GetImageSize(0) <= size);
    fuzz::Check(dsp.GetImageSize(0) == dsp.GetImageSize(1));
  } else {
    fuzz::Check(dsp.GetImageCount() == 0 && dsp.GetPhaseWeights() == nullptr);
  }
  return 0;
}
