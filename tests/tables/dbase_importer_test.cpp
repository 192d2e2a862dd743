/*
 * Tests TdBASEImporter on dBASE tables built byte by byte with MakeDbf and written to a temporary
 * folder. Each test calls Open, then NextRecord until it returns false, reading each column with
 * GetVData. Header problems and the memo file's state are known after Open, while bad values and
 * bad memo blocks raise from NextRecord. The tests cover the storage type chosen for each field,
 * the forms of null, code page text, memo files of both versions and damaged headers, and the last
 * test reads a table written by GDAL's ogr2ogr.
 */
#include "tables/dbase_importer.h"

#include "foundation/core/errors.h"
#include "foundation/io/stream.h"
#include "tables/dbt_stream.h"

#include "tables/table_files.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace corvane {
namespace {

using testing::MakeDbf;
using testing::TFieldSpec;

// Serial day counted from 1899-12-30, matching what FromDate takes.
double SerialDay(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Big-endian bytes, the form of an 'I' field; the reader flips the sign bit, so 0x80000001 reads
// as 1 and 0x7FFFFFFF as -1.
QByteArray Be32(uint32_t v) {
    QByteArray s;
    testing::PutBE<uint32_t>(s, v);
    return s;
}

// The ordered form of a double in an 'O' field.
QByteArray OrderedDouble(double v) {
    QByteArray s;
    // A non-negative double gets its sign bit set and a negative one has every bit inverted, so
    // the bytes sort as the numbers do: 2.5 starts with 0xC0, -0.75 with 0x40.
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    testing::PutBE<uint64_t>(s, bits);
    if (!(bits >> 63))
        s[0] = char(s[0] | 0x80);
    else
        for (char& c : s)
            c = char(~c);
    return s;
}

class DbaseImporterTest : public ::testing::Test {
protected:
    // Writes the bytes into the fixture's folder and returns the full path; tests that open
    // several tables or a memo file pass their own names.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("t.dbf")) {
        const QString file = m_dir.filePath(name);
        testing::WriteFileBytes(file, bytes);
        return file;
    }

    // Every record's values, one vector per record.
    static std::vector<std::vector<TVariant>> ReadAll(TdBASEImporter& r) {
        std::vector<std::vector<TVariant>> rows;
        while (r.NextRecord()) {
            std::vector<TVariant> row;
            for (int c = 0; c < r.ColumnCount(); ++c)
                row.push_back(r.GetVData(c));
            rows.push_back(row);
        }
        return rows;
    }

    QTemporaryDir m_dir;
};

TEST_F(DbaseImporterTest, EveryFieldTypeAndItsNulls) {
    const std::vector<TFieldSpec> fields = {
        {"TEXT", 'C', 5},  {"REAL", 'N', 10, 2}, {"SMALL", 'N', 8}, {"BIG", 'N', 12},
        {"WHEN", 'D', 8},  {"OK", 'L', 1},       {"COUNT", 'I', 4}, {"RATIO", 'O', 8},
        {"WIDE", 'N', 19}, {"OTHER", 'X', 2},
    };
    // Record 0 has a value in every field; record 1 has blank, empty or unknown forms; record 2
    // has an embedded NUL, a starred number, a zero date and a NaN.
    const std::vector<std::vector<QByteArray>> records = {
        {"ab", "     12.50", "      42", "123456789012", "20190923", "T", Be32(0x80000001),
         OrderedDouble(2.5), "-1", "zz"},
        {"", "", "", "  -999999999", "        ", "?", Be32(0x7FFFFFFF), OrderedDouble(-0.75), "",
         ""},
        {QByteArray("a\0b", 3), "**********", "  123456", "", "00000000", "n", QByteArray(4, '\0'),
         OrderedDouble(std::nan("")), "1.5E+300", ""},
    };
    TdBASEImporter r(Write(MakeDbf(fields, records)));
    r.Open();
    EXPECT_EQ(r.dbaseLevel(), 3);
    EXPECT_EQ(r.RecordCount(), 3u);
    // 'N' fields map by width and decimals: 10,2 and 19,0 to double, 8 to integer, 12 to int64.
    // The unknown 'X' field is stored as text.
    const std::vector<uint16_t> storage = {varUString, varDouble,  varInteger, varInt64,
                                           varDate,    varBoolean, varInteger, varDouble,
                                           varDouble,  varUString};
    ASSERT_EQ(r.ColumnCount(), int(fields.size()));
    for (int c = 0; c < r.ColumnCount(); ++c) {
        EXPECT_EQ(r.GetColumnDef(c).StorageType.T, storage[c]) << c;
        EXPECT_EQ(r.GetColumnDef(c).Len, fields[c].Length);
        EXPECT_EQ(r.GetColumnDef(c).Name, QString::fromLatin1(fields[c].Name));
    }
    const TVariant null = TVariant::Null();
    // Empty and blank values, stars, "?", 00000000, all-zero 'I' bytes and a NaN all read as Null,
    // and text stops at a NUL. The 'X' field reads Null in every record.
    const std::vector<std::vector<TVariant>> expected = {
        {TVariant(u"ab"_qs), TVariant(12.5), TVariant(int32_t(42)), TVariant(int64_t(123456789012)),
         TVariant::FromDate(SerialDay(2019, 9, 23)), TVariant(true), TVariant(int32_t(1)),
         TVariant(2.5), TVariant(-1.0), null},
        {null, null, null, TVariant(int64_t(-999999999)), null, null, TVariant(int32_t(-1)),
         TVariant(-0.75), null, null},
        {TVariant(u"a"_qs), null, TVariant(int32_t(123456)), null, null, TVariant(false), null,
         null, TVariant(1.5e300), null},
    };
    EXPECT_EQ(ReadAll(r), expected);
    EXPECT_FALSE(r.NextRecord());
    // After the last record the reader has consumed everything except the final end byte.
    EXPECT_EQ(r.BytesRead(), r.FileSize() - 1);

    // SetToBegin rewinds to the first record.
    r.SetToBegin();
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.GetVData(0), TVariant(u"ab"_qs));
    EXPECT_TRUE(r.Image().IsNull());
}

