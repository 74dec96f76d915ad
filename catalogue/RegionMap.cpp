// CRegionMap: address-to-offset mapping of the image file readers.
#include "catalogue/RegionMap.h"

#include <algorithm>

namespace {
constexpr uint8_t kErased = 0xFF;
}

CRegionMap::CRegionMap(std::initializer_list<MemoryRegion> regions) : m_regions(regions) {
  size_t total = 0;
  for (const MemoryRegion& r : m_regions) total += r.length;
  m_buffer.assign(total, kErased);
}

bool CRegionMap::Place(uint32_t address, const uint8_t* data, size_t n) {
  size_t offset = 0;
  for (const MemoryRegion& r : m_regions) {
    // 64-bit sums: a record near the top of the address space must not wrap around.
    if (r.start <= address && uint64_t(address) + n <= uint64_t(r.start) + r.length) {
      std::copy(data, data + n, m_buffer.begin() + (offset + (address - r.start)));
      return true;
    }
    offset += r.length;
  }
  return false;
}

bool CRegionMap::IsErased(size_t offset, size_t length) const {
  const auto first = m_buffer.begin() + offset;
  return std::all_of(first, first + length, [](uint8_t b) { return b == kErased; });
}
