// What each system's file (SafeFilesPosix.cpp, SafeFilesWin.cpp) gives the whole-or-nothing
// writes of SafeFiles.cpp besides the calls SafeFiles.h names. Only those three files
// include it.
#pragma once

#include <cstdint>

#include "settings/SafeFiles.h"

namespace safefiles {

// Open flags of an append that also reads the file's last byte (whether it ends inside a
// line).
extern const int kAppendFlags;
// The mode of a report the user asked for: readable as any file the user makes.
extern const int kReportMode;
// Puts what was written to fd on the disk; 0 or -1 with errno set.
int SyncFile(int fd);
// lseek with 64-bit offsets; the new offset, or -1.
int64_t Seek(int fd, int64_t offset, int whence);
// Cuts fd's file to size bytes; 0 or -1.
int Truncate(int fd, int64_t size);
// Moves temporary onto final, replacing it; 0 or an errno value.
int Replace(const SystemPath& temporary, const SystemPath& final);

}  // namespace safefiles
