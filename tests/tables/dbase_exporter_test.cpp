/*
 * Tests TdBASEExporter by writing dBASE tables into a temporary folder and checking the bytes on
 * disk, what TdBASEImporter reads back and, when the ogrinfo tool is found, what GDAL reports.
 * Each test defines columns with AddColumn or AddField, calls CreateOnDisk, then SetVData and
 * AppendRecord for each row, and finally Close. The exporter is scoped so it is destroyed before
 * the file is read. Other tests check refused definitions and values, memo files, and that a
 * failed save leaves the previous file untouched.
 */
#include "tables/dbase_exporter.h"

#include "foundation/core/errors.h"
#include "tables/dbase_importer.h"

#include "support/qt_print.h"
#include "tables/table_files.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Serial day counted from 1899-12-30, the form FromDate takes; Day(1899, 12, 31) is 1.
double Day(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

class DbaseExporterTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The bytes of each field of record n (0-based) of a table written with the given fields.
    static QByteArray Field(const QByteArray& dbf, int record, int offset, int length) {
        // Reads the data offset and record size from header bytes 8 and 10, and the extra 1 skips
        // each record's leading flag byte. With a 65-byte header and 12-byte records, record 2 at
        // offset 0 starts at byte 65 + 24 + 1 = 90.
        const int dataOffset = testing::GetLE<uint16_t>(dbf, 8);
        const int recordSize = testing::GetLE<uint16_t>(dbf, 10);
        return dbf.mid(dataOffset + record * recordSize + 1 + offset, length);
    }

    // Removed with its files when the fixture ends, so every test starts in an empty folder.
    QTemporaryDir m_dir;
};

