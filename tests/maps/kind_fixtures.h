#pragma once

#include "layer_fixtures.h"
#include "pictures.h"
#include "platform/surfaces.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvane::testing {

// A layer's base header record as files before version 220 hold it: single-byte strings, the
// settings as one block, the offset as extended values; visible, printable, no offset, default
// colours, no legend header.
inline QByteArray OldBaseRecord(int32_t version, const QString& name, int32_t imType) {
    auto s = LayerStreamer(version);
    s->WriteANSIString(name);
    s->WriteANSIString(QString());
    const uint8_t act[16] = {1, 1, 0, 0};
    s->WriteBuffer(act, 16);
    if (version >= 201)
        s->WriteInteger(0); // snap base
    s->WriteInteger(0);     // visible in the legend
    if (version < 200) {
        s->WriteInteger(0); // the two edit flags
        s->WriteInteger(0);
    }
    s->WriteInteger(imType);
    const uint8_t offset[24] = {};
    s->WriteBuffer(offset, 24);
    if (version >= 200) {
        s->WriteLongword(kDefaultSelectionColor);
        s->WriteLongword(kDefaultNodeColor);
    }
    if (version >= 207)
        s->WriteInteger(lpbCENTROID);
    if (version >= 218)
        s->WriteANSIString(QString());
    return StreamBytes(*s);
}

// The header record of l written at 221 and cut short fails inside the streamer when a new layer
// of its kind reads it.
template <class T> void ExpectCutHeaderRefused(const T& l) {
    auto s = LayerStreamer(221);
    l.SaveHeaderToStreamer(*s, true);
    const QByteArray bytes = StreamBytes(*s);
    T cut;
    EXPECT_THROW(cut.LoadHeaderFromStreamer(*StreamerOver(bytes.left(bytes.size() - 3), 221), true),
                 EReadError);
}

} // namespace corvane::testing
