// The file operations under the loader's own files (settings backups, the run report and
// history): private folders, files that appear whole or not at all, appends in one write.
// Each system's calls are in its own file (SafeFilesPosix.cpp, SafeFilesWin.cpp); reasons
// are in the system's words and nothing is logged.
#pragma once

#include <wx/string.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace safefiles {

// A path as the system's calls take it: UTF-16 on Windows, so any user's folder works,
// bytes elsewhere.
using SystemPath = std::filesystem::path::string_type;
SystemPath ToSystemPath(const wxString& path);

// The system's text for an errno value.
wxString SystemReason(int error);

// Flags and mode that make a new file private to the user, never replacing a file or
// following a link (Windows: the folder's access list already keeps it private).
extern const int kCreateNewFlags;
extern const int kCreateNewMode;
// open(2) or _wopen: a descriptor, or -1 with errno set.
int OpenSystemPath(const SystemPath& path, int flags, int mode);
// Writes bytes whole, puts them on the disk and closes fd (also on failure). False with
// reason.
bool WriteAndClose(int fd, const std::string& bytes, wxString& reason);
int RemoveSystemPath(const SystemPath& path);
FILE* OpenForReading(const SystemPath& path);

// The folder and any missing parent, private to the user (0700); a folder of ours that
// others can read is closed. False with reason.
bool MakePrivateFolder(const wxString& folder, wxString& reason);
// So that a file made or renamed in folder survives a crash; nothing on Windows, where
// the write-through move stands for it.
void SyncFolder(const wxString& folder);

// Puts bytes at path through a temporary file beside it that then replaces path: a reader
// sees the old file or the new one, whole, never a part. False with reason; the temporary
// file is gone either way.
bool WriteWholeFile(const wxString& path, const std::string& bytes, wxString& reason);

// Adds whole lines to the end of path in one write, so lines of two programs appending at
// once do not interleave; the file is created private to the user (0600) and never through a
// link. They land whole or not at all: a write the disk cuts short is taken back, and a last
// line left without its end (a writer that died) is ended first. False with reason.
bool AppendToPrivateFile(const wxString& path, const std::string& lines, wxString& reason);

}  // namespace safefiles
