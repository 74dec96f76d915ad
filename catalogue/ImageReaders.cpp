// Intel HEX, S-record and DSP word list parsers.
#include "catalogue/ImageReaders.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "catalogue/HexDigit.h"

namespace {

constexpr size_t kHexRecordOverhead = 5;  // count, address high, address low, type, checksum
constexpr uint8_t kHexData = 0x00;
constexpr uint8_t kHexExtendedLinear = 0x04;
constexpr size_t kSRecordHeader = 4;  // count and a 24-bit address
constexpr uint8_t kSRecordSum = 0xFF;

uint8_t Sum(const std::vector<uint8_t>& bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = uint8_t(sum + b);
  return sum;
}

bool IsS2(std::string_view line) {
  return line.size() >= 2 && (line[0] == 'S' || line[0] == 's') && line[1] == '2';
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return std::string_view();
  const size_t last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// Unsigned number with automatic base, as the C library reads it, but the whole text must be
// the number and it must fit in 32 bits.
bool ParseWord(std::string_view digits, uint32_t& word) {
  if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0]))) return false;
  const std::string text(digits);  // strtoull needs the terminator
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value > UINT32_MAX) return false;
  word = uint32_t(value);
  return true;
}

}  // namespace

bool DecodeHexRecord(std::string_view text, size_t from, std::vector<uint8_t>& bytes,
                     ReadFault& fault) {
  bytes.clear();
  if (from > text.size() || (text.size() - from) % 2 != 0) {
    fault = ReadFault::OddLength;
    return false;
  }
  for (size_t i = from; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) {
      fault = ReadFault::BadDigit;
      return false;
    }
    bytes.push_back(uint8_t(high << 4 | low));
  }
  return true;
}

bool ReadIntelHex(const TextLines& lines, CRegionMap& map, CReadError& error) {
  uint32_t upper = 0;
  std::vector<uint8_t> rec;
  size_t pos = 0;
  size_t lineNo = 0;
  for (std::string_view line; lines.Next(pos, line);) {
    ++lineNo;
    if (line.empty()) {
      error = CReadError(ReadFault::EmptyLine, lineNo);
      return false;
    }
    // The first character is the record mark; it is not checked.
    ReadFault fault = ReadFault::None;
    if (!DecodeHexRecord(line, 1, rec, fault)) {
      error = CReadError(fault, lineNo);
      return false;
    }
    if (rec.size() < kHexRecordOverhead || rec.size() != rec[0] + kHexRecordOverhead) {
      error = CReadError(ReadFault::Length, lineNo);
      return false;
    }
    if (Sum(rec) != 0) {
      error = CReadError(ReadFault::Checksum, lineNo);
      return false;
    }
    const uint8_t type = rec[3];
    if (type == kHexData) {
      const uint32_t address = upper + (uint32_t(rec[1]) << 8) + rec[2];
      if (!map.Place(address, rec.data() + 4, rec[0])) {
        error = CReadError(ReadFault::OutsideRegions, lineNo);
        return false;
      }
    } else if (type == kHexExtendedLinear) {
      if (rec[0] < 2) {
        error = CReadError(ReadFault::Length, lineNo);
        return false;
      }
      upper = (uint32_t(rec[4]) << 8 | rec[5]) << 16;
    }
  }
  return true;
}

bool ReadSRecords(const TextLines& lines, CRegionMap& map, CReadError& error) {
  std::vector<uint8_t> rec;
  size_t pos = 0;
  size_t lineNo = 0;
  for (std::string_view line; lines.Next(pos, line);) {
    ++lineNo;
    if (!IsS2(line)) continue;
    ReadFault fault = ReadFault::None;
    if (!DecodeHexRecord(line, 2, rec, fault)) {
      error = CReadError(fault, lineNo);
      return false;
    }
    // The count covers address, data and checksum; an S2 record has at least the address
    // and the checksum.
    if (rec.size() < kSRecordHeader + 1 || rec.size() != rec[0] + 1u) {
      error = CReadError(ReadFault::Length, lineNo);
      return false;
    }
    if (Sum(rec) != kSRecordSum) {
      error = CReadError(ReadFault::Checksum, lineNo);
      return false;
    }
    const uint32_t address = uint32_t(rec[1]) << 16 | uint32_t(rec[2]) << 8 | rec[3];
    if (!map.Place(address, rec.data() + kSRecordHeader, rec.size() - kSRecordHeader - 1)) {
      error = CReadError(ReadFault::OutsideRegions, lineNo);
      return false;
    }
  }
  return true;
}

bool ReadDspWordList(const TextLines& lines, std::vector<uint32_t>& words, CReadError& error) {
  words.clear();
  bool headerSeen = false;
  size_t pos = 0;
  size_t lineNo = 0;
  for (std::string_view raw; lines.Next(pos, raw);) {
    ++lineNo;
    const std::string_view line = Trim(raw);
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.substr(0, 2) == "//") continue;
    if (!headerSeen) {
      headerSeen = true;
      continue;
    }
    uint32_t word = 0;
    if (!ParseWord(Trim(line.substr(0, comma)), word)) {
      error = CReadError(ReadFault::BadNumber, lineNo);
      return false;
    }
    words.push_back(word);
  }
  return true;
}
