/*
 * Checks TTextImporter on tab-separated text: Open finds the columns, NextRecord steps over lines,
 * and GetVData reads the current line's words by column. The fixture writes each byte string to a
 * new numbered file in a temporary directory, and ReadAll collects the remaining records row by
 * row.
 */
#include "tables/text_importer.h"

#include "foundation/core/in_out_error.h"
#include "foundation/io/stream.h"

#include "tables/table_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvane {
namespace {

class TextImporterTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes) {
        // The counter gives each Write a new name: t1.txt, t2.txt and so on.
        const QString name = m_dir.filePath(QStringLiteral("t%1.txt").arg(++m_count));
        testing::WriteFileBytes(name, bytes);
        return name;
    }

    static std::vector<std::vector<TVariant>> ReadAll(TTextImporter& r) {
        std::vector<std::vector<TVariant>> rows;
        // Every row gets ColumnCount values, Null where the line has fewer words.
        while (r.NextRecord()) {
            rows.emplace_back();
            for (int c = 0; c < r.ColumnCount(); ++c)
                rows.back().push_back(r.GetVData(c));
        }
        return rows;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(TextImporterTest, ColumnsFromTheWidestLine) {
    // Empty and space-only lines give no record. The column count comes from the line with the
    // most words, 3 here, and each width from the longest word in its column: "longer" is 6, "c"
    // is 1, and the third column's word is 4 characters.
    TTextImporter r(Write("\r\n  \r\nab\tc\r\n\r\nd\t\t\xB3\xF3\x64\x9F\r\nlonger\r\n\n\n"));
    r.Open();
    EXPECT_TRUE(r.Report.isEmpty());
    ASSERT_EQ(r.ColumnCount(), 3);
    const int widths[] = {6, 1, 4};
    for (int c = 0; c < 3; ++c) {
        const auto def = r.GetColumnDef(c);
        EXPECT_EQ(def.Name, QStringLiteral("Pole%1").arg(c + 1));
        EXPECT_EQ(def.StorageType.T, varUString);
        EXPECT_EQ(def.Len, widths[c]) << c;
    }
    const TVariant null = TVariant::Null();
    const std::vector<std::vector<TVariant>> expected = {
        {TVariant(u"ab"_qs), TVariant(u"c"_qs), null},
        {TVariant(u"d"_qs), null, TVariant(u"łódź"_qs)},
        {TVariant(u"longer"_qs), null, null},
    };
    EXPECT_EQ(ReadAll(r), expected);
    // A text table has no geometry, so Image is null.
    EXPECT_TRUE(r.Image().IsNull());

    // SetToBegin goes back to before the first record, so NextRecord gives the "ab" line again.
    r.SetToBegin();
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.GetVData(0), TVariant(u"ab"_qs));
}

TEST_F(TextImporterTest, WordsBeyondTheColumnsOfALineAreIgnored) {
    TTextImporter r(Write("a\tb\tc\n1\n"));
    r.Open();
    ASSERT_TRUE(r.NextRecord());
    // WordCount is per line, 3 and then 1, while ColumnCount stays 3.
    EXPECT_EQ(r.WordCount(), 3);
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.WordCount(), 1);
    EXPECT_EQ(r.GetVData(0), TVariant(u"1"_qs));
    EXPECT_TRUE(r.GetVData(2).IsNull());
    EXPECT_FALSE(r.NextRecord());
}

TEST_F(TextImporterTest, FilesWithoutWords) {
    // An empty file and a file of blank lines both leave zero columns, and Open raises EReadError.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\r\n   \n\n")}) {
        TTextImporter r(Write(bytes));
        try {
            r.Open();
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Znaleziono 0 kolumn"_qs);
        }
    }
    // A missing file fails at Open, not at construction, and with EInOutError.
    TTextImporter missing(m_dir.filePath(u"none.txt"_qs));
    EXPECT_THROW(missing.Open(), EInOutError);
}

} // namespace
} // namespace corvane