TEST_F(DbaseImporterTest, ReportDescribesTheTable) {
    TdBASEImporter r(Write(MakeDbf({{"NAME", 'C', 20}, {"AREA", 'N', 19, 15}}, {}, 0x83)));
    r.Open();
    // Header size 97 is 32 + 2 × 32 + 1: the header, two descriptors and the terminator.
    EXPECT_EQ(r.Report, u"Signature 83h\r\nLevel 3\r\nHeader size 97\r\nRecord count 0\r\n"
                        u"NAME C 20,0\r\nAREA N 19,15"_qs);
    EXPECT_FALSE(r.NextRecord());
}

TEST_F(DbaseImporterTest, TextIsInTheAnsiCodePage) {
    // Names and text are decoded from single bytes in the ANSI code page; the expected strings
    // show the result.
    TdBASEImporter r(Write(MakeDbf({{"N\xA3", 'C', 10}}, {{"\xB3\xF3\x64\x9F"}})));
    r.Open();
    EXPECT_EQ(r.GetColumnDef(0).Name, u"NŁ"_qs);
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.GetVData(0), TVariant(u"łódź"_qs));
}

TEST_F(DbaseImporterTest, ConversionErrorsStopTheRecord) {
    struct Case {
        TFieldSpec field;
        QByteArray value;
    };
    // Month 13, 30 February, a letter inside a number, and a letter inside a memo block number.
    const Case cases[] = {
        {{"D", 'D', 8}, "20191323"},
        {{"D", 'D', 8}, "20190230"},
        {{"N", 'N', 6}, "  12a4"},
        {{"M", 'M', 10}, "       1x"},
    };
    int n = 0;
    for (const Case& c : cases) {
        TdBASEImporter r(
            Write(MakeDbf({c.field}, {{c.value}}), QStringLiteral("e%1.dbf").arg(++n)));
        // An empty memo file beside each table lets the 'M' case reach the value conversion.
        testing::WriteFileBytes(m_dir.filePath(QStringLiteral("e%1.dbt").arg(n)),
                                QByteArray(512, '\0'));
        r.Open();
        EXPECT_THROW(r.NextRecord(), EConvertError) << c.value.toStdString();
    }
}

