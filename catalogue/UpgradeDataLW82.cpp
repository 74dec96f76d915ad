// CUpgradeDataLW82: the built-in board release and its raw file replacement.
#include "catalogue/UpgradeDataLW82.h"

#include "catalogue/ImageFile.h"

namespace {
constexpr uint32_t kImageSize = 0x80000;
}

CUpgradeDataLW82::CUpgradeDataLW82()
    : CSingleImageData(wxT("v1.02"), BuiltinId::lw82, kImageSize, 0) {}

bool CUpgradeDataLW82::LoadFromFile(const wxString& path, int index) {
  if (index != 0) return false;
  std::vector<uint8_t> bytes;
  CReadError error;
  // A longer file is refused before it is read, with the same text as a shorter one.
  const bool read = ReadFileBytes(path, kImageSize, bytes, error);
  if (!read && error.m_fault != ReadFault::TooLarge) return LoadFailed(path, error);
  if (!read || bytes.size() != kImageSize) {
    const size_t actual = read ? bytes.size() : error.m_actualSize;
    error = CReadError(ReadFault::WrongSize, 0);
    error.m_actualSize = actual;
    error.m_expectedSize = kImageSize;
    return LoadFailed(path, error);
  }
  m_fileImage = std::move(bytes);
  return true;
}
