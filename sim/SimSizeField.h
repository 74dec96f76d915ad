// A 32-bit big-endian length that a module loader announces before a transfer, gathered
// from the bytes as they come in (they may arrive split over several reads).
#pragma once

#include <cstddef>
#include <cstdint>

class CSimSizeField {
 public:
  static constexpr size_t kBytes = 4;

  void Reset() { m_count = 0, m_value = 0; }
  // Takes bytes until the field is complete and returns how many it took.
  size_t Feed(const uint8_t* data, size_t size) {
    size_t taken = 0;
    for (; taken < size && m_count < kBytes; ++taken, ++m_count) {
      m_value = m_value << 8 | data[taken];
    }
    return taken;
  }
  bool IsComplete() const { return m_count == kBytes; }
  uint32_t Value() const { return m_value; }

 private:
  size_t m_count = 0;
  uint32_t m_value = 0;
};
