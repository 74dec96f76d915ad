// The LW82 board's start byte.
#include "sim/SimLw82Board.h"

CSimLw82Board::CSimLw82Board()
    : CSimFlashModule("LW82 board", kFlashBytes, 1, kBlockBytes, kWindowBlocks) {}

// Only a first request byte equal to kStart is accepted, and then the whole 512 KiB flash is
// expected; any other byte is refused, naming its value.
size_t CSimLw82Board::ImageBytes(const std::string& request, std::string& refusal) const {
  if (static_cast<uint8_t>(request[0]) != kStart) {
    refusal = "start byte " + std::to_string(static_cast<uint8_t>(request[0]));
    return 0;
  }
  return kFlashBytes;
}
