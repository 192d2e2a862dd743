/*
 * Builds in memory the bytes of a map file of a chosen version from a plain TOldMapFields
 * description, so that readers of old versions can be tested. OldMapFile sets TStreamer::Version
 * first, and every helper reads that value to decide field by field what to write. OldMapFile
 * writes a zero-filled header, the projection block, the limits, the scroll settings, the scale
 * pool, the bookmarks, the frame, the texts and the list of layer kinds, and then one record per
 * layer through old_map::Layer. From kMapDirectoryVersion on, room for a directory of start and
 * length pairs is reserved before the layers and filled in once their positions are known. At the
 * end the stream is copied out and the total length is patched into the header.
 */
#pragma once

// Map files of any version laid out field by field as the reader of that version expects them,
// for the versions the writer no longer writes. Layers are empty range layers and clones.
#include "foundation/core/points.h"
#include "foundation/geo/projections/projection.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "maps/map.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstring>
#include <memory>
#include <vector>

namespace corvane::testing {

// One layer as OldMapFile writes it. Kind goes into the kind list and also picks the clone branch
// or the range branch in Layer. Of the remaining fields only Name and ImType reach the record;
// everything else Layer writes is a fixed empty value.
struct TOldLayer {
    int32_t Kind = ldsRangeMapLayer;
    QString Name;
    int32_t ImType = litAREA;
    // Clones only.
    int32_t MasterIndex = 0;
};

// Map-level values for OldMapFile. The defaults are non-empty, so a reader test can compare what
// it reads back, and Version decides which fields are written at all.
struct TOldMapFields {
    // Written as decimal text into the header and copied to the streamer. 213 is below 220, so
    // strings are written as ANSI by default.
    int32_t Version = 213;
    QString ShortName = QStringLiteral("Stereo");
    double Scale = 250000;
    // Written as a coordinate box from version 200, and before that as four floats narrowed from
    // these doubles.
    TDoubleBox Limits{{15.0, 49.0}, {24.0, 54.5}};
    int32_t ScrollMode = smTRUECENTER;
    int32_t ScaleOnResize = 1;
    // Written as a count followed by each value in order.
    std::vector<int32_t> Pool{50000, 25000, 100000};
    double MinScale = 5000, MaxScale = 9000000;
    TArrayOfMapBookmark Bookmarks{
        {QStringLiteral("Kraków"), 50000, {0.35, 0.87}, true, false, true, false, 640, 480}};
    // Four integers, written in every version; FrameAuto follows them only from 209.
    TIntBox Frame{{-300, 200}, {400, -100}};
    int32_t FrameAuto = 0;
    QString Comment = QStringLiteral("uwagi"), Title = QStringLiteral("Mapa Polski"),
            AssocDoc = QStringLiteral("opis.txt");
    TColorRef BackColor = 0x00FFEEDD;
    int32_t UnloadStrategy = 3, UnloadDelay = 45;
    // Each entry adds one kind after the map fields and one record after the kind list, in this
    // order.
    std::vector<TOldLayer> Layers;
};

namespace old_map {

// Strings are ANSI before version 220 and wide from then on. A few fields of records older than
// 111 and 106 bypass this and are always ANSI.
inline void Str(TStreamer& s, const QString& t) {
    if (s.Version < 220)
        s.WriteANSIString(t);
    else
        s.WriteWidestring(t);
}

// From version 111 the scale comes first, a 1.0 follows it from 204, and from 112 an empty string
// and five fixed integers come before the projection name. Before 111 the name comes first,
// followed by the scale and three zeros. The parameter list and, from 206, the ellipsoid name and
// two numbers come from a projection created from ShortName. p is dereferenced without a check, so
// ShortName must name a projection that CreateProjection can create.
inline void Projection(TStreamer& s, const TOldMapFields& f) {
    const int32_t v = s.Version;
    std::unique_ptr<TProjection> p = CreateProjection(f.ShortName);
    if (v >= 111) {
        s.WriteDoubleLegacy(f.Scale);
        if (v >= 204)
            s.WriteDoubleLegacy(1.0);
        s.WriteDoubleLegacy(0);
        s.WriteDoubleLegacy(0);
        if (v >= 112) {
            Str(s, QString());
            s.WriteInteger(1);
            s.WriteInteger(0);
            s.WriteInteger(102);
            s.WriteInteger(2);
            s.WriteInteger(0);
        }
        Str(s, f.ShortName);
    } else {
        s.WriteANSIString(f.ShortName);
        s.WriteDoubleLegacy(f.Scale);
        s.WriteDoubleLegacy(0);
        s.WriteDoubleLegacy(0);
        s.WriteDoubleLegacy(0);
    }
    s.WriteInteger(p->GetNoParams());
    // Parameters are numbered from 1 to GetNoParams, not from 0.
    for (int i = 1; i <= p->GetNoParams(); ++i)
        Str(s, p->GetParam(i));
    if (v >= 206) {
        Str(s, p->EllipsParams().Name);
        s.WriteDoubleLegacy(p->EllipsParams().a);
        s.WriteDoubleLegacy(p->EllipsParams().UserF);
    }
}

// Writes one layer record. The common part is the name, an empty string, an activity block (seven
// integers from 220, 16 bytes before), version-gated integers, the image type, an offset, two
// colours from 200, and drawer counts that are all zero. A clone then writes only MasterIndex; any
// other kind writes empty data-source and range fields. A closing zero ends every record.
inline void Layer(TStreamer& s, const TOldLayer& l) {
    const int32_t v = s.Version;
    Str(s, l.Name);
    Str(s, QString());
    if (v >= 220) {
        for (int32_t x : {1, 1, 1, 0, 0, 0, 0})
            s.WriteInteger(x);
    } else {
        // Only the first three bytes are 1; the other thirteen stay zero.
        uint8_t act[16] = {1, 1, 1};
        s.WriteBuffer(act, sizeof act);
    }
    if (v >= 201)
        s.WriteInteger(0);
    if (v >= 104) {
        s.WriteInteger(1);
        // Two more integers, and before 106 an ANSI string, exist only in records older than 200.
        if (v < 200) {
            s.WriteInteger(0);
            s.WriteInteger(0);
            if (v < 106)
                s.WriteANSIString(QString());
        }
    }
    s.WriteInteger(l.ImType);
    if (v >= 220) {
        s.WriteDoubleLegacy(0);
        s.WriteDoubleLegacy(0);
    } else {
        // Before 220 the offset takes 24 zero bytes in place of the two doubles.
        const uint8_t offset[24] = {};
        s.WriteBuffer(offset, sizeof offset);
    }
    if (v >= 200) {
        s.WriteLongword(0x7F00FF);
        s.WriteLongword(0x7F7F7F);
    }
    if (v >= 207)
        s.WriteInteger(0);
    if (v >= 218)
        Str(s, QString());
    // Empty automatic drawers, and manual ones from 200.
    s.WriteInteger(0);
    s.WriteInteger(0);
    if (v >= 200) {
        s.WriteInteger(0);
        s.WriteInteger(0);
    }
    if (l.Kind == ldsClonedMapLayer) {
        s.WriteInteger(l.MasterIndex);
    } else {
        // The data-source fields, in the order the DataSourceLayerRecord test counts them: three
        // names, mode 1, seven option bytes, an integer, the stamp as an eight-byte double, a
        // string and five integers. One more string follows from 107.
        for (int i = 0; i < 3; ++i)
            Str(s, QString());
        s.WriteInteger(1);
        const uint8_t options[7] = {};
        s.WriteBuffer(options, sizeof options);
        s.WriteInteger(0);
        s.WriteDouble(0);
        Str(s, QString());
        for (int i = 0; i < 5; ++i)
            s.WriteInteger(0);
        if (v >= 107)
            Str(s, QString());
        // Then five strings from 105 and three before. This matches the expression and legend
        // header strings of the older-record range test.
        for (int i = 0; i < (v >= 105 ? 5 : 3); ++i)
            Str(s, QString());
        // Three zeros take the places where the older-record range test writes the placement and
        // the counts of the two series, so both series are empty.
        s.WriteInteger(0);
        s.WriteInteger(0);
        s.WriteInteger(0);
    }
    // Closing zero, written after either branch.
    s.WriteInteger(0);
}

} // namespace old_map

inline QByteArray OldMapFile(const TOldMapFields& f) {
    using namespace old_map;
    TStreamer s(std::make_unique<TMemStream>(0));
    const int32_t v = f.Version;
    s.Version = v;
    // The header stays zero except for a signature from byte 1, the version text from byte 6 (for
    // example "213" fills bytes 6 to 8) and a 1 at byte 36. Bytes 16 to 19 are overwritten with
    // the file length at the very end.
    uint8_t header[kMapFileHeaderSize] = {};
    std::memcpy(header + 1, "TELOR", 5);
    const QByteArray text = QByteArray::number(v);
    std::memcpy(header + 6, text.constData(), size_t(text.size()));
    header[36] = 1;
    s.WriteBuffer(header, sizeof header);
    // From version 111 an integer comes before the projection block.
    if (v >= 111)
        s.WriteInteger(0);
    Projection(s, f);
    if (v >= 200) {
        s.WriteCoordBox(f.Limits);
    } else {
        // The order is P1.x, P1.y, P2.x, P2.y, each one narrowed to float.
        for (double x : {f.Limits.P1.x, f.Limits.P1.y, f.Limits.P2.x, f.Limits.P2.y})
            s.WriteSingle(float(x));
    }
    s.WriteInteger(f.ScrollMode);
    s.WriteInteger(f.ScaleOnResize);
    s.WriteInteger(int32_t(f.Pool.size()));
    for (int32_t p : f.Pool)
        s.WriteInteger(p);
    if (v >= 110) {
        s.WriteDoubleLegacy(f.MinScale);
        s.WriteDoubleLegacy(f.MaxScale);
    }
    // Each bookmark is written as its name, its scale, its centre (doubles from 200, floats
    // before), four flag bytes and the control size.
    s.WriteInteger(int32_t(f.Bookmarks.size()));
    for (const TMapBookmark& b : f.Bookmarks) {
        Str(s, b.Name);
        s.WriteDoubleLegacy(b.Scale);
        if (v >= 200) {
            s.WriteDouble(b.Center.x);
            s.WriteDouble(b.Center.y);
        } else {
            s.WriteSingle(float(b.Center.x));
            s.WriteSingle(float(b.Center.y));
        }
        // One byte each, 1 or 0, in the order KeepCenter, KeepScale, KeepRange, DefaultForOpen.
        for (bool flag : {b.KeepCenter, b.KeepScale, b.KeepRange, b.DefaultForOpen})
            s.WriteByte(flag ? 1 : 0);
        s.WriteInteger(b.ControlWidth);
        s.WriteInteger(b.ControlHeight);
    }
    for (int32_t x : {f.Frame.P1.x, f.Frame.P1.y, f.Frame.P2.x, f.Frame.P2.y})
        s.WriteInteger(x);
    if (v >= 209)
        s.WriteInteger(f.FrameAuto);
    Str(s, f.Comment);
    if (v >= 103)
        Str(s, f.Title);
    if (v >= 108)
        s.WriteInteger(int32_t(f.BackColor));
    if (v >= 109)
        Str(s, f.AssocDoc);
    if (v >= 219) {
        s.WriteInteger(f.UnloadStrategy);
        s.WriteInteger(f.UnloadDelay);
    }
    // All layer kinds are written together before the first layer record.
    s.WriteInteger(int32_t(f.Layers.size()));
    for (const TOldLayer& l : f.Layers)
        s.WriteInteger(l.Kind);
    // Start of the directory. From kMapDirectoryVersion, two zero integers per layer reserve its
    // room.
    const int64_t directory = s.Position();
    if (v >= kMapDirectoryVersion)
        for (size_t i = 0; i < 2 * f.Layers.size(); ++i)
            s.WriteInteger(0);
    std::vector<int32_t> places;
    for (const TOldLayer& l : f.Layers) {
        const int64_t start = s.Position();
        Layer(s, l);
        // Each layer adds its start offset and its byte length in layer order; for example, a
        // layer starting at 900 that is 120 bytes long adds 900 and then 120. Offsets are narrowed
        // to int32.
        places.push_back(int32_t(start));
        places.push_back(int32_t(s.Position() - start));
    }
    const int64_t end = s.Position();
    // Rewriting the reserved zeros moves the position back into the file, which is why end is
    // taken before this step.
    if (v >= kMapDirectoryVersion) {
        s.SetPosition(directory);
        for (int32_t x : places)
            s.WriteInteger(x);
    }
    // The size is fixed at end before the whole stream is read back from position 0 into bytes.
    s.SetSize(end);
    QByteArray bytes(qsizetype(end), '\0');
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), end);
    const int32_t size = int32_t(end);
    // The length goes into bytes 16 to 19 in host byte order, in the copy, after the stream was
    // read out.
    std::memcpy(bytes.data() + 16, &size, 4);
    return bytes;
}

} // namespace corvane::testing
