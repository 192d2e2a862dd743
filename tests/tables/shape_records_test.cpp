/*
 * Checks that TESRIShapeImporter::ReadAll, on one thread and on three, gives exactly what a loop
 * over NextRecord gives: the same geometry objects, the same column values and the same first
 * error. TRandomShapefile builds seeded random geometry and dBASE bytes, MakeShx derives the index
 * from them, and the fixture writes the three files under one base name in a temporary directory.
 * RecordByRecord is the reference and AllAtOnce the reading under test. Both keep the records
 * gathered before an exception together with its description, and ExpectSame compares the two
 * outcomes field by field. Later tests cut, alter, extend or resize the files, some while a
 * reading is under way, and expect the same agreement.
 */
#include "tables/shape_importer.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"

#include "tables/same_records.h"
#include "tables/table_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <typeinfo>

namespace corvane {
namespace {

using testing::MakeDbf;
using testing::MakeShp;
using testing::PointContent;
using testing::PolyContent;
using testing::PutBE;
using testing::PutLE;
using testing::SameObject;
using testing::SameVariant;
using testing::TFieldSpec;
using testing::TXY;

// What a reading gave: the records read before anything was raised, and what was.
struct TOutcome {
    // One object per record in reading order, each as it was after prepare ran on it.
    std::vector<std::unique_ptr<TGeomObject>> Objects;
    // One vector per table column, so Values[c][i] is column c of record i.
    std::vector<TArrayOfVariant> Values;
    // Empty when the reading finished; otherwise the dynamic type name and message from Described,
    // so two outcomes match only when they raise the same type with the same text.
    std::string Raised;
};

// Rethrows the captured exception to find out what it is. The project's Exception is caught first
// so its Message() is used, and any other std::exception falls back to what(). typeid gives the
// dynamic type, so subclasses such as EReadError are told apart.
std::string Described(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return std::string(typeid(x).name()) + ": " + x.Message().toStdString();
    } catch (const std::exception& x) {
        return std::string(typeid(x).name()) + ": " + x.what();
    }
}

using TPrepare = TESRIShapeImporter::TPrepareObject;

// The records as NextRecord gives them, prepare called after each.
TOutcome RecordByRecord(const QString& shp, const TPrepare& prepare) {
    TOutcome o;
    try {
        // The importer is built and opened inside the try, so a failure to open becomes Raised
        // with no records.
        TESRIShapeImporter r(shp);
        r.Open();
        // Sizing the columns after Open gives every column a vector even when there are no
        // records, the same shape ReadAll fills.
        o.Values.resize(static_cast<size_t>(r.ColumnCount()));
        int32_t record = 0;
        while (r.NextRecord()) {
            // prepare sees the object before this record's values are fetched, and gets the
            // zero-based record number counted here.
            std::unique_ptr<TGeomObject> g = r.ImageObject();
            if (prepare)
                prepare(record, *g);
            for (int32_t c = 0; c < r.ColumnCount(); ++c)
                o.Values[static_cast<size_t>(c)].push_back(r.GetVData(c));
            o.Objects.push_back(std::move(g));
            ++record;
        }
    } catch (...) {
        // Catching everything ends the reading at the first error and keeps the objects and values
        // gathered until then.
        o.Raised = Described(std::current_exception());
    }
    return o;
}

TOutcome AllAtOnce(const QString& shp, const TPrepare& prepare, int threads) {
    TOutcome o;
    // records lives outside the try so that whatever ReadAll stored before raising is still moved
    // into the outcome.
    TESRIShapeImporter::TRecords records;
    try {
        TESRIShapeImporter r(shp);
        r.Open();
        r.ReadAll(records, prepare, threads);
    } catch (...) {
        o.Raised = Described(std::current_exception());
    }
    // Moved even after an exception, so a failed ReadAll is also judged on its partial results.
    o.Objects = std::move(records.Objects);
    o.Values = std::move(records.Values);
    return o;
}

void ExpectSame(const TOutcome& expected, const TOutcome& actual, const std::string& what) {
    SCOPED_TRACE(what);
    // EXPECT rather than ASSERT, so a differing message is still reported when the size checks
    // below stop the comparison.
    EXPECT_EQ(expected.Raised, actual.Raised);
    ASSERT_EQ(expected.Objects.size(), actual.Objects.size());
    // ASSERT stops at the first object that differs, so a failure names a single record.
    for (size_t i = 0; i < expected.Objects.size(); ++i)
        ASSERT_TRUE(SameObject(*expected.Objects[i], *actual.Objects[i])) << "object " << i;
    ASSERT_EQ(expected.Values.size(), actual.Values.size());
    for (size_t c = 0; c < expected.Values.size(); ++c) {
        ASSERT_EQ(expected.Values[c].size(), actual.Values[c].size()) << "column " << c;
        for (size_t i = 0; i < expected.Values[c].size(); ++i)
            ASSERT_TRUE(SameVariant(expected.Values[c][i], actual.Values[c][i]))
                << "column " << c << " row " << i;
    }
}

// The index file of a geometry file, from its record headers.
QByteArray MakeShx(const QByteArray& shp) {
    QByteArray entries;
    // Record headers start at byte 100, after the file header. Each is 8 bytes: the record number,
    // then at pos + 4 the content length in 16-bit words. The walk stops when fewer than 8 bytes
    // remain.
    for (qsizetype pos = 100; pos + 8 <= shp.size();) {
        const int32_t words = testing::GetBE<int32_t>(shp, pos + 4);
        // A negative length cannot move the walk forward, so the index ends there and later
        // records get no entries.
        if (words < 0)
            break;
        // Each entry holds offset and length, both in words. A record at byte 100 with 20 bytes of
        // content gives 50 and 10, and the next record starts at byte 128.
        PutBE<int32_t>(entries, int32_t(pos / 2));
        PutBE<int32_t>(entries, words);
        pos += 8 + 2 * qsizetype(words);
    }
    QByteArray length;
    // The index's own length in words: with one record, (100 + 8) / 2 = 54.
    PutBE<int32_t>(length, int32_t((100 + entries.size()) / 2));
    // Every other byte of the 100-byte header is copied from the .shp, so code, version, shape
    // type and bounds agree.
    return shp.left(24) + length + shp.mid(28, 72) + entries;
}

// Random shapefiles of every record kind the reader knows and a few it does not, with
// coordinates that repeat, -0, NaN, open and closed rings and part indices that make no sense,
// and a table of text, numbers, dates and logicals with a few values that cannot be read.
class TRandomShapefile {
public:
    // The seed makes each test's files the same on every run. Make keeps drawing from the same
    // stream, so repeated calls give different files.
    explicit TRandomShapefile(unsigned seed) : m_rng(seed) {}

