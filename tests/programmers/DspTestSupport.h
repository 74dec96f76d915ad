// Shared helpers of the DSP board and DQ86 module tests: image files on disk, DQ34 images
// with their header, and the way back to the unit's text protocol between cases.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/WaitFor.h"
#include "tests/programmers/ProgrammerFixture.h"

namespace dsptest {

// A file that lives as long as the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    char path[] = "/tmp/dsptestXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    m_path = path;
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
  ~TempFile() { unlink(m_path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

inline void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

// payload behind the header the module checks: blocks (the number of 256-byte blocks,
// a short last one counted) and the complement of the payload's CRC-32, plus crcDelta.
inline std::string Dq34Image(const std::string& payload, int64_t blocks = -1,
                             uint32_t crcDelta = 0) {
  if (blocks < 0) blocks = static_cast<int64_t>((payload.size() + 255) / 256);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(payload.data()),
                          static_cast<uInt>(payload.size()));
  std::string image;
  PutBigEndian(image, static_cast<uint32_t>(blocks));
  PutBigEndian(image, ~static_cast<uint32_t>(crc) + crcDelta);
  return image + payload;
}

inline std::string Pattern(size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 16);
  }
  return bytes;
}

class DspFixture : public programmertest::ProgrammerFixture {
 protected:
  // After a failed run: the break and pause the retry loop makes, until the unit speaks
  // its text protocol again, with nothing left on the line.
  void Recover() {
    EXPECT_TRUE(transfer->BreakAndSettle());
    EXPECT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                     testsupport::kWaitLimit));
    Port().Purge();
  }
};

}  // namespace dsptest
