// Table from BuiltinId to the start and end symbols of the assembler file that embeds the data.
#include "data/BuiltinData.h"

#define LOADER_BLOB(name, size, shape) \
  extern const uint8_t loader_blob_##name##_start[], loader_blob_##name##_end[];
extern "C" {
#include "data/BuiltinFiles.def"
LOADER_BLOB(licence, 0, Opaque)
LOADER_BLOB(licence_de, 0, Opaque)
}
#undef LOADER_BLOB

namespace {

struct BlobRange {
  const uint8_t* start;
  const uint8_t* end;
};

constexpr BlobRange kBlobs[] = {
#define LOADER_BLOB(name, size, shape) {loader_blob_##name##_start, loader_blob_##name##_end},
#include "data/BuiltinFiles.def"
    // clang-format off
    LOADER_BLOB(licence, 0, Opaque)
    LOADER_BLOB(licence_de, 0, Opaque)
// clang-format on
#undef LOADER_BLOB
};
static_assert(sizeof kBlobs / sizeof kBlobs[0] == size_t(BuiltinId::count));

}  // namespace

BuiltinBlob GetBuiltin(BuiltinId id) {
  const BlobRange& r = kBlobs[size_t(id)];
  return {r.start, uint32_t(r.end - r.start)};
}
