// CRC-32 against the reference values of the checksum the modules compute.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "programmers/Crc32.h"

TEST(Crc32, ReferenceValues) {
  EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
}

TEST(Crc32, ErasedFlashBlockMatchesTableDefinition) {
  // 512 bytes of erased flash, computed with the textbook table loop for comparison.
  std::vector<unsigned char> block(512, 0xFF);
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : block) crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF];
  EXPECT_EQ(table[1], 0x77073096u);
  EXPECT_EQ(Crc32(block.data(), block.size()), ~crc);
}