TEST_F(DbaseExporterTest, EmptyOneColumnTable) {
    {
        TdBASEExporter w(Path(u"empty.dbf"_qs), 3);
        w.AddColumn(u"ID"_qs, TExtUnitype{varInteger}, 0);
        w.CreateOnDisk();
        w.Close();
    }
    const QByteArray dbf = testing::ReadFileBytes(Path(u"empty.dbf"_qs));
    // 66 bytes: a 32-byte header, one 32-byte field descriptor, the 0x0D terminator and the 0x1A
    // end byte, with no records.
    ASSERT_EQ(dbf.size(), 66);
    EXPECT_EQ(uint8_t(dbf[0]), 0x03);
    // Byte 1 holds the year of writing counted from 1900, and bytes 4 to 7 hold the record count.
    EXPECT_EQ(uint8_t(dbf[1]), uint8_t(QDate::currentDate().year() - 1900));
    EXPECT_EQ(testing::GetLE<uint32_t>(dbf, 4), 0u);
    EXPECT_EQ(testing::GetLE<uint16_t>(dbf, 8), 65);
    // An integer column becomes an 'N' field of 11 digits, so a record is 1 flag byte plus 11,
    // that is 12.
    EXPECT_EQ(testing::GetLE<uint16_t>(dbf, 10), 12);
    // The name is NUL-padded to 11 bytes; the descriptor's type is at byte 43 and its length at
    // byte 48.
    EXPECT_EQ(dbf.mid(32, 11), QByteArray("ID\0\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(dbf[43], 'N');
    EXPECT_EQ(dbf[48], 11);
    EXPECT_EQ(dbf[64], '\x0D');
    EXPECT_EQ(dbf[65], '\x1A');

    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    const auto info = testing::OgrInfo(ogrinfo, Path(u"empty.dbf"_qs));
    EXPECT_EQ(info.ExitCode, 0);
    EXPECT_TRUE(info.Err.isEmpty()) << info.Err.toStdString();
    EXPECT_EQ(info.Lines, (QStringList{u"Geometry: None"_qs, u"Feature Count: 0"_qs,
                                       u"ID: Integer64 (11.0)"_qs}));
}

// Every column type, read back by our reader and by GDAL.
TEST_F(DbaseExporterTest, ColumnTypesAndValues) {
    const QString name = Path(u"all.dbf"_qs);
    {
        TdBASEExporter w(name, 3);
        w.AddColumn(u"SMALL"_qs, TExtUnitype{varSmallint}, 0);
        w.AddColumn(u"INT"_qs, TExtUnitype{varInteger}, 0);
        w.AddColumn(u"BIG"_qs, TExtUnitype{varInt64}, 0);
        w.AddColumn(u"REAL"_qs, TExtUnitype{varDouble}, 0);
        w.AddColumn(u"WHEN"_qs, TExtUnitype{varDate}, 0);
        w.AddColumn(u"OK"_qs, TExtUnitype{varBoolean}, 0);
        // The name is longer than 10 characters and the text field is 12 wide, so both get cut;
        // the reader later sees NAZWA_ŁĄKI and "a text too l".
        w.AddColumn(u"NAZWA_ŁĄKI_DŁUGA"_qs, TExtUnitype{varUString}, 12);
        w.CreateOnDisk();
        // Row 0 holds extreme and non-integral values, row 1 only Nulls, and row 2 values of
        // another type than their column plus a year below 1000.
        const std::vector<std::vector<TVariant>> rows = {
            {TVariant(int32_t(-32768)), TVariant(int32_t(-2147483647)),
             TVariant(int64_t(123456789012345678)), TVariant(1.0 / 3),
             TVariant::FromDate(Day(2019, 9, 23)), TVariant(true), TVariant(u"łąka żółta"_qs)},
            {TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null(),
             TVariant::Null(), TVariant::Null(), TVariant::Null()},
            {TVariant(int32_t(7)), TVariant(42.5), TVariant(int64_t(-5)), TVariant(-1e-10),
             TVariant::FromDate(Day(999, 1, 2)), TVariant(false), TVariant(u"a text too long"_qs)},
        };
        for (const auto& row : rows) {
            for (int c = 0; c < int(row.size()); ++c)
                w.SetVData(c, row[c]);
            w.AppendRecord();
        }
        w.Close();
    }
    const QByteArray dbf = testing::ReadFileBytes(name);
    // Widths 6, 11, 19, 19, 8, 1 and 12 place REAL at 6 + 11 + 19 = 36 and WHEN at 55; REAL is
    // written with 15 decimals and NUL-padded.
    EXPECT_EQ(Field(dbf, 0, 6 + 11 + 19, 19), QByteArray("0.333333333333333\0\0", 19));
    EXPECT_EQ(Field(dbf, 1, 0, 6), QByteArray(6, '\0')) << "a Null number leaves zeros";
    EXPECT_EQ(Field(dbf, 1, 55, 9), QByteArray("        ", 8) + ' ')
        << "a Null date writes spaces, a Null logical one space";
    EXPECT_EQ(Field(dbf, 2, 55, 8), QByteArray("09990102")) << "years below 1000 have 4 digits";
    EXPECT_EQ(Field(dbf, 0, 6, 11), QByteArray("-2147483647"));

    TdBASEImporter r(name);
    r.Open();
    const TVariant null = TVariant::Null();
    // The reader widens INT to int64 and reads BIG as a double, so the 18-digit value comes back
    // rounded; 42.5 written to INT reads back as 42.
    const std::vector<std::vector<TVariant>> expected = {
        {TVariant(int32_t(-32768)), TVariant(int64_t(-2147483647)), TVariant(1.2345678901234568e17),
         TVariant(0.333333333333333), TVariant::FromDate(Day(2019, 9, 23)), TVariant(true),
         TVariant(u"łąka żółta"_qs)},
        {null, null, null, null, null, null, null},
        {TVariant(int32_t(7)), TVariant(int64_t(42)), TVariant(-5.0), TVariant(-1e-10),
         TVariant::FromDate(Day(999, 1, 2)), TVariant(false), TVariant(u"a text too l"_qs)},
    };
    std::vector<std::vector<TVariant>> read;
    while (r.NextRecord()) {
        read.emplace_back();
        for (int c = 0; c < r.ColumnCount(); ++c)
            read.back().push_back(r.GetVData(c));
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(r.GetColumnDef(6).Name, u"NAZWA_ŁĄKI"_qs);

    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    const auto info = testing::OgrInfo(ogrinfo, name);
    EXPECT_EQ(info.ExitCode, 0);
    EXPECT_TRUE(info.Err.isEmpty()) << info.Err.toStdString();
    // GDAL sees BIG as Real and OK as String, and the Null date of feature 1 gives no line at all.
    const QStringList want = {
        u"Geometry: None"_qs,
        u"Feature Count: 3"_qs,
        u"SMALL: Integer (6.0)"_qs,
        u"INT: Integer64 (11.0)"_qs,
        u"BIG: Real (19.0)"_qs,
        u"REAL: Real (19.15)"_qs,
        u"WHEN: Date (10.0)"_qs,
        u"OK: String (1.0)"_qs,
        u"NAZWA_ŁĄKI: String (12.0)"_qs,
        u"OGRFeature(all):0"_qs,
        u"SMALL (Integer) = -32768"_qs,
        u"INT (Integer64) = -2147483647"_qs,
        u"BIG (Real) = 123456789012345680"_qs,
        u"REAL (Real) = 0.333333333333333"_qs,
        u"WHEN (Date) = 2019/09/23"_qs,
        u"OK (String) = T"_qs,
        u"NAZWA_ŁĄKI (String) = łąka żółta"_qs,
        u"OGRFeature(all):1"_qs,
        u"SMALL (Integer) = (null)"_qs,
        u"INT (Integer64) = (null)"_qs,
        u"BIG (Real) = (null)"_qs,
        u"REAL (Real) = (null)"_qs,
        u"OK (String) = (null)"_qs,
        u"NAZWA_ŁĄKI (String) = (null)"_qs,
        u"OGRFeature(all):2"_qs,
        u"SMALL (Integer) = 7"_qs,
        u"INT (Integer64) = 42"_qs,
        u"BIG (Real) = -5"_qs,
        u"REAL (Real) = -0.000000000100000"_qs,
        u"WHEN (Date) = 0999/01/02"_qs,
        u"OK (String) = F"_qs,
        u"NAZWA_ŁĄKI (String) = a text too l"_qs,
    };
    EXPECT_EQ(info.Lines, want) << info.Out.toStdString();
}

TEST_F(DbaseExporterTest, FieldDefinitionsAndTheirErrors) {
    TdBASEExporter w(Path(u"defs.dbf"_qs), 3);
    // A text column of 300 keeps Len 300 in its column definition, while its field descriptor is
    // capped at 254.
    w.AddColumn(u"LONG"_qs, TExtUnitype{varUString}, 300);
    w.AddColumn(u"REAL"_qs, TExtUnitype{varDouble}, 0);
    // An 'N' field of width 10 with no decimals is stored as varInt64.
    w.AddField(u"CODE"_qs, 'N', 10, 0);
    EXPECT_EQ(w.FieldDesc3()[0].FieldLength, 254);
    EXPECT_EQ(w.FieldDesc3()[1].FieldLength, 19);
    EXPECT_EQ(w.FieldDesc3()[1].DecimalCount, 15);
    EXPECT_EQ(w.GetColumnDef(2).StorageType.T, varInt64);
    EXPECT_EQ(w.GetColumnDef(0).Len, 300);

    struct Case {
        int version;
        char type;
        int len;
        const char16_t* message;
    };
    // 'I' and 'F' are refused in version 3, 'O' in version 4, unknown letters in either version,
    // and also an 'N' field of 20.
    const Case cases[] = {
        {3, 'I', 4, u"Column type \"I\" unsupported in dBASE 3 format"},
        {3, 'F', 10, u"Column type \"F\" unsupported in dBASE 3 format"},
        {4, 'O', 8, u"Column type \"O\" unsupported in dBASE 4 format"},
        {3, 'X', 1, u"Wrong column type requested \"X\""},
        {4, 'x', 1, u"Wrong column type requested \"x\""},
        {3, 'N', 20, u"Numeric column \"COL\" too long"},
    };
    for (const Case& c : cases) {
        TdBASEExporter e(Path(u"e.dbf"_qs), c.version);
        try {
            e.AddField(u"COL"_qs, c.type, c.len, 0);
            ADD_FAILURE() << c.type << ": no error";
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.Message(), QString::fromUtf16(c.message));
        }
    }
    // A refused definition never creates the output file.
    EXPECT_FALSE(QFile::exists(Path(u"e.dbf"_qs)));
    TdBASEExporter v4(Path(u"v4.dbf"_qs), 4);
    // Version 4 accepts the 'F' type that version 3 refuses, but a varNull column is refused.
    EXPECT_NO_THROW(v4.AddField(u"F"_qs, 'F', 12, 3));
    EXPECT_THROW(v4.AddColumn(u"S"_qs, TExtUnitype{varNull}, 0), Exception);
}

TEST_F(DbaseExporterTest, NumbersWiderThanTheirFieldAreRefusedOrWrittenShorter) {
    struct Case {
        int len;
        int decimals;
        TVariant value;
        const char* written; // nullptr: refused
    };
    // A value is written only if its text fits the width, so -12345 needs 6 characters for a width
    // of 5. A double too wide in fixed form is written in E notation when that fits, as 1E18 in 19
    // or 1E100 in 8. Infinity is refused and NaN leaves the field empty.
    const Case cases[] = {
        {5, 0, TVariant(int32_t(12345)), "12345"},
        {5, 0, TVariant(int32_t(123456)), nullptr},
        {5, 0, TVariant(int32_t(-12345)), nullptr},
        {19, 15, TVariant(0.000123456789012345), "1.23456789012345E-4"},
        {19, 15, TVariant(1e18), "1E18"},
        {19, 15, TVariant(-1.23456789012345e-100), nullptr},
        {8, 2, TVariant(12345.678), nullptr},
        {8, 2, TVariant(1e100), "1E100"},
        {8, 2, TVariant(std::numeric_limits<double>::infinity()), nullptr},
        {8, 2, TVariant(std::nan("")), ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = Path(QStringLiteral("n%1.dbf").arg(++n));
        TdBASEExporter w(name, 3);
        w.AddField(u"X"_qs, 'N', c.len, c.decimals);
        w.CreateOnDisk();
        w.SetVData(0, c.value);
        if (!c.written) {
            EXPECT_THROW(w.AppendRecord(), EConvertError) << n;
            continue;
        }
        w.AppendRecord();
        w.Close();
        // NUL padding is dropped before comparing, so written holds only the visible characters.
        EXPECT_EQ(Field(testing::ReadFileBytes(name), 0, 0, c.len).replace('\0', ""),
                  QByteArray(c.written))
            << n;
    }
    TdBASEExporter w(Path(u"date.dbf"_qs), 3);
    w.AddColumn(u"D"_qs, TExtUnitype{varDate}, 0);
    w.CreateOnDisk();
    // One day past 9999-12-31 has no 8-digit date, so it is refused.
    w.SetVData(0, TVariant::FromDate(Day(9999, 12, 31) + 1));
    EXPECT_THROW(w.AppendRecord(), EConvertError);
}

TEST_F(DbaseExporterTest, MemoColumns) {
    const QString name = Path(u"memo.dbf"_qs);
    // Memos hold any bytes: a geometry blob has 0x1A among its doubles.
    const QByteArray binary("blob\x1A\x1A\0tail", 11);
    // A null QByteArray becomes a Null memo, which takes no block.
    const QByteArray memos[] = {"hello", QByteArray(), QByteArray(1000, 'x'), binary};
    {
        TdBASEExporter w(name, 3);
        w.AddColumn(u"NOTE"_qs, TExtUnitype{varString}, 0);
        w.AddColumn(u"N"_qs, TExtUnitype{varInteger}, 0);
        w.CreateOnDisk();
        int i = 0;
        for (const QByteArray& m : memos) {
            w.SetVData(0, m.isNull() ? TVariant::Null() : TVariant::FromAnsiString(m));
            w.SetVData(1, TVariant(++i));
            w.AppendRecord();
        }
        w.Close();
    }
    const QByteArray dbf = testing::ReadFileBytes(name);
    // The signature becomes 0x8B when a version 3 table has a memo file, and 0x7B for version 4.
    EXPECT_EQ(uint8_t(dbf[0]), 0x8B);
    const QByteArray dbt = testing::ReadFileBytes(Path(u"memo.dbt"_qs));
    // Offset 0 holds the next free block; the header also names the memo file at offset 8 and
    // gives the 512-byte block size at offset 20.
    EXPECT_EQ(testing::GetLE<uint32_t>(dbt, 0), 5u) << "blocks 1, 2-3 and 4 hold the memos";
    EXPECT_EQ(dbt.mid(8, 8), QByteArray("memo\0\0\0\0", 8));
    EXPECT_EQ(dbt[16], 3);
    EXPECT_EQ(testing::GetLE<uint16_t>(dbt, 20), 512);
    // Each memo starts with FF FF 08 00 and a little-endian length that counts this 8-byte head,
    // so hello gives 8 + 5 = 13. The 1000-byte memo needs 1008 bytes, hence two blocks.
    EXPECT_EQ(dbt.mid(512, 13), QByteArray("\xFF\xFF\x08\x00\x0D\0\0\0hello", 13));
    EXPECT_EQ(dbt.size(), 4 * 512 + 8 + binary.size()) << "the last block is not padded";

    TdBASEImporter r(name);
    r.Open();
    ASSERT_TRUE(r.HasMemoFile());
    std::vector<TVariant> read;
    while (r.NextRecord())
        read.push_back(r.GetVData(0));
    EXPECT_EQ(read, (std::vector<TVariant>{TVariant::FromAnsiString("hello"), TVariant::Null(),
                                           TVariant::FromAnsiString(QByteArray(1000, 'x')),
                                           TVariant::FromAnsiString(binary)}));

    TdBASEExporter v4(Path(u"memo4.dbf"_qs), 4);
    v4.AddField(u"M"_qs, 'M', 10, 0);
    v4.CreateOnDisk();
    v4.Close();
    EXPECT_EQ(uint8_t(testing::ReadFileBytes(Path(u"memo4.dbf"_qs))[0]), 0x7B);

    // Other programs open such a table and read its fields, the memo field as its block number.
    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    const auto info = testing::OgrInfo(ogrinfo, name);
    EXPECT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    EXPECT_TRUE(info.Err.isEmpty()) << info.Err.toStdString();
    EXPECT_TRUE(info.Lines.contains(u"NOTE (String) = 4"_qs)) << info.Out.toStdString();
    EXPECT_TRUE(info.Lines.contains(u"N (Integer64) = 4"_qs)) << info.Out.toStdString();
}

TEST_F(DbaseExporterTest, AMemoFileThatCannotBeCreatedFailsTheSave) {
    const QString name = Path(u"notes.dbf"_qs);
    // A directory with the memo file's name makes the memo file impossible to create.
    testing::WriteFileBytes(name, "previous");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"notes.dbt"_qs));
    {
        TdBASEExporter w(name, 3);
        w.AddColumn(u"NOTE"_qs, TExtUnitype{varString}, 0);
        EXPECT_THROW(w.CreateOnDisk(), Exception);
    }
    EXPECT_EQ(testing::ReadFileBytes(name), QByteArray("previous"));
}

TEST_F(DbaseExporterTest, AFailedSaveKeepsThePreviousFile) {
    const QString name = Path(u"keep.dbf"_qs);
    testing::WriteFileBytes(name, "previous");
    {
        TdBASEExporter w(name, 3);
        w.AddField(u"N"_qs, 'N', 3, 0);
        w.CreateOnDisk();
        w.SetVData(0, TVariant(int32_t(1)));
        w.AppendRecord();
        w.SetVData(0, TVariant(int32_t(1000)));
        // 1000 needs 4 digits for a width of 3, and the exporter is then destroyed without Close.
        EXPECT_THROW(w.AppendRecord(), EConvertError);
    }
    EXPECT_EQ(testing::ReadFileBytes(name), QByteArray("previous"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"keep.dbf"_qs})
        << "no temporary file is left";
    {
        TdBASEExporter w(name, 3);
        w.AddField(u"N"_qs, 'N', 3, 0);
        w.CreateOnDisk();
        // The table is written to a temporary file that replaces the previous one only on Close.
        EXPECT_EQ(testing::ReadFileBytes(name), QByteArray("previous")) << "until it is closed";
        w.Close();
    }
    // An empty table: header, one descriptor, terminator and end byte.
    EXPECT_EQ(testing::ReadFileBytes(name).size(), 32 + 32 + 2);
}

TEST_F(DbaseExporterTest, OutputNamesKeepDotsOfFoldersAndBaseNames) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"p.2024"_qs));
    // A dot in the folder or base name is not taken as an extension, so .dbf is appended; a name
    // already ending in .DBF keeps it in its own case.
    for (const QString& base : {u"p.2024/land.v1"_qs, u"p.2024/land.v2"_qs, u"p.2024/x.DBF"_qs}) {
        TdBASEExporter w(Path(base), 3);
        w.AddField(u"N"_qs, 'N', 3, 0);
        w.CreateOnDisk();
        w.Close();
    }
    QStringList files = QDir(Path(u"p.2024"_qs)).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{u"land.v1.dbf"_qs, u"land.v2.dbf"_qs, u"x.DBF"_qs}));
    // Nothing is written beside the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
}

} // namespace
} // namespace corvane