    QByteArray Shp;
    QByteArray Dbf;

    // faults is the probability that a polyline or polygon slot becomes an unknown shape type and
    // that a row gets an unreadable count or date. The header always names Polygon, whatever the
    // records hold.
    void Make(int records, int tableRecords, double faults) {
        std::vector<QByteArray> contents;
        for (int i = 0; i < records; ++i)
            contents.push_back(Content(faults));
        Shp = MakeShp(kShapePolygon, contents);
        std::vector<std::vector<QByteArray>> rows;
        for (int i = 0; i < tableRecords; ++i)
            rows.push_back(Row(faults));
        // Each record is 1 + 8 + 6 + 9 + 12 + 8 + 1 = 45 bytes, and the header is 32 + 6 * 32 + 1
        // = 225 bytes.
        Dbf = MakeDbf({{"NAME", 'C', 8},
                       {"COUNT", 'N', 6},
                       {"SHARE", 'N', 9, 3},
                       {"RATE", 'F', 12, 5},
                       {"SEEN", 'D', 8},
                       {"OK", 'L', 1}},
                      rows);
    }

    // Int(n) gives 0..n-1 by remainder, so n must be positive.
    int Int(int n) { return static_cast<int>(m_rng() % unsigned(n)); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }

private:
    double Coordinate() {
        // About 1% of coordinates are -0 and 0.2% NaN, so both readings must carry the sign of
        // zero and NaN alike.
        if (Chance(0.01))
            return -0.0;
        if (Chance(0.002))
            return std::nan("");
        // Otherwise a whole number from -4 to 4, half the time plus 0, 0.25, 0.5 or 0.75, so
        // values repeat often; Int(9) = 8 with Int(4) = 3 gives 4.75.
        return Int(9) - 4 + (Chance(0.5) ? 0.25 * Int(4) : 0);
    }

