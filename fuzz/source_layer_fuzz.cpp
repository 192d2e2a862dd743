/*
 * Fuzzes loading map files whose range layers build their objects from a data source while the map
 * loads. One process-wide memory database holds a keyed table at kParcels, and the target sets it
 * up before each load. Layer assembles a fixed-mode range layer from a source name, geometry,
 * range and label expressions and range bounds. The seeds save two maps of such layers through
 * SavedMap. Loading and the write-back round trip go through LoadAndReload with no password.
 */
#include "map_fuzz_support.h"

#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"
#include "maps/range_layer.h"
#include "tests/data/memory_table.h"

#include <memory>

namespace {

using namespace corvane;

// The path of the one table the database holds; the seeds name it both as a layer source and
// inside a FROM clause.
const QString kParcels = QStringLiteral("/fuzz/parcels.dbf");

// An area image of the closed one-degree square whose south-west corner is (x, y), with its nodes
// converted to radians; the fifth node repeats the first.
TVariant Square(double x, double y) {
    const TDoublePoint ring[] = {{DegToRad(x), DegToRad(y)},
                                 {DegToRad(x + 1), DegToRad(y)},
                                 {DegToRad(x + 1), DegToRad(y + 1)},
                                 {DegToRad(x), DegToRad(y + 1)},
                                 {DegToRad(x), DegToRad(y)}};
    return TGeomObject::CreateFromCoordPoints(5, ring, kImArea)->AsVariantGeom();
}

// The keyed table kParcels: ID, KIND, AREA, CLASS, DAY, GEOM over six rows with nulls among
// them; every other name opens the stub table.
const test::TMemoryDatabase& Database() {
    // Allocated on the first call and never freed, so the database lasts until the process ends
    // and every later run reads the same rows.
    static const test::TMemoryDatabase* db = [] {
        auto* d = new test::TMemoryDatabase;
        auto& t = d->Add(kParcels,
                         {{QStringLiteral("ID"), kUniInteger, 10},
                          {QStringLiteral("KIND"), kUniText, 20},
                          {QStringLiteral("AREA"), kUniNumber, 12},
                          {QStringLiteral("CLASS"), kUniInteger, 4},
                          {QStringLiteral("DAY"), kUniDate, 8},
                          {QStringLiteral("GEOM"), kUniBlob, 10}},
                         {1});
        // The kinds include an empty text, a name that differs from the first only in the case of
        // its first letter, and non-ASCII letters.
        const char16_t* kinds[] = {u"łąka", u"las", u"pole", u"", u"Łąka", u"woda"};
        // Row i gets ID i+1, CLASS i % 3 and DAY 45000 + 40i. KIND is null at i=3, AREA is null at
        // i=2, and GEOM holds a text at i=5. AREA is i*7.5 - 5, giving -5, 2.5, null, 17.5, 25 and
        // 32.5.
        for (int i = 0; i < 6; ++i)
            t.AddRow({TVariant(int64_t(i + 1)),
                      i == 3 ? TVariant::Null() : TVariant(QString::fromUtf16(kinds[i])),
                      i == 2 ? TVariant::Null() : TVariant(i * 7.5 - 5), TVariant(int64_t(i % 3)),
                      TVariant::FromDate(45000.0 + i * 40),
                      i == 5 ? TVariant(QStringLiteral("nie geometria")) : Square(18 + i, 50)});
        return d;
    }();
    return *db;
}

// One range entry whose low and high bounds stay as text for the layer to interpret.
TTextMapRange Range(const char16_t* lo, const char16_t* hi) {
    TTextMapRange r;
    r.Lo = QString::fromUtf16(lo);
    r.Hi = QString::fromUtf16(hi);
    return r;
}

// A fixed range layer over source with its geometry, range and label expressions and the bounds
// of both series.
std::unique_ptr<TRangeMapLayer>
Layer(TLayerImType imType, const QString& source, const char16_t* image, const char16_t* range1,
      std::initializer_list<TTextMapRange> ranges1, const char16_t* range2 = u"",
      std::initializer_list<TTextMapRange> ranges2 = {}, const char16_t* label = u"") {
    auto l = std::make_unique<TRangeMapLayer>();
    l->SetImType(imType);
    l->SetName(QStringLiteral("Warstwa"));
    l->DataSourceName = source;
    l->ImageName = QString::fromUtf16(image);
    // In fixed mode the layer generates its objects from the source while the map loads.
    l->SyncMode = lsmFIXED;
    l->Range1ExprStr = QString::fromUtf16(range1);
    l->Range2ExprStr = QString::fromUtf16(range2);
    l->LabelExprStr = QString::fromUtf16(label);
    // Ranges are numbered from 1 in the order given, and the counter restarts for the second
    // series.
    int n = 0;
    for (const TTextMapRange& r : ranges1)
        l->SetRange1(++n, r);
    n = 0;
    for (const TTextMapRange& r : ranges2)
        l->SetRange2(++n, r);
    return l;
}

} // namespace

