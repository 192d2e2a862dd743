#pragma once

// Data-source layers over tables held in memory: a keyed table of parcels with their geometry
// blobs, a map that owns its layers and names its file, and streams of layer records.

#include "data/memory_table.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/geom_builders.h"
#include "maps/range_layer.h"

#include <memory>
#include <vector>

namespace corvane::testing {

using test::I;
using test::kNull;
using test::S;

// The geometry blob of an object with the nodes given in degrees.
inline TVariant BlobOf(int imType, const std::vector<TDoublePoint>& degrees) {
    QByteArray blob;
    GeomDeg(imType, degrees)->SaveGeometryBlob(blob);
    return TVariant::FromAnsiString(blob);
}

// A square area of side 1 degree with its lower left corner at (x, y) degrees.
inline TVariant SquareBlob(double x, double y) {
    return BlobOf(kImArea, {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}});
}

// A map that owns its layers (1-based) and has a file.
class TSourceMap : public ILayerMap {
public:
    QString FileName;

    template <class T> T* Add(std::unique_ptr<T> layer) {
        T* l = layer.get();
        l->SetParentMap(this);
        Layers.push_back(std::move(layer));
        return l;
    }
    int NoLayers() const override { return int(Layers.size()); }
    TMapLayer* GetLayer(int n) const override { return Layers[size_t(n - 1)].get(); }
    bool IsLayerVisible(int, bool) const override { return true; }
    QString MapFileName() const override { return FileName; }

    std::vector<std::unique_ptr<TMapLayer>> Layers;
};

// The table "/data/parcels.dbf": ID (key), KIND, AREA, CLASS, GEOM. Row i (from 1) has a square
// at (i, 50) degrees.
class TParcels {
public:
    static inline const QString Name = QStringLiteral("/data/parcels.dbf");

    TParcels()
        : Table(Db.Add(Name,
                       {{QStringLiteral("ID"), kUniInteger, 10},
                        {QStringLiteral("KIND"), kUniText, 20},
                        {QStringLiteral("AREA"), kUniNumber, 12},
                        {QStringLiteral("CLASS"), kUniInteger, 4},
                        {QStringLiteral("GEOM"), kUniBlob, 10}},
                       {1})) {}

    void AddParcel(int64_t id, const TVariant& kind, const TVariant& area, const TVariant& cls) {
        Table.AddRow({I(id), kind, area, cls, SquareBlob(double(id), 50)});
    }
    // The row of key id, whose fields the test may change.
    TArrayOfVariant& Row(int64_t id) {
        for (size_t k = 0; k < Table.Rows.size(); ++k)
            if (Table.Live[k] && Table.Rows[k][0].IntValue() == id)
                return Table.Rows[k];
        throw ERangeError(QStringLiteral("no parcel %1").arg(id));
    }
    void Remove(int64_t id) {
        for (size_t k = 0; k < Table.Rows.size(); ++k)
            if (Table.Live[k] && Table.Rows[k][0].IntValue() == id)
                Table.Live[k] = false;
    }

    test::TMemoryDatabase Db;
    test::TMemoryTableData& Table;
};

// A range layer of areas over a source, its geometry in GEOM.
inline std::unique_ptr<TRangeMapLayer> ParcelLayer(const QString& source = TParcels::Name,
                                                   TLayerImType imType = litAREA) {
    auto l = std::make_unique<TRangeMapLayer>();
    l->SetImType(imType);
    l->SetName(QStringLiteral("Działki"));
    l->DataSourceName = source;
    l->ImageName = QStringLiteral("GEOM");
    return l;
}

// A range with its bounds as typed.
inline TTextMapRange Range(const char* lo, const char* hi, const char* label = "") {
    TTextMapRange r;
    r.Lo = QString::fromUtf8(lo);
    r.Hi = QString::fromUtf8(hi);
    r.LegendSlot.LabelText = QString::fromUtf8(label);
    return r;
}

// A streamer over an empty memory stream at a version.
inline std::unique_ptr<TStreamer> RecordStreamer(int32_t version) {
    auto s = std::make_unique<TStreamer>(std::make_unique<TMemStream>(0));
    s->Version = version;
    return s;
}

// Writes a string as a record of a version holds it: single-byte below 220.
inline void WriteVersionedString(TStreamer& s, const QString& text) {
    if (s.Version < 220)
        s.WriteANSIString(text);
    else
        s.WriteWidestring(text);
}

// A base header record of an old version (below 220) for a layer of the image type, without
// drawers: empty names, visible, default colours.
inline void WriteOldBaseHeader(TStreamer& s, TLayerImType imType) {
    const int32_t v = s.Version;
    WriteVersionedString(s, QString());
    WriteVersionedString(s, QString());
    const uint8_t act[16] = {1, 1, uint8_t(lemSELECT)};
    s.WriteBuffer(act, sizeof act);
    if (v >= 201)
        s.WriteInteger(0);
    if (v >= 104) {
        s.WriteInteger(1);
        if (v < 200) {
            s.WriteInteger(0);
            s.WriteInteger(0);
            if (v < 106)
                s.WriteANSIString(QString());
        }
    }
    s.WriteInteger(imType);
    const uint8_t offset[24] = {};
    s.WriteBuffer(offset, sizeof offset);
    if (v >= 200) {
        s.WriteLongword(0x7F00FF);
        s.WriteLongword(0x7F7F7F);
    }
    if (v >= 207)
        s.WriteInteger(lpbCENTROID);
    if (v >= 218)
        WriteVersionedString(s, QStringLiteral("Blok"));
}

// The data-source fields of a record of the stream's version.
inline void WriteDataSourceFields(TStreamer& s, const QString& source) {
    WriteVersionedString(s, source);
    WriteVersionedString(s, QStringLiteral("ID"));
    WriteVersionedString(s, QStringLiteral("GEOM"));
    s.WriteInteger(lsmDEMAND);
    const uint8_t options[7] = {1, 0, 1, 0, 1, 1, 0};
    s.WriteBuffer(options, sizeof options);
    s.WriteInteger(1);
    s.WriteDouble(40000.5);
    WriteVersionedString(s, source);
    for (int32_t count : {0, 3, 4, 5, 6})
        s.WriteInteger(count);
    if (s.Version >= 107)
        WriteVersionedString(s, QStringLiteral("info"));
}

// The object keys of a layer in object order.
inline std::vector<int64_t> Keys(const TMapLayer& l) {
    std::vector<int64_t> keys;
    for (int i = 0; i < l.ObjCount(); ++i)
        keys.push_back(l.Obj(i)->Id().empty() ? -1 : l.Obj(i)->Id()[0].IntValue());
    return keys;
}

// The automatic drawer row of each object (column 0), -1 for another drawer.
inline std::vector<int> DrawerRows(TMapLayer& l) {
    std::vector<int> rows;
    for (int i = 0; i < l.ObjCount(); ++i) {
        const TArrayOfDrawer d = l.Obj(i)->GetDrawers();
        int row = -1;
        for (int r = 0; r < l.AutoDrawers().RowCount(); ++r)
            if (!d.empty() && l.AutoDrawers().FindItem(0, r) == d[0])
                row = r;
        rows.push_back(row);
    }
    return rows;
}

} // namespace corvane::testing