    std::vector<TXY> Ring(int n, bool closed) {
        std::vector<TXY> ring;
        for (int k = 0; k < n; ++k)
            ring.push_back({Coordinate(), Coordinate()});
        // Closing appends a copy of the first node, so n drawn nodes give n + 1 points.
        if (closed && n > 0)
            ring.push_back(ring.front());
        return ring;
    }

    QByteArray Content(double faults) {
        // Of 20 equally likely kinds: 0 is a Null shape, 1 a zero-length content, 2 a point and 3
        // a multipoint. 4..5 are PolyLine, 6..7 PolyLineM and 8..19 Polygon, unless the faults
        // draw turns them into an unknown type.
        const int kind = Int(20);
        if (kind == 0) {
            QByteArray s;
            PutLE<int32_t>(s, kShapeNull);
            return s;
        }
        if (kind == 1)
            return QByteArray();
        if (kind == 2)
            return PointContent({Coordinate(), Coordinate()});
        if (kind == 3) {
            QByteArray s;
            PutLE<int32_t>(s, kShapeMultiPoint);
            // 32 zero bytes fill the four-double bounding box before the point count; up to 3
            // points follow.
            s.append(32, '\0');
            const int n = Int(4);
            PutLE<int32_t>(s, n);
            for (const TXY& p : Ring(n, false)) {
                PutLE<double>(s, p.x);
                PutLE<double>(s, p.y);
            }
            return s;
        }
        if (Chance(faults)) {
            QByteArray s;
            // 13 or 31, neither of them a type the generator otherwise writes, followed by 0 to 38
            // filler bytes. The even length keeps the header's word count exact.
            PutLE<int32_t>(s, Chance(0.5) ? 13 : 31);
            s.append(2 * Int(20), '\1');
            return s;
        }
        const int32_t type = kind < 6 ? kShapePolyLine : kind < 8 ? kShapePolyLineM : kShapePolygon;
        std::vector<int32_t> parts;
        std::vector<TXY> points;
        // 1 to 3 rings, each of 1 to 7 drawn nodes, closed 70% of the time.
        const int rings = 1 + Int(3);
        for (int r = 0; r < rings; ++r) {
            parts.push_back(static_cast<int32_t>(points.size()));
            // Now and then a ring passes through the first node of the ring before.
            std::vector<TXY> ring = Ring(1 + Int(7), Chance(0.7));
            // Only rings of more than two points take the shared node, and at index 1, so it is
            // never the ring's first or closing node.
            if (r > 0 && Chance(0.2) && ring.size() > 2)
                ring[1] = points[static_cast<size_t>(parts[r - 1])];
            points.insert(points.end(), ring.begin(), ring.end());
        }
        if (Chance(0.05))
            parts[static_cast<size_t>(Int(rings))] = Int(40) - 5;
        std::vector<double> ms;
        // PolyLineM gets an M of 1.5 for every point; the other types get none.
        if (type == kShapePolyLineM)
            ms.assign(points.size(), 1.5);
        return PolyContent(type, parts, points, ms);
    }

