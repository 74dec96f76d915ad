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
constexpr uint8_t kHexEndOfFile = 0x01;
constexpr uint8_t kHexExtendedLinear = 0x04;
constexpr uint8_t kSRecordSum = 0xFF;

uint8_t Sum(const std::vector<uint8_t>& bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = uint8_t(sum + b);
  return sum;
}

// The record type digit of an S-record line ('0' to '9'), or 0 for any other line.
char SRecordType(std::string_view line) {
  if (line.size() < 2 || (line[0] != 'S' && line[0] != 's')) return 0;
  return line[1] >= '0' && line[1] <= '9' ? line[1] : 0;
}

bool IsDataRecord(char type) { return type == '1' || type == '2' || type == '3'; }
bool IsCountRecord(char type) { return type == '5' || type == '6'; }
bool IsTerminationRecord(char type) { return type == '7' || type == '8' || type == '9'; }

// Bytes of the address field: S5 and S9 carry 16 bits, S2, S6 and S8 24, S7 32. For a count
// record the "address" is the count.
size_t SRecordAddressBytes(char type) {
  switch (type) {
    case '2':
    case '6':
    case '8':
      return 3;
    case '7':
      return 4;
    default:
      return 2;
  }
}

uint32_t BigEndian(const uint8_t* bytes, size_t n) {
  uint32_t value = 0;
  for (size_t i = 0; i < n; ++i) value = value << 8 | bytes[i];
  return value;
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
  bool ended = false;
  bool hasData = false;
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
      hasData = true;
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
    } else if (type == kHexEndOfFile) {
      ended = true;
    }
  }
  // Without it, a file cut at a line end reads as a whole image with the rest erased. A file
  // without any data is left to the caller, which refuses it as holding nothing to program.
  if (!ended && hasData) {
    error = CReadError(ReadFault::NoEndRecord, 0);
    return false;
  }
  return true;
}

bool ReadSRecords(const TextLines& lines, CRegionMap& map, CReadError& error) {
  std::vector<uint8_t> rec;
  size_t dataRecords = 0;  // S1, S2 and S3 lines so far: what a count record counts
  size_t closingLine = 0;  // the first count or termination record; 0 before it
  size_t pos = 0;
  size_t lineNo = 0;
  for (std::string_view line; lines.Next(pos, line);) {
    ++lineNo;
    const char type = SRecordType(line);
    // Data past the record that closes the file is not part of it: two files run together,
    // or a count written early, whose tail would load over erased flash as if whole.
    if (IsDataRecord(type) && closingLine != 0) {
      error = CReadError(ReadFault::DataAfterEnd, lineNo);
      error.m_endLine = closingLine;
      return false;
    }
    if (IsDataRecord(type)) ++dataRecords;
    if (type != '2' && !IsCountRecord(type) && !IsTerminationRecord(type)) continue;
    ReadFault fault = ReadFault::None;
    if (!DecodeHexRecord(line, 2, rec, fault)) {
      error = CReadError(fault, lineNo);
      return false;
    }
    // The count covers address, data and checksum; every record has at least the address
    // and the checksum, and a count record nothing more.
    const size_t addressBytes = SRecordAddressBytes(type);
    if (rec.size() < 1 + addressBytes + 1 || rec.size() != rec[0] + 1u ||
        (IsCountRecord(type) && rec.size() != 1 + addressBytes + 1)) {
      error = CReadError(ReadFault::Length, lineNo);
      return false;
    }
    if (Sum(rec) != kSRecordSum) {
      error = CReadError(ReadFault::Checksum, lineNo);
      return false;
    }
    const uint32_t address = BigEndian(rec.data() + 1, addressBytes);
    if (IsCountRecord(type) && address != dataRecords) {
      error = CReadError(ReadFault::CountMismatch, lineNo);
      error.m_expectedSize = address;
      error.m_actualSize = dataRecords;
      return false;
    }
    if (type != '2') {
      if (closingLine == 0) closingLine = lineNo;
      continue;
    }
    const size_t header = 1 + addressBytes;
    if (!map.Place(address, rec.data() + header, rec.size() - header - 1)) {
      error = CReadError(ReadFault::OutsideRegions, lineNo);
      return false;
    }
  }
  // A file cut at a line end has lost its closing record with whatever data came before it.
  // One without any data record (empty, or in another format) is left to the caller.
  if (closingLine == 0 && dataRecords != 0) {
    error = CReadError(ReadFault::NoClosingRecord, 0);
    return false;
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
    // The list has no count and no end line, so a cut at a line end cannot be seen; a cut
    // inside the last line can: the text stops in a number that never got its ",".
    if (comma == std::string_view::npos && pos == lines.Text().size() && !lines.LastLineEnded() &&
        !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      error = CReadError(ReadFault::CutInWord, lineNo);
      return false;
    }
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
