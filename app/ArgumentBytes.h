// Command-line arguments and file names as the bytes the system passed. A file name that
// is not valid UTF-8 is still a file name: its invalid bytes are carried in the string as
// private-use characters and turned back into the same bytes when the file is opened.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

// Makes every conversion of a wxString to a file name (fn_str, wxFFile ...) give back the
// original bytes of strings made by ArgumentsFromBytes. Call once at start-up.
void KeepFileNameBytes();

// argv as strings, every argument kept, in order; valid UTF-8 reads as itself.
std::vector<wxString> ArgumentsFromBytes(int argc, char** argv);

// argv with every argument that is not valid UTF-8 replaced by its readable form (invalid
// bytes as "?"), for code that would otherwise drop it.
std::vector<std::string> ReadableArguments(int argc, char** argv);