    std::vector<QByteArray> Row(double faults) {
        // Text in the ANSI code page: "łąka".
        static const char* names[] = {"\xB3\xB9ka", "las", "  pole", "", "bagno  "};
        // bad is decided once per row; in a bad row the count and the date may each, with even
        // odds, become unreadable.
        const bool bad = Chance(faults);
        // Counts run from -1000 to 999; 5% become a field of asterisks.
        QByteArray count = QByteArray::number(Int(2000) - 1000);
        if (Chance(0.05))
            count = "*****";
        if (bad && Chance(0.5))
            count = "12x";
        // YYYYMMDD with year 1990..2029, month 01..09 and day 10..27, so every drawn date exists.
        // Only the blank date, or 20230231 in a bad row, fails.
        QByteArray date = QByteArray::number(1990 + Int(40)) + "0" +
                          QByteArray::number(1 + Int(9)) + QByteArray::number(10 + Int(18));
        if (Chance(0.05))
            date = "        ";
        if (bad && Chance(0.5))
            date = "20230231";
        // SHARE runs from 0.000 to 99.999. RATE is an integer below 2^20 scaled by 2^-k for k from
        // 0 to 23, written with 5 decimals; values of a million or more take 13 characters, which
        // MakeDbf cuts to 12. The logical may also be '?' or blank.
        return {QByteArray(names[Int(5)]),
                count,
                QByteArray::number(Int(100000) / 1000.0, 'f', 3),
                QByteArray::number(std::ldexp(double(Int(1 << 20)), -Int(24)), 'f', 5),
                date,
                QByteArray(1, "TFYN? "[Int(6)])};
    }

    std::mt19937 m_rng;
};

class ShapeRecordsTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& shp, const QByteArray& dbf,
                  const QByteArray* shx) {
        const QString base = m_dir.filePath(name);
        testing::WriteFileBytes(base + u".shp"_qs, shp);
        testing::WriteFileBytes(base + u".dbf"_qs, dbf);
        // The index is removed first, so a write without one does not leave an earlier file's
        // index under the same name.
        QFile::remove(base + u".shx"_qs);
        if (shx)
            testing::WriteFileBytes(base + u".shx"_qs, *shx);
        // The .shp path is what the importer is given.
        return base + u".shp"_qs;
    }

    // Every reading at once, on one thread and on several, against record by record.
    void ExpectSameReadings(const QString& shp, const TPrepare& prepare, const std::string& what) {
        // The record-by-record reading is done once and compared with ReadAll on one thread and on
        // three.
        const TOutcome expected = RecordByRecord(shp, prepare);
        for (int threads : {1, 3})
            ExpectSame(expected, AllAtOnce(shp, prepare, threads),
                       what + ", " + std::to_string(threads) + " threads");
    }

    // Each test gets its own temporary directory, removed with the fixture.
    QTemporaryDir m_dir;
};

// Prepares as a caller would, and refuses one kind of object, as a caller may.
void Prepare(int32_t record, TGeomObject& g) {
    // Refuses areas of three parts whose first node is (4, 4), compared after DegToRad to match
    // the form the objects hold.
    if (g.IsArea() && g.NoSub() == 3 && g.cPoint()[0].x == DegToRad(4.0) &&
        g.cPoint()[0].y == DegToRad(4.0))
        throw Exception(QStringLiteral("Record %1 refused").arg(record));
    // Adding 0.0 writes every node: under IEEE rules it turns -0 into +0 and leaves NaN as NaN, so
    // prepare's change must reach both outcomes alike.
    for (int i = 0; i < g.NP(); ++i)
        g.cPoint()[i].x += 0.0;
    // The id is the record number passed in, so the two readings must number records the same way.
    g.SetId({TVariant(record)});
}

TEST_F(ShapeRecordsTest, AllAtOnceReadsWhatRecordByRecordReads) {
    TRandomShapefile file(7);
    // Equal counts, more shapes than rows, more rows than shapes, and no shapes with three rows.
    for (const auto& [records, tableRecords] :
         std::vector<std::pair<int, int>>{{1500, 1500}, {1500, 1400}, {1400, 1500}, {0, 3}}) {
        file.Make(records, tableRecords, 0);
        const QByteArray shx = MakeShx(file.Shp);
        const std::string what =
            std::to_string(records) + " shapes, " + std::to_string(tableRecords) + " rows";
        // With the index and no preparation, then under another name without the index and with
        // Prepare.
        ExpectSameReadings(Write(u"a"_qs, file.Shp, file.Dbf, &shx), {}, what);
        ExpectSameReadings(Write(u"b"_qs, file.Shp, file.Dbf, nullptr), Prepare,
                           what + ", no index, prepared");
    }
}