TEST_F(DbaseImporterTest, LevelFollowsTheSignature) {
    // Only 0x04 and 0x8C give level 4, and the name is cut to 10 characters at either level.
    for (const uint8_t sig : {0x03, 0x83, 0x8B, 0x7B, 0x04, 0x8C}) {
        TdBASEImporter r(Write(
            MakeDbf({{"LONGER_NAME_OF_LEVEL4", 'C', 3}, {"N", 'N', 4}}, {{"abc", "  17"}}, sig),
            QStringLiteral("s%1.dbf").arg(sig)));
        r.Open();
        const bool level4 = sig == 0x04 || sig == 0x8C;
        EXPECT_EQ(r.dbaseLevel(), level4 ? 4 : 3) << int(sig);
        EXPECT_EQ(r.GetColumnDef(0).Name, u"LONGER_NAM"_qs);
        ASSERT_TRUE(r.NextRecord());
        EXPECT_EQ(r.GetVData(0), TVariant(u"abc"_qs));
        EXPECT_EQ(r.GetVData(1), TVariant(int32_t(17)));
    }
}

TEST_F(DbaseImporterTest, PaddedRecordsAndAnEarlyTerminator) {
    QByteArray padded =
        MakeDbf({{"A", 'C', 3}, {"B", 'N', 3}}, {{"x", "  1"}, {"y", "  2"}}, 0x03, 20);
    TdBASEImporter r(Write(padded));
    r.Open();
    EXPECT_EQ(ReadAll(r), (std::vector<std::vector<TVariant>>{{TVariant(u"x"_qs), TVariant(1)},
                                                              {TVariant(u"y"_qs), TVariant(2)}}));

    // The terminator, then bytes of another program before the records.
    QByteArray early = MakeDbf({{"A", 'C', 3}}, {{"q"}});
    // 263 bytes are inserted after the terminator at offset 65, and the data offset in bytes 8-9
    // is moved to 328 to match. The reader must therefore start at the data offset rather than
    // just after the terminator.
    early.insert(32 + 32 + 1, QByteArray(263, '\0'));
    testing::PutLE<uint16_t>(early, 0);
    early.chop(2);
    const uint16_t dataOffset = 32 + 32 + 1 + 263;
    early[8] = char(dataOffset & 0xFF);
    early[9] = char(dataOffset >> 8);
    TdBASEImporter e(Write(early, QStringLiteral("early.dbf")));
    e.Open();
    ASSERT_TRUE(e.NextRecord());
    EXPECT_EQ(e.GetVData(0), TVariant(u"q"_qs));
}

TEST_F(DbaseImporterTest, MemoFilesOfBothVersions) {
    // Version 3: block 1 holds hello and the two end bytes; block 2 a longer memo.
    QByteArray dbt3(512, '\0');
    // Byte 0 holds the next free block, here the one after blocks 1 and 2.
    dbt3[0] = 3;
    dbt3.append("hello\x1A\x1A");
    dbt3.append(512 - 7, '\0');
    dbt3.append(QByteArray(600, 'm'));
    dbt3.append("\x1A\x1A");
    // The upper-case extension is still found beside m3.dbf.
    Write(dbt3, QStringLiteral("m3.DBT"));
    // Block numbers are read whether right-aligned, left-aligned or blank, and a blank one is
    // Null.
    TdBASEImporter r3(
        Write(MakeDbf({{"MEMO", 'M', 10}}, {{"         1"}, {"2"}, {"          "}}, 0x83),
              QStringLiteral("m3.dbf")));
    r3.Open();
    EXPECT_TRUE(r3.HasMemoFile());
    EXPECT_EQ(ReadAll(r3),
              (std::vector<std::vector<TVariant>>{{TVariant::FromAnsiString("hello")},
                                                  {TVariant::FromAnsiString(QByteArray(600, 'm'))},
                                                  {TVariant::Null()}}));

    // Version 4 (a name at offset 8, blocks of 64): the length counts the 8-byte head.
    QByteArray dbt4(512, '\0');
    std::memcpy(dbt4.data() + 8, "M4", 2);
    // Blocks of 64 bytes put block 8 at offset 512, just after this header.
    dbt4[20] = 64;
    QByteArray memo("\xFF\xFF\x08\x00", 4);
    testing::PutLE<uint32_t>(memo, 8 + 3);
    memo.append("abc");
    dbt4.append(memo);
    Write(dbt4, QStringLiteral("m4.dbt"));
    TdBASEImporter r4(Write(MakeDbf({{"MEMO", 'M', 10}}, {{"8"}}, 0x8C), QStringLiteral("m4.dbf")));
    r4.Open();
    ASSERT_TRUE(r4.NextRecord());
    EXPECT_EQ(r4.GetVData(0), TVariant::FromAnsiString("abc"));
}

