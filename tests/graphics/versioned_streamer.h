#pragma once

#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"

#include <memory>

namespace corvane::testing {

// A streamer over an empty memory stream, at a format version.
inline std::unique_ptr<TStreamer> VersionedMemStreamer(int32_t version) {
    auto s = std::make_unique<TStreamer>(std::make_unique<TMemStream>(0));
    s->Version = version;
    return s;
}

} // namespace corvane::testing
