// Loading the built-in DSP board's firmware, without any window: one or two program images
// (master and slave) streamed as 32-bit words, each checked afterwards by its word sum.
// The DSP step runs it on its worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "programmers/ModuleProgrammer.h"

class CUpgradeDataDSP;

// What one run sends: the images in the order they go out, with the mask byte that tells
// the board which of master and slave they are, the gauge phases and the time the board
// takes to verify them.
struct CDspImageSet {
  struct Image {
    const uint8_t* words;  // little-endian 32-bit words, as the catalogue holds them
    uint32_t count;        // in words
  };

  uint8_t mask = 0;             // bit 0 master, bit 1 slave
  std::vector<Image> images;    // in index order
  std::vector<double> weights;  // one phase per image, then the verification phase
  int checksumTimeMs = 0;       // T: the board's verification time

  // The set the DSP catalogue object holds now; no images when it has none.
  static CDspImageSet From(CUpgradeDataDSP& dsp);
};

class CDspProgrammer : private CModuleProgrammer {
 public:
  // The board's "OK" that it is ready for the next image.
  static constexpr int kReadyTimeoutMs = 3000;
  // Words go out 256 at a time (1024 bytes a write), with no handshake inside an image.
  static constexpr uint32_t kWordsPerWrite = 256;
  static constexpr size_t kWordBytes = 4;
  // A word sum of 0 is reported as this, so an answer of 0 never passes.
  static constexpr uint32_t kZeroSumChecksum = 0xABCD1234;

  CDspProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One programming run with the catalogue's images; sets the DSP result text.
  bool Run();
  // The same with the given images.
  bool Run(const CDspImageSet& set);

 private:
  // Waits for the board's "OK", sends the word count and the words; checksum is set to
  // what the board will report: the words' sum modulo 2^32, 0 replaced. False when the board was
  // not ready or the wizard closed.
  bool DownloadImage(const CDspImageSet::Image& image, uint32_t& checksum);
};
