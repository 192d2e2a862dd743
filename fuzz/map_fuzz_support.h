#pragma once

#include "fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "maps/map.h"

#include <memory>

namespace corvane::fuzz {

// A streamer over a copy of the bytes, at their start.
inline std::unique_ptr<TStreamer> StreamerOver(const QByteArray& bytes) {
    auto s = std::make_unique<TStreamer>(std::make_unique<TMemStream>(0));
    s->WriteBuffer(bytes.constData(), bytes.size());
    s->SetSize(bytes.size());
    s->SetPosition(0);
    return s;
}

// The map file as the map writes it.
inline QByteArray SavedMap(TMap& m) {
    TStreamer s(std::make_unique<TMemStream>(0));
    m.SaveToStreamer(s);
    QByteArray b(qsizetype(s.Position()), Qt::Uninitialized);
    s.SetPosition(0);
    s.ReadBuffer(b.data(), b.size());
    return b;
}

// Reads a map file (with the read-ahead loader when ahead); a map that loads is written back and
// read again, the other way.
inline void LoadAndReload(const QByteArray& file, const QByteArray& password, bool ahead) {
    TMap m;
    m.Pass = password;
    try {
        m.LoadFromStreamer(*StreamerOver(file), ahead);
    } catch (const Exception&) {
        return;
    }
    try {
        const QByteArray again = SavedMap(m);
        TMap back;
        back.Pass = password;
        back.LoadFromStreamer(*StreamerOver(again), !ahead);
    } catch (const Exception&) {
    }
}

} // namespace corvane::fuzz
