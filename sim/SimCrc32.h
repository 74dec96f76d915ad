// The CRC-32 a simulated module answers for what it received: zlib's, over the bytes as
// its flash holds them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

inline uint32_t SimCrc32(const std::string& bytes) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                     reinterpret_cast<const Bytef*>(bytes.data()),
                                     static_cast<uInt>(bytes.size())));
}