// A map file whose fixed data-source layers generate their objects from a table in memory as the
// map loads: the source names, the geometry, range and label expressions and the range bounds
// all come from the file. A map that loads is written back and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The database is set up before the load, so the first run already finds kParcels; the static
    // makes later calls cost nothing.
    Database();
    // Read-ahead is off here, so the reload inside LoadAndReload uses the read-ahead loader.
    fuzz::LoadAndReload(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                        QByteArray(), false);
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    // Seeds can be built before the target ever runs, so the table is set up here too.
    Database();
    std::vector<QByteArray> seeds;
    {
        TMap m;
        // The first series has open ends, an equal pair, an empty pair and a reversed pair (30
        // above 25). The second series ranges over KIND text with a non-ASCII bound.
        m.AddLayer(Layer(litAREA, kParcels, u"GEOM", u"AREA * 2",
                         {Range(u"", u"10"), Range(u"10", u"20"), Range(u"20", u""),
                          Range(u"7", u"7"), Range(u"", u""), Range(u"30", u"25")},
                         u"KIND", {Range(u"a", u"m"), Range(u"łąka", u"łąka"), Range(u"z", u"")}));
        // A label layer ranged by date, with one pair that is no date. Its label joins texts with
        // TEXT and DECODE on CLASS.
        m.AddLayer(Layer(litLABEL, kParcels, u"GEOM", u"DAY",
                         {Range(u"2023-03-01", u"2024-01-01"), Range(u"1.5", u"x")}, u"", {},
                         u"KIND + ' ' + TEXT(ID) + DECODE(TEXT(CLASS), '0', ' zero', ' inne')"));
        // Bounds written with a comma decimal, an exponent and surrounding spaces.
        m.AddLayer(Layer(litAREA, kParcels, u"GEOM", u"AREA",
                         {Range(u"-5", u"2,5"), Range(u"2.5", u"1e1"), Range(u" 12 ", u"")}));
        seeds.push_back(SavedMap(m));
    }
    {
        TMap m;
        // The source is a SELECT over kParcels, so the layer reads a view with the computed
        // columns R and K. WHERE CLASS > 0 drops the rows whose CLASS is 0, which also keeps AREA
        // / CLASS from dividing by zero.
        m.AddLayer(
            Layer(litAREA,
                  QStringLiteral("SELECT ID, GEOM, CLASS, AREA / CLASS AS R, UPPER(KIND) AS K "
                                 "FROM [%1] WHERE CLASS > 0")
                      .arg(kParcels),
                  u"GEOM", u"R", {Range(u"-1e3", u"0"), Range(u"0", u"1e300")}, u"K",
                  {Range(u"Ł", u"Ł"), Range(u"A", u"Ż"), Range(u"", u"")}));
        // A symbol layer whose geometry is itself an expression and whose range expression
        // combines string functions.
        m.AddLayer(Layer(litSYMBOL, kParcels, u"TO_POINT(GEOM)",
                         u"INSTR(KIND, 'a') + LENGTH(REPLACE(KIND, 'a', 'aa'))",
                         {Range(u"0", u"2"), Range(u"2", u"")}));
        // A source name for which the database holds no table.
        m.AddLayer(Layer(litLINE, QStringLiteral("/fuzz/missing.dbf"), u"GEOM", u"AREA",
                         {Range(u"1", u"2")}));
        // The geometry is taken from the integer ID column, and the range expression ends after
        // its operator, so generation meets both a non-geometry and an incomplete expression.
        m.AddLayer(Layer(litAREA, kParcels, u"ID", u"NO_SUCH_FIELD +", {Range(u"1", u"2")}));
        seeds.push_back(SavedMap(m));
    }
    return seeds;
}

} // namespace corvane::fuzz
