// Raw image files for the program-from-file cases of the programmer tests.
#pragma once

#include <gtest/gtest.h>
#include <wx/ffile.h>

#include <string>

namespace programmertest {

// A raw file of size patterned bytes in the test's temporary folder; returns its path.
inline wxString WriteRawFile(const std::string& name, size_t size) {
  const wxString path = wxString(testing::TempDir()) + name;
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 256);
  wxFFile file(path, "wb");
  file.Write(bytes.data(), bytes.size());
  return path;
}

}  // namespace programmertest
