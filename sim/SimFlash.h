// A module's flash memory in the simulated unit: erased to 0xFF, written by the module
// piece as blocks come in, read by a test to compare with the image byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class CSimFlash {
 public:
  static constexpr uint8_t kErased = 0xFF;

  explicit CSimFlash(size_t size = 0) : m_bytes(size, static_cast<char>(kErased)) {}

  // Any thread. Resizes and erases everything.
  void Erase(size_t size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes.assign(size, static_cast<char>(kErased));
  }
  // False, writing nothing, when the bytes do not fit at offset.
  bool Write(size_t offset, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (offset > m_bytes.size() || bytes.size() > m_bytes.size() - offset) return false;
    m_bytes.replace(offset, bytes.size(), bytes);
    return true;
  }
  std::string Bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes.size();
  }

 private:
  mutable std::mutex m_mutex;  // guards m_bytes
  std::string m_bytes;
};
