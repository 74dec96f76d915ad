// Build-time generator of the placeholder firmware files: deterministic bytes of the exact
// sizes, shaped like real flash images so every programmer path sees realistic content.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "programmers/Crc32.h"

namespace {

enum class Shape { McuFlash, Flash, DspWords, Dq34, Trimmed, Opaque, IdCode };

struct FileSpec {
  const char* name;
  uint32_t size;
  Shape shape;
};

constexpr FileSpec kFiles[] = {
#define LOADER_BLOB(name, size, shape) {#name, size, Shape::shape},
#include "data/BuiltinFiles.def"
#undef LOADER_BLOB
};

constexpr uint8_t kErased = 0xFF;

// Main microcontroller memory map: the image covers 0x0C0000 to 0x0FFFFF.
constexpr uint32_t kMcuBase = 0x0C0000;
constexpr uint32_t kMcuVectorTable = 0x0FFFDC;  // nine fixed 4-byte vectors up to 0x0FFFFF
constexpr uint32_t kMcuVectorCount = 9;
// The boot loader's ID code lives in the top byte of seven of the fixed vectors.
constexpr uint32_t kMcuIdAddress[] = {0x0FFFDF, 0x0FFFE3, 0x0FFFEB, 0x0FFFEF,
                                      0x0FFFF3, 0x0FFFF7, 0x0FFFFB};
constexpr uint32_t kDq34HeaderSize = 8;
constexpr uint32_t kDq34BlockSize = 256;

// splitmix64: small, fast and the same on every host, so placeholders never change.
class Random {
 public:
  explicit Random(const char* name) {
    m_state = 0xCBF29CE484222325ull;  // FNV-1a of the name as the seed
    for (const char* p = name; *p; ++p) m_state = (m_state ^ uint8_t(*p)) * 0x100000001B3ull;
  }
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint8_t NonErasedByte() { return uint8_t(Next() % kErased); }
  void Fill(uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(Next());
  }

 private:
  uint64_t m_state;
};

// Program code followed by erased flash; the used part is 55 % to 85 % of the image.
void MakeFlash(Random& rnd, std::vector<uint8_t>& out) {
  std::fill(out.begin(), out.end(), kErased);
  const size_t used = out.size() * (55 + rnd.Next() % 31) / 100;
  rnd.Fill(out.data(), used);
  if (used > 0) out[used - 1] = rnd.NonErasedByte();
}

// A chip whose ID area was never programmed holds all 0xFF there, and its boot loader then
// takes that as the ID code: the placeholder is such a chip's, so a unit in its boot loader
// (the simulated one too) accepts the built-in image as it is.
void MakeIdCode(std::vector<uint8_t>& out) { std::fill(out.begin(), out.end(), kErased); }

// Code at the bottom, erased middle, the configuration word left erased and a vector table
// whose top bytes carry the ID code, as the boot loader expects.
void MakeMcuFlash(Random& rnd, std::vector<uint8_t>& out) {
  MakeFlash(rnd, out);
  std::vector<uint8_t> id(sizeof kMcuIdAddress / sizeof kMcuIdAddress[0]);
  MakeIdCode(id);
  for (uint32_t v = 0; v < kMcuVectorCount; ++v) {
    const uint32_t offset = kMcuVectorTable - kMcuBase + 4 * v;
    const uint32_t handler = kMcuBase + 0x100 + 0x10 * v;
    out[offset] = uint8_t(handler);
    out[offset + 1] = uint8_t(handler >> 8);
    out[offset + 2] = uint8_t(handler >> 16);
    out[offset + 3] = 0;
  }
  for (size_t i = 0; i < id.size(); ++i) out[kMcuIdAddress[i] - kMcuBase] = id[i];
}

void MakeDspWords(Random& rnd, std::vector<uint8_t>& out) {
  for (size_t i = 0; i + 4 <= out.size(); i += 4) {
    const uint32_t word = uint32_t(rnd.Next());
    for (int k = 0; k < 4; ++k) out[i + k] = uint8_t(word >> (8 * k));
  }
}

void PutBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Header: number of 256-byte blocks, then the complement of the payload's CRC-32.
void MakeDq34(Random& rnd, std::vector<uint8_t>& out) {
  uint8_t* payload = out.data() + kDq34HeaderSize;
  const uint32_t payloadSize = uint32_t(out.size()) - kDq34HeaderSize;
  std::fill(payload, payload + payloadSize, kErased);
  rnd.Fill(payload, payloadSize - kDq34BlockSize / 2);
  PutBigEndian32(out.data(), payloadSize / kDq34BlockSize);
  PutBigEndian32(out.data() + 4, ~Crc32(payload, payloadSize));
}

// An image already cut after its last programmed byte.
void MakeTrimmed(Random& rnd, std::vector<uint8_t>& out) {
  rnd.Fill(out.data(), out.size());
  if (!out.empty()) out.back() = rnd.NonErasedByte();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  for (const FileSpec& file : kFiles) {
    std::vector<uint8_t> data(file.size);
    Random rnd(file.name);
    switch (file.shape) {
      case Shape::McuFlash:
        MakeMcuFlash(rnd, data);
        break;
      case Shape::Flash:
        MakeFlash(rnd, data);
        break;
      case Shape::DspWords:
        MakeDspWords(rnd, data);
        break;
      case Shape::Dq34:
        MakeDq34(rnd, data);
        break;
      case Shape::Trimmed:
        MakeTrimmed(rnd, data);
        break;
      case Shape::Opaque:
        rnd.Fill(data.data(), data.size());
        break;
      case Shape::IdCode:
        MakeIdCode(data);
        break;
    }
    const std::string path = std::string(argv[1]) + "/" + file.name + ".bin";
    if (!WriteFile(path, data)) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