TEST_F(ShapeRecordsTest, BrokenFilesRaiseWhatRecordByRecordRaisesFirst) {
    TRandomShapefile file(11);
    // 40 files of 600..1499 records, with one row fewer than the records, the same number or one
    // more. 30% have no faulty contents or rows; the rest use a fault rate of 0.0008.
    for (int n = 0; n < 40; ++n) {
        const int records = 600 + file.Int(900);
        file.Make(records, records + file.Int(3) - 1, file.Chance(0.3) ? 0 : 0.0008);
        QByteArray shp = file.Shp;
        QByteArray shx = MakeShx(shp);
        std::string what = "file " + std::to_string(n);
        switch (file.Int(5)) {
        case 0:
            what += ", cut";
            // Cuts anywhere after the 100-byte header, possibly inside a record header.
            shp.truncate(100 + file.Int(int(shp.size()) - 100));
            break;
        case 1: {
            what += ", bytes changed";
            for (int k = 0; k < 3; ++k)
                shp[100 + file.Int(int(shp.size()) - 100)] = char(file.Int(256));
            break;
        }
        case 2: {
            what += ", a record's length changed";
            qsizetype pos = 100;
            // Walks the record headers to a random record, reading the length words as MakeShx
            // does.
            for (int skip = file.Int(records); skip > 0; --skip)
                pos += 8 + 2 * qsizetype(testing::GetBE<int32_t>(shp, pos + 4));
            // The length moves by -4..+4 words, possibly not at all, and is written back
            // big-endian byte by byte.
            const int32_t words = testing::GetBE<int32_t>(shp, pos + 4) + file.Int(9) - 4;
            for (int k = 0; k < 4; ++k)
                shp[pos + 4 + k] = char(words >> (24 - 8 * k));
            break;
        }
        case 3: {
            what += ", index changed";
            // One byte after the index header changes, so the index may disagree with the geometry
            // file.
            shx[100 + file.Int(int(shx.size()) - 100)] = char(file.Int(256));
            break;
        }
        default:
            what += ", bytes added";
            // Up to 19 trailing bytes that the header's file length does not count.
            shp.append(QByteArray(file.Int(20), '\7'));
            break;
        }
        // Prepare also refuses some objects, so a refusal and damage can meet in one file;
        // whichever comes first must be raised.
        ExpectSameReadings(Write(u"c"_qs, shp, file.Dbf, &shx), Prepare, what);
    }
}

TEST_F(ShapeRecordsTest, ValuesComeBetweenTheGeometryAndItsPreparation) {
    TRandomShapefile file(3);
    file.Make(1500, 1500, 0);
    const QByteArray shx = MakeShx(file.Shp);
    // The table's header, then records of 45 bytes: the COUNT field 9 bytes into each.
    auto badCount = [&](int row) {
        QByteArray dbf = file.Dbf;
        // 225 is the 32-byte header plus six 32-byte descriptors plus the terminator; "12x" and
        // three spaces fill COUNT's 6 bytes.
        dbf.replace(225 + 45 * row + 9, 6, "12x   ");
        return dbf;
    };
    auto refusing = [](int32_t refused) {
        // Refuses exactly one record number and otherwise prepares as Prepare does, including
        // Prepare's own refusals.
        return [refused](int32_t record, TGeomObject& g) {
            if (record == refused)
                throw Exception(QStringLiteral("Record %1 refused").arg(record));
            Prepare(record, g);
        };
    };
    // The bad row lies at, just after, just before, or far after the refused record.
    for (const auto& [badRow, refused] :
         std::vector<std::pair<int, int>>{{700, 700}, {701, 700}, {699, 700}, {1200, 100}}) {
        ExpectSameReadings(Write(u"v"_qs, file.Shp, badCount(badRow), &shx), refusing(refused),
                           "row " + std::to_string(badRow) + " bad, record " +
                               std::to_string(refused) + " refused");
    }
}

