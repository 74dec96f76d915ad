// The display controller's firmware load.
#include "programmers/LcdProgrammer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/UpgradeSetup.h"
#include "programmers/Crc32.h"
#include "run/Failure.h"

namespace {

const wxChar* const kLoaderReady = wxT("^Main\\.Upgrade=LCD$");

}  // namespace

CLcdProgrammer::CLcdProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_LCD) {}

size_t CLcdProgrammer::DownloadLength(const uint8_t* image, size_t size) {
  size_t used = size;
  while (used > 0 && image[used - 1] == kErased) --used;
  if (used == 0) return 0;
  return (used + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}

bool CLcdProgrammer::Run() {
  Begin("start LCD upgrade");
  // The image's own size: a file image's buffer also holds the boot flash region, which
  // is never sent.
  const size_t size = m_setup.m_lcd.GetImageSize(0);
  const uint8_t* image = m_setup.m_lcd.GetImageData(0);
  if (image == nullptr || size == 0 || size % kBlockBytes != 0) {
    return Fail(Failure::Image,
                wxString::Format("LCD firmware image of %zu bytes cannot be sent", size));
  }
  size_t length = DownloadLength(image, size);
  if (length == 0) {
    // An erased image still goes out whole, so the flash ends up erased.
    length = size;
  } else {
    wxLogMessage("download size: 0x%zX", length);
  }
  const uint32_t checksum = Crc32(image, length);

  if (!DownloadLoader(BuiltinId::loader_lcd, kLoaderReady)) return false;
  m_transfer.WriteUInt32(kFlashStart);
  m_transfer.WriteUInt32(static_cast<uint32_t>(length / kBlockBytes));
  // The controller answers the CRC-32 of what it has written, the erased bytes up to the
  // end of the last block included.
  if (!TransferImage(image, length, kBlockBytes, kWindowBytes, kAckTimeoutMs, checksum)) {
    return false;
  }
  return Succeed("LCD upgrade completed successfully",
                 wxGetTranslation("LCD Firmware Loaded Successfully"));
}