TEST_F(DbaseImporterTest, MissingMemoFileIsReportedNotRaised) {
    TdBASEImporter r(Write(MakeDbf({{"MEMO", 'M', 10}}, {{"1"}}, 0x83), QStringLiteral("nm.dbf")));
    r.Open();
    EXPECT_FALSE(r.HasMemoFile());
    // The missing memo file is only noted in Report, and memo values read as Null.
    EXPECT_TRUE(r.Report.contains(u"\r\nDBT file error: "_qs)) << r.Report.toStdString();
    ASSERT_TRUE(r.NextRecord());
    EXPECT_TRUE(r.GetVData(0).IsNull());

    // A memo file too short for its header is no memo file either.
    Write(QByteArray(100, '\0'), QStringLiteral("short.dbt"));
    TdBASEImporter s(
        Write(MakeDbf({{"MEMO", 'M', 10}}, {{"1"}}, 0x83), QStringLiteral("short.dbf")));
    s.Open();
    EXPECT_TRUE(s.Report.contains(u"DBT file error: Zły format pliku DBT"_qs));
}

TEST_F(DbaseImporterTest, MemoLengthsAndBlocksAreChecked) {
    QByteArray dbt4(512, '\0');
    dbt4[8] = 'X';
    // Bytes 20-21 give a block size of 512, little-endian.
    dbt4[20] = 0;
    dbt4[21] = 2;
    QByteArray memo(4, '\xFF');
    // The memo at block 1 claims 0x7FFFFFF0 bytes but only 3 follow; block 9 lies past the end,
    // and block 4000000000 is far outside the file.
    testing::PutLE<uint32_t>(memo, 0x7FFFFFF0);
    dbt4.append(memo);
    dbt4.append("abc");
    Write(dbt4, QStringLiteral("lie.dbt"));
    TdBASEImporter r(Write(MakeDbf({{"MEMO", 'M', 10}}, {{"1"}, {"9"}, {"4000000000"}}, 0x8C),
                           QStringLiteral("lie.dbf")));
    r.Open();
    // Each of the three records must fail on its own memo.
    for (int i = 0; i < 3; ++i) {
        try {
            r.NextRecord();
            ADD_FAILURE() << "record " << i << " read";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Zły format pliku DBT"_qs);
        }
    }

    // A block size of 0 is refused when the memo file is opened.
    dbt4[21] = 0;
    Write(dbt4, QStringLiteral("zero.dbt"));
    TdBASEImporter z(
        Write(MakeDbf({{"MEMO", 'M', 10}}, {{"1"}}, 0x8C), QStringLiteral("zero.dbf")));
    z.Open();
    EXPECT_FALSE(z.HasMemoFile());
}

