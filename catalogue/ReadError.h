// CReadError: why an image file was rejected, and on which line, for the log and the message box.
#pragma once

#include <wx/string.h>

#include <cstddef>

enum class ReadFault {
  None,
  CannotOpen,       // the file cannot be opened or read
  NotRegularFile,   // a folder, FIFO, device or socket: never read, as it may block or not end
  TooLarge,         // more bytes than the module (or any image in this format) can take
  WrongSize,        // a raw image of a fixed size has another length
  NoData,           // nothing in the file for the part of the module that is programmed
  EmptyLine,        // an Intel HEX file with an empty line
  OddLength,        // a record with an odd number of hexadecimal digits
  BadDigit,         // a record with a character that is no hexadecimal digit
  Length,           // a record whose length does not match its byte count
  Checksum,         // a record whose checksum does not add up
  OutsideRegions,   // a data record that fits no memory region of the module
  BadNumber,        // a DSP word list entry that is no 32-bit number
  NoEndRecord,      // an Intel HEX file without its end-of-file record: cut short
  NoClosingRecord,  // an S-record file without a count or termination record: cut short
  CountMismatch,    // an S-record count record that disagrees with the data records before it
  DataAfterEnd,     // an S-record data record after the count or termination record
  CutInWord,        // a DSP word list that ends inside a word, before its ",": cut short
  Changed,          // the file gave fewer bytes than its size: it changed while being read
};

class CReadError {
 public:
  CReadError() = default;
  CReadError(ReadFault fault, size_t line) : m_fault(fault), m_line(line) {}

  // "line 12: checksum error", or the fault alone when the whole file is at fault; English
  // for the log, translated for the user.
  wxString Describe(bool translate = false) const;

  ReadFault m_fault = ReadFault::None;
  size_t m_line = 0;          // 1-based; 0 = the file as a whole
  size_t m_actualSize = 0;    // WrongSize and TooLarge; CountMismatch: the records found
  size_t m_expectedSize = 0;  // WrongSize; TooLarge: the largest size taken; CountMismatch:
                              // the count the record gives
  size_t m_endLine = 0;       // DataAfterEnd: the line of the count or termination record
  wxString m_module;          // NoData: the module's name
};
