// Parsers of the image file formats given on the command line. They do no I/O: they take the
// file's lines and fill a region map or a word list, or say which line is wrong and why.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/ReadError.h"
#include "catalogue/RegionMap.h"
#include "catalogue/TextLines.h"

// Decodes the hexadecimal digits of one record (either case); false with OddLength or
// BadDigit in fault.
bool DecodeHexRecord(std::string_view text, size_t from, std::vector<uint8_t>& bytes,
                     ReadFault& fault);

// Intel HEX: data (00) and extended linear address (04) records; every other record type is
// skipped and reading goes on to the last line, so records after the end-of-file record (01)
// still load. A file with data records but without an end-of-file record is refused as cut
// short.
bool ReadIntelHex(const TextLines& lines, CRegionMap& map, CReadError& error);

// Motorola S-records: the data of S2 lines (24-bit addresses) only; S0, S1 and S3 lines and
// any other text are skipped. A file with data records (S1 to S3) is refused as cut short
// unless a count record (S5, S6) or a termination record (S7 to S9) closes it; a count record
// must give the number of data records before it, and no data record may follow the first
// closing record. srec_cat ends its files with an S5 count record alone.
bool ReadSRecords(const TextLines& lines, CRegionMap& map, CReadError& error);

// DSP word list: a header line, then one word per line before the first ","; lines without
// a "," and "//" comments are skipped. Numbers are decimal, "0x" hexadecimal or "0" octal.
// A list that stops without a line end inside a number, before its ",", is refused as cut
// short; a cut at a line end leaves a shorter list that nothing in the format tells apart.
bool ReadDspWordList(const TextLines& lines, std::vector<uint32_t>& words, CReadError& error);