TEST_F(DbaseImporterTest, BadTablesGiveTheFormatError) {
    const QByteArray good = MakeDbf({{"A", 'C', 4}, {"B", 'N', 5}}, {{"ab", "1"}, {"cd", "2"}});
    auto with = [&](int at, QByteArray bytes) {
        QByteArray s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto u16 = [](uint16_t v) {
        QByteArray s;
        testing::PutLE<uint16_t>(s, v);
        return s;
    };
    auto u32 = [](uint32_t v) {
        QByteArray s;
        testing::PutLE<uint32_t>(s, v);
        return s;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Each case changes one thing in a good two-field table. The terminator sits at 32 + 64 = 96,
    // an offset of 32 + 48 + 1 cuts the second descriptor, and a record size of 7 is less than 1 +
    // 4 + 5.
    const Case cases[] = {
        {"shorter than the header", good.left(20)},
        {"truncated records", good.left(good.size() - 6)},
        {"a lying record count", with(4, u32(1000000))},
        {"the largest record count", with(4, u32(0xFFFFFFFF))},
        {"data offset beyond the file", with(8, u16(60000))},
        {"data offset inside the header", with(8, u16(20))},
        {"no terminator", with(32 + 64, "\x20")},
        {"descriptors crossing the data offset", with(8, u16(32 + 48 + 1))},
        {"fields longer than the record", with(10, u16(7))},
        {"record size 0", with(10, u16(0))},
        {"an 'I' field of 2 bytes", MakeDbf({{"I", 'I', 2}}, {{"ab"}})},
        {"an 'O' field of 4 bytes", MakeDbf({{"O", 'O', 4}}, {{"abcd"}})},
        {"empty file", QByteArray()},
    };
    int n = 0;
    for (const Case& c : cases) {
        TdBASEImporter r(Write(c.bytes, QStringLiteral("bad%1.dbf").arg(++n)));
        try {
            r.Open();
            // Some damage is found only while reading records, so the whole table is read.
            while (r.NextRecord()) {
            }
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Zły format pliku DBF"_qs) << c.what;
        }
    }
}

TEST_F(DbaseImporterTest, MissingFileFailsToOpen) {
    TdBASEImporter r(m_dir.filePath(u"none.dbf"_qs));
    // A missing file raises the stream error rather than the format error.
    EXPECT_THROW(r.Open(), EStreamError);
}

// A table written by GDAL from CSV: its widths, its encoding and its forms of null.
TEST_F(DbaseImporterTest, ReadsWhatGdalWrites) {
    CORVANE_REQUIRE_TOOL(ogr2ogr, "ogr2ogr");
    // Empty CSV fields become GDAL's nulls, and the .csvt file fixes each column's type and width.
    testing::WriteFileBytes(m_dir.filePath(u"src.csv"_qs),
                            "id,big,val,name,day,flag\n"
                            "1,12345678901,1.5,abc,2019-09-23,1\n"
                            "-2,,,\xC5\x82\xC3\xB3"
                            "d\xC5\xBA,,\n"
                            "3,-99999999999999999,-0.0625,x y,1850-01-31,0\n");
    testing::WriteFileBytes(m_dir.filePath(u"src.csvt"_qs),
                            "Integer(9),Integer64(18),Real(12.4),String(20),Date,Integer(1)\n");
    // ogr2ogr runs in the temporary folder and writes the table in CP1250.
    const auto run = testing::RunTool(ogr2ogr,
                                      {u"-f"_qs, u"ESRI Shapefile"_qs, u"out.dbf"_qs, u"src.csv"_qs,
                                       u"-lco"_qs, u"ENCODING=CP1250"_qs},
                                      m_dir.path());
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();

    TdBASEImporter r(m_dir.filePath(u"out.dbf"_qs));
    r.Open();
    // Integer(9) and Integer(1) are stored as integer, Integer64(18) as int64 and Real as double.
    const std::vector<uint16_t> storage = {varInteger, varInt64, varDouble,
                                           varUString, varDate,  varInteger};
    for (int c = 0; c < r.ColumnCount(); ++c)
        EXPECT_EQ(r.GetColumnDef(c).StorageType.T, storage[c]) << c;
    const TVariant null = TVariant::Null();
    const std::vector<std::vector<TVariant>> expected = {
        {TVariant(int32_t(1)), TVariant(int64_t(12345678901)), TVariant(1.5), TVariant(u"abc"_qs),
         TVariant::FromDate(SerialDay(2019, 9, 23)), TVariant(int32_t(1))},
        {TVariant(int32_t(-2)), null, null, TVariant(u"łódź"_qs), null, null},
        {TVariant(int32_t(3)), TVariant(int64_t(-99999999999999999)), TVariant(-0.0625),
         TVariant(u"x y"_qs), TVariant::FromDate(SerialDay(1850, 1, 31)), TVariant(int32_t(0))},
    };
    EXPECT_EQ(ReadAll(r), expected);
}

} // namespace
} // namespace corvane
