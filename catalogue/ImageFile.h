// The only file access of the image readers: a regular file read whole, as bytes or as text.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/ReadError.h"
#include "catalogue/TextLines.h"

// Text image files above this size are refused unread: eight times the largest memory a file
// describes (the LW82R's 8 MiB address space), room for S-records of four data bytes each.
constexpr size_t kMaxTextFileBytes = size_t(64) << 20;

// Reads the regular file at path whole. Anything else (a folder, a FIFO, a device) is refused
// without being read or waited on, a file above maxBytes before any of it is read, and one
// that gives fewer bytes than its size said as changed while being read.
bool ReadFileBytes(const wxString& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   CReadError& error);

// Reads a text image file up to kMaxTextFileBytes the way the toolkit's text files are read:
// a UTF-8 byte-order mark is skipped and UTF-16 with its byte-order mark is decoded, so a file
// saved by a Windows editor reads like any other. Characters beyond ASCII become "?", which
// no record accepts as a digit. Other text is taken byte for byte.
bool ReadFileText(const wxString& path, TextLines& lines, CReadError& error);
