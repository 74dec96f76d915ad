// Block reassembly and CRC-32 answer of the simulated main-firmware loader.
#include "sim/SimMainFirmware.h"

#include <zlib.h>

#include <algorithm>

CSimMainFirmware::CSimMainFirmware() : CSimModulePiece("main firmware") {}

void CSimMainFirmware::OnStart(CSimLink&) {
  m_missing = true;
  m_flash.Erase(kImageBytes);
  m_receiver.Start(kImageBytes, kBlockBytes, kWindowBlocks);
}

void CSimMainFirmware::OnData(CSimLink& link, const uint8_t* data, size_t size) {
  m_receiver.Feed(link, data, size, [this](size_t index, const std::string& block) {
    // Block n holds the n-th KiB counted from the top of the image.
    const size_t end = kImageBytes - std::min(kImageBytes, index * kBlockBytes);
    m_flash.Write(end - block.size(), block);
  });
  if (m_receiver.HasFailed()) {
    Fail(link, m_receiver.Failure(), m_receiver.FailureKind());
  } else if (m_receiver.IsDone()) {
    const std::string image = m_flash.Bytes();
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(image.data()),
                            static_cast<uInt>(image.size()));
    m_missing = false;
    AnswerChecksum(link, static_cast<uint32_t>(crc));
    Finish(link, m_reboot.load());
  }
}
