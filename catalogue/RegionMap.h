// CRegionMap: a module's memory regions laid out one after another in an erased (0xFF) buffer,
// where the HEX and S-record readers place their data records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

struct MemoryRegion {
  uint32_t start;
  uint32_t length;
};

class CRegionMap {
 public:
  explicit CRegionMap(std::initializer_list<MemoryRegion> regions);

  // Copies n bytes for address into the first region that holds all of them; false when no
  // region does (a record that runs past the end of its region fits nowhere, even if the next
  // region starts right there).
  bool Place(uint32_t address, const uint8_t* data, size_t n);

  // True when the length bytes from buffer offset hold nothing but erased flash, which is
  // what a file without data for that part leaves.
  bool IsErased(size_t offset, size_t length) const;

  const std::vector<uint8_t>& Buffer() const { return m_buffer; }
  std::vector<uint8_t> TakeBuffer() { return std::move(m_buffer); }

 private:
  std::vector<MemoryRegion> m_regions;
  std::vector<uint8_t> m_buffer;
};
