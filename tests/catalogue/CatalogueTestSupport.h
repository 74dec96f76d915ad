// Shared helpers of the catalogue tests: the built-in data files, srec_cat fixtures and
// hand-made records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/ImageFile.h"

namespace cattest {

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A placeholder data file, as the built-in images are made from.
inline std::vector<uint8_t> Blob(const std::string& name) {
  return ReadAll(std::string(BLOB_DIR) + "/" + name + ".bin");
}

inline std::string Fixture(const std::string& name) {
  return std::string(FIXTURE_DIR) + "/" + name;
}

inline std::vector<std::string> FixtureLines(const std::string& name) {
  const std::vector<uint8_t> bytes = ReadAll(Fixture(name));
  const TextLines text(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  size_t pos = 0;
  for (std::string_view line; text.Next(pos, line);) lines.emplace_back(line);
  return lines;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

inline uint8_t Sum(const std::vector<uint8_t>& bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = uint8_t(sum + b);
  return sum;
}

// A correct Intel HEX record.
inline std::string IntelRecord(uint8_t type, uint16_t address, std::vector<uint8_t> data) {
  std::vector<uint8_t> rec = {uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), type};
  rec.insert(rec.end(), data.begin(), data.end());
  rec.push_back(uint8_t(-Sum(rec)));
  return ":" + Hex(rec);
}

// A correct S2 record.
inline std::string S2Record(uint32_t address, std::vector<uint8_t> data) {
  std::vector<uint8_t> rec = {uint8_t(data.size() + 4), uint8_t(address >> 16),
                              uint8_t(address >> 8), uint8_t(address)};
  rec.insert(rec.end(), data.begin(), data.end());
  rec.push_back(uint8_t(0xFF - Sum(rec)));
  return "S2" + Hex(rec);
}

// The Intel HEX end-of-file record.
inline const std::string kIntelEnd = ":00000001FF";

// A correct S5 record: the count of the data records before it.
inline std::string S5Record(uint16_t count) {
  std::vector<uint8_t> rec = {3, uint8_t(count >> 8), uint8_t(count)};
  rec.push_back(uint8_t(0xFF - Sum(rec)));
  return "S5" + Hex(rec);
}

inline std::string WriteTemp(const std::string& name, const std::string& content) {
  const std::string path = testing::TempDir() + "catalogue_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

}  // namespace cattest
