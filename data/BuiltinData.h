// The firmware images, module loaders, boot-loader data and licence text built into the
// program: read-only bytes mapped from the executable, valid for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>

enum class BuiltinId {
#define LOADER_BLOB(name, size, shape) name,
#include "data/BuiltinFiles.def"
#undef LOADER_BLOB
  licence,     // the licence agreement, UTF-8 HTML
  licence_de,  // the same in German
  count
};

struct BuiltinBlob {
  const uint8_t* data;  // 16-byte aligned, so DSP images can be read as 32-bit words
  uint32_t size;
};

BuiltinBlob GetBuiltin(BuiltinId id);
