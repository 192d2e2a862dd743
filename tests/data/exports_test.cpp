/*
 * Tests the text, MapInfo, shapefile and gazetteer exports against an in-memory database holding a
 * point, a two-part line and a region. Each test opens a table through the fixture, exports it
 * into a temporary directory, and checks the result either byte for byte or by reading it back
 * with ogrinfo or a python gazetteer decoder. Failing exports are checked to leave earlier files
 * in place. A TRecordingProgress hook records the start, step and finish reports, and the fixture
 * sets a Polish locale for its whole lifetime, so locale-dependent output shows a decimal comma.
 */
#include "gazetteer_decoder.h"
#include "memory_table.h"

#include "data/exports.h"
#include "data/parser.h"
#include "foundation/core/numeric.h"
#include "foundation/text/locale_service.h"
#include "foundation/text/text_codec.h"
#include "graphics/geom_object.h"
#include "support/recording_progress.h"
#include "support/tools.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using test::I;
using test::kNull;
using test::S;
using test::TMemoryField;

// A point in degrees, as given to Geometry; the gazetteer checks convert it to radians before
// comparing.
struct TXY {
    double x;
    double y;
};

// A geometry blob from points in degrees.
TVariant Geometry(uint8_t type, std::initializer_list<TXY> degrees) {
    // Each vertex is converted to radians before the blob is built, so the expected MapInfo and
    // ogrinfo output shows the degree values again.
    std::vector<TDoublePoint> p;
    for (const TXY& d : degrees)
        p.push_back({DegToRad(d.x), DegToRad(d.y)});
    return TGeomObject::CreateFromCoordPoints(int(p.size()), p.data(), type)->AsVariantGeom();
}

TVariant DateValue(int y, int m, int d) {
    // Counts days from 1899-12-30, so 1899-12-31 gives 1.0 and 2024-12-30 gives its day count from
    // that date.
    return TVariant::FromDate(double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))));
}