TEST_F(ShapeRecordsTest, TablesWithMemosAreReadAsRecordByRecord) {
    TRandomShapefile file(5);
    file.Make(700, 700, 0);
    std::vector<std::vector<QByteArray>> rows;
    // N holds the row number; MEMO holds "1" in two rows of every three and is blank in the third.
    for (int i = 0; i < 700; ++i)
        rows.push_back({QByteArray::number(i), i % 3 ? QByteArray("1") : QByteArray()});
    // Signature 0x83 marks a dBASE III table with memo; its low bits are not 4, so descriptors are
    // 32 bytes.
    const QByteArray dbf = MakeDbf({{"N", 'N', 5}, {"MEMO", 'M', 10}}, rows, 0x83);
    const QByteArray shx = MakeShx(file.Shp);
    // Without its memo file the memo column is Null and the records are read at once; with it,
    // one by one.
    ExpectSameReadings(Write(u"m"_qs, file.Shp, dbf, &shx), Prepare, "no memo file");
    QByteArray dbt(512, '\0');
    dbt[0] = 3;
    dbt.append("memo\x1A\x1A");
    // The .dbt shares the base name; the Write below rewrites the other three files but leaves it,
    // so the second reading finds it.
    testing::WriteFileBytes(m_dir.filePath(u"m.dbt"_qs), dbt);
    ExpectSameReadings(Write(u"m"_qs, file.Shp, dbf, &shx), Prepare, "memo file");
}

// Another program cuts a file short, or adds to it, after the reader has checked its size and
// before it reads it: a file the reading needs gives its format's error, the index file is left
// unused.
TEST_F(ShapeRecordsTest, FilesThatChangeWhileTheyAreReadAreRefused) {
    TRandomShapefile file(13);
    file.Make(1500, 1500, 0);
    const QByteArray shx = MakeShx(file.Shp);
    const QString shp = Write(u"t"_qs, file.Shp, file.Dbf, &shx);
    // Read before any file changes; it is the reference for the cases that must not fail.
    const TOutcome intact = RecordByRecord(shp, {});
    ASSERT_EQ(intact.Raised, "");
    ASSERT_EQ(intact.Objects.size(), 1500u);
    // Expected text is the typeid name, as Described builds it, followed by the format message.
    const std::string readError = typeid(EReadError).name();
    const std::string shpError = readError + ": Zły format pliku SHP";
    const std::string dbfError = readError + ": Zły format pliku DBF";
    struct TCase {
        const char* Extension;
        qint64 NewSize;
        std::string Raised;
    };
    // .shp cut to its header plus one record header, cut to half, or made one byte longer; .dbf
    // one 45-byte record shorter, or empty; .shx cut to its header, or 3 bytes longer. Only the
    // index cases read on without error.
    for (const TCase& c : std::vector<TCase>{{".shp", 100 + 8, shpError},
                                             {".shp", file.Shp.size() / 2, shpError},
                                             {".shp", file.Shp.size() + 1, shpError},
                                             {".dbf", file.Dbf.size() - 45, dbfError},
                                             {".dbf", 0, dbfError},
                                             {".shx", 100, ""},
                                             {".shx", shx.size() + 3, ""}}) {
        SCOPED_TRACE(std::string(c.Extension) + " to " + std::to_string(c.NewSize) + " bytes");
        // Each case starts from intact files, since the case before resized one of them.
        Write(u"t"_qs, file.Shp, file.Dbf, &shx);
        TOutcome o;
        TESRIShapeImporter::TRecords records;
        try {
            TESRIShapeImporter r(shp);
            r.Open();
            int changed = 0;
            // Set after Open and called with each file name before ReadAll reads it; only the file
            // with the case's extension is resized, and QFile::resize reports whether it worked.
            r.BeforeRead = [&](const QString& fileName) {
                if (fileName.endsWith(QLatin1String(c.Extension)) &&
                    QFile::resize(fileName, c.NewSize))
                    ++changed;
            };
            r.ReadAll(records, {}, 3);
            // The hook must have resized that file once; this check is skipped when ReadAll
            // raised.
            EXPECT_EQ(changed, 1);
        } catch (...) {
            o.Raised = Described(std::current_exception());
        }
        EXPECT_EQ(o.Raised, c.Raised);
        // Once the changed index is left unused, the reading must equal the intact one.
        if (c.Raised.empty()) {
            o.Objects = std::move(records.Objects);
            o.Values = std::move(records.Values);
            ExpectSame(intact, o, "index file changed");
        }
    }
}

} // namespace
} // namespace corvane
