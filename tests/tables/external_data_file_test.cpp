/*
 * Tests the column layer that external table files share. They cover how SetVData converts a value
 * to each column's storage type, how columns are found by name, how decimal separators are swapped
 * under the current locale, and how companion file names are derived and found on disk. TTestFile
 * gives every value test the same four columns. The file name tests build real files in a
 * temporary folder.
 */
#include "tables/external_data_file.h"

#include "foundation/core/errors.h"
#include "foundation/text/locale_service.h"
#include "foundation/variant/variant_errors.h"
#include "tables/column_storage.h"
#include "tables/table_file_names.h"

#include "tables/table_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Four columns of different storage types, so one object covers integer rounding, text, floating
// point and the narrow Smallint range; only column 1 has a length, of 10.
class TTestFile : public TExternalDataFile {
public:
    TTestFile() : TExternalDataFile(QStringLiteral("x")) {
        SetColumnCount(4);
        SetColumnDef(0, MakeColDef(QStringLiteral("Area"), TExtUnitype{varInteger}, 0));
        SetColumnDef(1, MakeColDef(QStringLiteral("NAME"), TExtUnitype{varUString}, 10));
        SetColumnDef(2, MakeColDef(QStringLiteral("Łąka"), TExtUnitype{varDouble}, 0));
        SetColumnDef(3, MakeColDef(QStringLiteral("Small"), TExtUnitype{varSmallint}, 0));
    }
};

TEST(ExternalDataFile, SetVDataConvertsToTheStorageType) {
    TTestFile f;
    // A double is rounded, not truncated, into an integer column: 3.7 gives 4, and 2.5 gives 2.
    f.SetVData(0, TVariant(3.7));
    EXPECT_EQ(f.GetVData(0), TVariant(int32_t(4)));
    f.SetVData(0, TVariant(2.5));
    EXPECT_EQ(f.GetVData(0), TVariant(int32_t(2))) << "halves to even";
    f.SetVData(2, TVariant(int64_t(7)));
    EXPECT_EQ(f.GetVData(2), TVariant(7.0));
    f.SetVData(1, TVariant(int64_t(12)));
    EXPECT_EQ(f.GetVData(1), TVariant(QStringLiteral("12")));

    f.SetVData(1, TVariant(QString()));
    EXPECT_TRUE(f.GetVData(1).IsNull()) << "the empty text is Null";
    f.SetVData(0, TVariant::Null());
    EXPECT_TRUE(f.GetVData(0).IsNull());
    f.SetVData(2, TVariant());
    EXPECT_TRUE(f.GetVData(2).IsNull());

    f.SetVData(0, TVariant(int32_t(5)));
    // The empty text cannot be converted to an integer, and the throw leaves the earlier 5 in
    // place.
    EXPECT_THROW(f.SetVData(0, TVariant(QString())), EConvertError);
    EXPECT_EQ(f.GetVData(0), TVariant(int32_t(5))) << "a failed conversion keeps the old value";
    // 2^40 is beyond int32, and 40000 is beyond the Smallint range of -32768..32767, so both raise
    // an overflow instead of wrapping.
    EXPECT_THROW(f.SetVData(0, TVariant(int64_t(1) << 40)), EVariantOverflowError);
    EXPECT_THROW(f.SetVData(3, TVariant(int32_t(40000))), EVariantOverflowError);
    EXPECT_EQ(f.GetVDataAsText(0), QStringLiteral("5"));
    // Index 4 is one past the last of the four columns.
    EXPECT_THROW(f.SetVData(4, TVariant(1.0)), std::out_of_range);
}

TEST(ExternalDataFile, ColumnsByName) {
    TTestFile f;
    // Lookup ignores case, also for the non-ASCII letters of column 2, and gives -1 for an unknown
    // name; ColumnNames keeps each name as it was defined.
    EXPECT_EQ(f.ColumnByName(QStringLiteral("area")), 0);
    EXPECT_EQ(f.ColumnByName(QStringLiteral("łąKA")), 2);
    EXPECT_EQ(f.ColumnByName(QStringLiteral("perimeter")), -1);
    EXPECT_EQ(f.ColumnNames(), (TArrayOfString{u"Area"_qs, u"NAME"_qs, u"Łąka"_qs, u"Small"_qs}));
    EXPECT_EQ(f.GetColumnDef(1).Len, 10);
}

TEST(ExternalDataFile, DecimalSeparatorSubstitution) {
    {
        // Under a locale whose separator is a dot, only the first comma is replaced, so 1,5,6
        // gives 1.5,6.
        TScopedFormatSettings dot(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(TExternalDataFile::SubstDecimalSeparator(u',', u"1,5"_qs), u"1.5"_qs);
        EXPECT_EQ(TExternalDataFile::SubstDecimalSeparator(u',', u"1,5,6"_qs), u"1.5,6"_qs);
        EXPECT_EQ(TExternalDataFile::SubstDotWithDecimalSeparator(u"1.5"_qs), u"1.5"_qs);
    }
    // Under a locale whose separator is a comma, a comma is left as it is and only the first dot
    // becomes a comma; text without a dot comes back unchanged.
    TScopedFormatSettings comma(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_EQ(TExternalDataFile::SubstDecimalSeparator(u',', u"1,5"_qs), u"1,5"_qs);
    EXPECT_EQ(TExternalDataFile::SubstDotWithDecimalSeparator(u"1.5.6"_qs), u"1,5.6"_qs);
    EXPECT_EQ(TExternalDataFile::SubstDotWithDecimalSeparator(u"15"_qs), u"15"_qs);
}

// Only the last path component's extension changes. Dots in folder names and after a backslash
// separator are kept. shp, SHP and Shp are replaced, SHP by DBF and the others by dbf. Names such
// as land.v2, x and .hidden keep their text and get .dbf appended.
TEST(TableFileNames, OnlyTheLastComponentsExtensionChanges) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"/d/land.shp", u"/d/land.dbf"},
        {u"/d/LAND.SHP", u"/d/LAND.DBF"},
        {u"/d/p.2024/land.shp", u"/d/p.2024/land.dbf"},
        {u"/d/p.2024/land", u"/d/p.2024/land.dbf"},
        {u"/d/land.v2", u"/d/land.v2.dbf"},
        {u"/d/land.v2.Shp", u"/d/land.v2.dbf"},
        {u"rel\\p.1\\x", u"rel\\p.1\\x.dbf"},
        {u".hidden", u".hidden.dbf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompanionFileName(QString::fromUtf16(c.in), u"dbf"_qs), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

// The extension matches whatever its case, but the base name must match exactly: LAND.v2.dbt is
// not taken for land.v2, so the name with the lowercase extension comes back; a base given without
// .shp finds its companion too.
TEST(TableFileNames, CompanionsAreFoundWhateverTheCaseOfTheirExtension) {
    QTemporaryDir dir;
    const QString base = dir.filePath(u"p.2024/land.v2"_qs);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"p.2024"_qs)));
    testing::WriteFileBytes(base + u".DbF"_qs, "x");
    testing::WriteFileBytes(dir.filePath(u"p.2024/LAND.v2.dbt"_qs), "x");
    EXPECT_EQ(FindCompanionFile(base + u".shp"_qs, u"dbf"_qs), base + u".DbF"_qs);
    EXPECT_EQ(FindCompanionFile(base + u".shp"_qs, u"dbt"_qs), base + u".dbt"_qs)
        << "the base name's case must match";
    EXPECT_EQ(FindCompanionFile(base, u"dbf"_qs), base + u".DbF"_qs);
}

} // namespace
} // namespace corvane