QByteArray FileBytes(const QString& name) {
    QFile f(name);
    // A missing or unreadable file yields an empty array, so a comparison fails instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PutFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    // Inside this void helper a failed ASSERT returns only from the helper; the calling test goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The shapefile test expects PRECIPITATION_SUM back as K7. Its name is longer than the ten
// characters a DBF field name allows.
const std::vector<TMemoryField> kFields = {
    {QStringLiteral("ID"), kUniInteger, 8},
    {QStringLiteral("NAZWA"), kUniText, 40},
    {QStringLiteral("WARTOSC"), kUniNumber, 8},
    {QStringLiteral("DZIEN"), kUniDate, 8},
    {QStringLiteral("FLAGA"), kUniBool, 1},
    {QStringLiteral("IMAGE"), kUniBlob, 10},
    {QStringLiteral("PRECIPITATION_SUM"), kUniNumber, 8},
};
// Every field but the geometry, which goes as the image field 6.
const TArrayOfInteger kListed = {1, 2, 3, 4, 5, 7};

// A point, a line of two parts and a region: together in "obiekty", each alone in "punkty",
// "linie" and "obszary".
class ExportsTest : public ::testing::Test {
protected:
    ExportsTest() {
        // The quotes and TAB in this name exercise each format's quoting.
        const TArrayOfVariant point = {I(1),           S("Łąka \"Zielona\"\tpółnoc"),
                                       TVariant(3.5),  DateValue(2024, 12, 30),
                                       TVariant(true), Geometry(kImPoint, {{21, 52.25}}),
                                       TVariant(12.25)};
        // The middle {0,0} splits the line: the expected MapInfo output shows two parts, of three
        // and of two points.
        const TArrayOfVariant line = {
            I(2),
            kNull,
            TVariant(-0.125),
            kNull,
            TVariant(false),
            Geometry(kImLine, {{0, 0}, {1, 1}, {2, 2}, {0, 0}, {5, 5}, {6, 6}}),
            kNull};
        const TArrayOfVariant region = {
            I(3),
            S("Las"),
            TVariant(1234567.875),
            DateValue(1999, 12, 31),
            kNull,
            Geometry(kImArea, {{10, 10}, {10, 11}, {11, 11}, {11, 10}, {10, 10}}),
            TVariant(0.5)};
        // "obiekty" mixes all three kinds, which the shapefile export rejects; the single-row
        // tables give it one kind each.
        auto& all = Db.Add(QStringLiteral("obiekty"), kFields);
        for (const auto& row : {point, line, region})
            all.AddRow(row);
        Db.Add(QStringLiteral("punkty"), kFields).AddRow(point);
        Db.Add(QStringLiteral("linie"), kFields).AddRow(line);
        Db.Add(QStringLiteral("obszary"), kFields).AddRow(region);
    }

    std::unique_ptr<TDataSource> Open(const QString& table) {
        auto ds = Db.Open(QString(), table);
        // The exports are handed a source that is already open.
        ds->Open(false, false);
        return ds;
    }
    QString Path(const QString& name) const { return QDir(Dir.path()).filePath(name); }

    // ogrinfo's report of a file: its lines without the layer's header.
    QStringList OgrInfo(const QString& ogrinfo, const QString& file, const QStringList& options) {
        // -al lists every layer's features and -q drops the summary.
        const auto r = testing::RunTool(ogrinfo, options + QStringList{"-al", "-q", file});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
        QStringList lines;
        for (const QString& line : r.Out.split(u'\n')) {
            const QString t = line.trimmed();
            // Header lines are dropped so the checks only see field and geometry lines.
            if (!t.isEmpty() && !t.startsWith(u"Layer name:") && !t.startsWith(u"Style ="))
                lines << t;
        }
        return lines;
    }

    QTemporaryDir Dir;
    test::TMemoryDatabase Db;
    // Scoped to the fixture, so the locale is restored after each test.
    const TScopedFormatSettings Polish{QLocale(QLocale::Polish, QLocale::Poland)};
};

TEST_F(ExportsTest, TextExportWritesEveryRecordFromTheFirst) {
    auto ds = Open(QStringLiteral("obiekty"));
    // The cursor is left at the end, yet all three records must appear, so the export starts from
    // the first record itself.
    ds->SetToEnd();
    ASCIIExport(*ds, Path("obiekty.txt"), {1, 2, 3, 5});
    // Null fields become empty columns and text is not quoted. "3,5" carries the Polish decimal
    // comma.
    EXPECT_EQ(FileBytes(Path("obiekty.txt")),
              EncodeAnsi(u"1\tŁąka \"Zielona\"\tpółnoc\t3,5\tTrue\r\n"
                         u"2\t\t-0,125\tFalse\r\n"
                         u"3\tLas\t1234567,875\t\r\n"));
}

TEST_F(ExportsTest, MapInfoPairHoldsTheFormatsOwnValues) {
    auto ds = Open(QStringLiteral("obiekty"));
    // The file is named in lower case but read under upper-case .MIF and .MID extensions. Field 6,
    // IMAGE, supplies the geometry and is left out of the columns.
    MapInfoExport(*ds, Path("obiekty.mif"), kListed, 6);
    EXPECT_EQ(DecodeAnsi(FileBytes(Path("obiekty.MIF"))),
              QStringLiteral("VERSION 300\r\n"
                             "CHARSET \"NEUTRAL\"\r\n"
                             "COLUMNS 6\r\n"
                             "  ID INTEGER\r\n"
                             "  NAZWA CHAR (40)\r\n"
                             "  WARTOSC FLOAT\r\n"
                             "  DZIEN DATE\r\n"
                             "  FLAGA LOGICAL\r\n"
                             "  PRECIPITATION_SUM FLOAT\r\n"
                             "DATA\r\n"
                             "POINT 21 52.25\r\n"
                             "PLINE MULTIPLE 2\r\n"
                             "3\r\n"
                             "0 0\r\n"
                             "1 1\r\n"
                             "2 2\r\n"
                             "2\r\n"
                             "5 5\r\n"
                             "6 6\r\n"
                             "REGION 1\r\n"
                             "5\r\n"
                             "10 10\r\n"
                             "10 11\r\n"
                             "11 11\r\n"
                             "11 10\r\n"
                             "10 10\r\n"));
    // Strings are quoted with inner quotes doubled and dates are written as yyyymmdd. Numbers keep
    // a decimal point despite the Polish locale.
    EXPECT_EQ(DecodeAnsi(FileBytes(Path("obiekty.MID"))),
              QStringLiteral("1\t\"Łąka \"\"Zielona\"\"\tpółnoc\"\t3.5\t20241230\tTrue\t12.25\r\n"
                             "2\t\t-0.125\t\tFalse\t\r\n"
                             "3\t\"Las\"\t1234567.875\t19991231\t\t0.5\r\n"));

    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    const QStringList info = OgrInfo(ogrinfo, Path("obiekty.MIF"), {});
    EXPECT_EQ(info.filter(QStringLiteral("OGRFeature")).size(), 3);
    EXPECT_EQ(info.filter(QStringLiteral("OGRFeature(obiekty):1")).size(), 1);
    const QStringList expected = {
        "ID (Integer) = 1",
        "WARTOSC (Real) = 3.5",
        "DZIEN (Date) = 2024/12/30",
        "FLAGA (String) = True",
        "PRECIPITATION_SUM (Real) = 12.25",
        "POINT (21.0 52.25)",
        "WARTOSC (Real) = -0.125",
        "MULTILINESTRING ((0 0,1 1,2 2),(5 5,6 6))",
        "NAZWA (String) = Las",
        "WARTOSC (Real) = 1234567.875",
        "DZIEN (Date) = 1999/12/31",
        "POLYGON ((10 10,10 11,11 11,11 10,10 10))",
    };
    for (const QString& line : expected)
        EXPECT_TRUE(info.contains(line)) << line.toStdString() << "\n"
                                         << info.join(u'\n').toStdString();
    // The quotes and the TAB of the first name arrive inside it.
    EXPECT_EQ(info.filter(QStringLiteral("\"Zielona\"\t")).size(), 1)
        << info.join(u'\n').toStdString();
}

TEST_F(ExportsTest, AFailedMapInfoExportKeepsThePreviousPair) {
    // The row holds only an ID, and 3000000000 is above the 32-bit maximum of 2147483647; the
    // export is expected to throw EConvertError.
    Db.Add(QStringLiteral("duze"), kFields).AddRow({I(3000000000)});
    PutFile(Path("duze.MIF"), "stary mif");
    PutFile(Path("duze.MID"), "stary mid");
    auto ds = Open(QStringLiteral("duze"));
    EXPECT_THROW(MapInfoExport(*ds, Path("duze.mif"), kListed, 6), EConvertError);
    EXPECT_EQ(FileBytes(Path("duze.MIF")), QByteArray("stary mif"));
    EXPECT_EQ(FileBytes(Path("duze.MID")), QByteArray("stary mid"));
    // Exactly the two old files remain, so no partial or temporary file is left behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ExportsTest, ShapefilesReadBack) {
    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    // Each table is checked for the text ogrinfo shows. IDs come back as Real, numbers with
    // fifteen decimals, and logicals as T or F.
    const struct {
        const char* Table;
        QStringList Expected;
    } cases[] = {
        {"punkty",
         {"ID (Real) = 1", "WARTOSC (Real) = 3.500000000000000", "DZIEN (Date) = 2024/12/30",
          "FLAGA (String) = T", "K7 (Real) = 12.250000000000000", "POINT (21.0 52.25)"}},
        {"linie",
         {"WARTOSC (Real) = -0.125000000000000", "FLAGA (String) = F", "K7 (Real) = (null)",
          "MULTILINESTRING ((0 0,1 1,2 2),(5 5,6 6))"}},
        {"obszary",
         {"NAZWA (String) = Las", "WARTOSC (Real) = 1234567.875000000000000",
          "DZIEN (Date) = 1999/12/31", "K7 (Real) = 0.500000000000000",
          "POLYGON ((10 10,10 11,11 11,11 10,10 10))"}},
    };
    for (const auto& c : cases) {
        const QString table = QString::fromUtf8(c.Table);
        auto ds = Open(table);
        ESRIShapeExport2(*ds, Path(table + ".shp"), kListed, 6);
        // Without ENCODING=CP1250 ogrinfo would not decode the Polish letters stored in the DBF.
        const QStringList info = OgrInfo(ogrinfo, Path(table + ".shp"), {"-oo", "ENCODING=CP1250"});
        EXPECT_EQ(info.filter(QStringLiteral("OGRFeature")).size(), 1) << c.Table;
        for (const QString& line : c.Expected)
            EXPECT_TRUE(info.contains(line)) << c.Table << ": " << line.toStdString() << "\n"
                                             << info.join(u'\n').toStdString();
    }
    // The escaped name is checked once, from the point file, which is the only one that holds it.
    const QStringList info = OgrInfo(ogrinfo, Path("punkty.shp"), {"-oo", "ENCODING=CP1250"});
    EXPECT_TRUE(info.contains(QStringLiteral("NAZWA (String) = Łąka \"Zielona\"\tpółnoc")))
        << info.join(u'\n').toStdString();
}

TEST_F(ExportsTest, AShapefileOfMixedKindsFailsAndKeepsThePreviousFiles) {
    PutFile(Path("obiekty.shp"), "stary shp");
    PutFile(Path("obiekty.dbf"), "stary dbf");
    auto ds = Open(QStringLiteral("obiekty"));
    // "obiekty" holds a point, a line and a region, so the export throws; both old files keep
    // their bytes.
    EXPECT_THROW(ESRIShapeExport2(*ds, Path("obiekty.shp"), kListed, 6), Exception);
    EXPECT_EQ(FileBytes(Path("obiekty.shp")), QByteArray("stary shp"));
    EXPECT_EQ(FileBytes(Path("obiekty.dbf")), QByteArray("stary dbf"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ExportsTest, GazetteerHoldsTheNamedPlaces) {
    auto& places = Db.Add(QStringLiteral("miejsca"), {{QStringLiteral("NAZWA"), kUniText, 20},
                                                      {QStringLiteral("OPIS"), kUniText, 20},
                                                      {QStringLiteral("IMAGE"), kUniBlob, 10}});
    // Of these seven rows, the one with no name and "Wisła" with no description do not appear in
    // the output.
    places.AddRow({S("Łódź"), S("miasto"), Geometry(kImPoint, {{19.5, 51.75}})});
    places.AddRow({kNull, S("bez nazwy"), Geometry(kImPoint, {{1, 1}})});
    places.AddRow({S("Wisła"), kNull, Geometry(kImLine, {{0, 0}, {1, 0}})});
    places.AddRow({S("Bug"), S("rzeka"), Geometry(kImLine, {{0, 0}, {2, 0}, {2, 2}})});
    places.AddRow({S("Puszcza"), S("las"),
                   Geometry(kImArea, {{10, 10}, {10, 14}, {12, 14}, {12, 10}, {10, 10}})});
    places.AddRow({S("Nigdzie"), S("brak"), kNull});
    // A blob that is not a geometry, like the null one above, still yields an entry, placed at
    // 0,0.
    places.AddRow({S("Zepsute"), S("blob"), TVariant::FromAnsiString("nie geometria")});
    auto ds = Open(QStringLiteral("miejsca"));

    // "NAZWA +" is not a complete expression: the parser error is thrown before any file exists.
    EXPECT_THROW(
        GazetteerExport(*ds, Path("m.gaz"), QStringLiteral("NAZWA +"), QStringLiteral("OPIS"), 3),
        ETLXParser);
    EXPECT_FALSE(QFile::exists(Path("m.gaz")));

    GazetteerExport(*ds, Path("m.gaz"), QStringLiteral("NAZWA"), QStringLiteral("OPIS"), 3);
    CORVANE_REQUIRE_TOOL(python, "python3");
    const QJsonObject g = test::DecodeGazetteer(python, Path("m.gaz"));
    EXPECT_EQ(g["count"].toInt(), 5);
    EXPECT_TRUE(g["endsWithLastBlock"].toBool());
    const struct {
        const char* Latin;
        const char* Name;
        const char* Descr;
        TXY Place;
    } expected[] = {
        {"BUG", "Bug", "rzeka", {2, 0}},        {"LODZ", "Łódź", "miasto", {19.5, 51.75}},
        {"NIGDZIE", "Nigdzie", "brak", {0, 0}}, {"PUSZCZA", "Puszcza", "las", {11, 12}},
        {"ZEPSUTE", "Zepsute", "blob", {0, 0}},
    };
    const QJsonArray items = g["items"].toArray();
    ASSERT_EQ(items.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QJsonObject item = items[i].toObject();
        const auto& e = expected[i];
        EXPECT_EQ(item["latin"].toString(), QString::fromUtf8(e.Latin));
        EXPECT_EQ(item["name"].toString(), QString::fromUtf8(e.Name));
        EXPECT_EQ(item["descr"].toString(), QString::fromUtf8(e.Descr));
        // The decoder reports coordinates in radians, hence the conversion.
        EXPECT_NEAR(item["x"].toDouble(), DegToRad(e.Place.x), 1e-12) << e.Latin;
        EXPECT_NEAR(item["y"].toDouble(), DegToRad(e.Place.y), 1e-12) << e.Latin;
        EXPECT_TRUE(item["inPlace"].toBool()) << e.Latin;
    }
}

// Every export reports each record it reads; a False answer ends it, and what was written stays.
TEST_F(ExportsTest, ExportsReportEveryRecordAndStopWhenAsked) {
    const struct {
        const char* Caption;
        std::function<void(TDataSource&)> Run;
    } exports[] = {
        {"Eksport ASCII",
         [&](TDataSource& ds) {
             ASCIIExport(ds, Path("a.txt"), {1, 2});
         }},
        {"Eksport MIF/MID", [&](TDataSource& ds) { MapInfoExport(ds, Path("a.mif"), kListed, 6); }},
        {"Eksport SHP",
         [&](TDataSource& ds) {
             // Here the geometry field argument is 0 and only fields 1 and 2 are listed.
             ESRIShapeExport2(ds, Path("a.shp"), {1, 2}, 0);
         }},
        // The second record has no name: it is skipped, and still counted.
        {"Eksport do gazetera",
         [&](TDataSource& ds) {
             // The quoted 'd' is a constant description for each entry.
             GazetteerExport(ds, Path("a.gaz"), QStringLiteral("NAZWA"), QStringLiteral("'d'"), 6);
         }},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.Caption);
        const QString start =
            QStringLiteral("Start ") + QString::fromUtf8(e.Caption) + QStringLiteral(" 0");
        {
            testing::TRecordingProgress hook;
            e.Run(*Open(QStringLiteral("obiekty")));
            // Three records give three steps; the memory table reports a total of 0.
            EXPECT_EQ(hook.Calls, (QStringList{start, "Step 1", "Step 2", "Step 3", "Finish"}));
        }
        testing::TRecordingProgress hook;
        // The answer at step 2 ends the export after its second record, but Finish is still
        // reported.
        hook.StopAtStep = 2;
        e.Run(*Open(QStringLiteral("obiekty")));
        EXPECT_EQ(hook.Calls, (QStringList{start, "Step 1", "Step 2", "Finish"}));
    }
    // Only the first two records were written before the stop. The second has a null name and so
    // ends after its TAB.
    EXPECT_EQ(FileBytes(Path("a.txt")), EncodeAnsi(u"1\tŁąka \"Zielona\"\tpółnoc\r\n2\t\r\n"));
    EXPECT_EQ(FileBytes(Path("a.MID")).count("\r\n"), 2);

    // An error ends the export and the report.
    testing::TRecordingProgress hook;
    EXPECT_THROW(ESRIShapeExport2(*Open(QStringLiteral("obiekty")), Path("b.shp"), kListed, 6),
                 Exception);
    // The mixed kinds fail after the first step, and the report still ends with Finish.
    EXPECT_EQ(hook.Calls, (QStringList{"Start Eksport SHP 0", "Step 1", "Finish"}));
}

// The placeholder table knows its count, which the exports give as their total; the gazetteer
// counts each record twice.
TEST_F(ExportsTest, ThePlaceholderTablesCountIsTheTotal) {
    // The placeholder table reports 10 records.
    TQTLMTable table(QString(), QStringLiteral("stub.dbf"));
    table.Open(false, false);
    {
        testing::TRecordingProgress hook;
        ASCIIExport(table, Path("stub.txt"), {1});
        // Start, ten steps and Finish make 12 calls, with "Step 10" at index 10.
        ASSERT_EQ(hook.Calls.size(), 12);
        EXPECT_EQ(hook.Calls.front(), QStringLiteral("Start Eksport ASCII 10"));
        EXPECT_EQ(hook.Calls[10], QStringLiteral("Step 10"));
    }
    testing::TRecordingProgress hook;
    GazetteerExport(table, Path("stub.gaz"), QStringLiteral("'n'"), QStringLiteral("'d'"), 0);
    ASSERT_EQ(hook.Calls.size(), 12);
    // The gazetteer's total is 20, twice the count, yet it still reports only ten steps.
    EXPECT_EQ(hook.Calls.front(), QStringLiteral("Start Eksport do gazetera 20"));
    EXPECT_EQ(hook.Calls[10], QStringLiteral("Step 10"));
}

} // namespace
} // namespace corvane
