/*
 * Checks a reader that splits a text file into lines, splits each line into words at a separator
 * character, and trims the spaces around words. The third constructor argument is a quote: it lets
 * a word contain the separator and is removed. The same character given as the fourth argument is
 * kept and does not group. Non-ASCII bytes decode to the letters in the expected strings. The
 * fixture writes each case to a new file in a temporary directory.
 */
#include "foundation/io/import_text_file.h"

#include "foundation/core/in_out_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvane {
namespace {

class ImportTextFileTest : public ::testing::Test {
protected:
    // Numbering the files t1.txt, t2.txt and so on keeps several files in one test apart.
    QString Write(const QByteArray& bytes) {
        const QString name = m_dir.filePath(QStringLiteral("t%1.txt").arg(++m_count));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }

    // Every line's words joined with '|', lines joined with '/'.
    static QString ReadAll(TImportTextFile& r) {
        QStringList lines;
        while (r.NextLine()) {
            QStringList words;
            QString w;
            while (r.NextWord(w))
                words << w;
            // A failed NextWord leaves the word empty.
            EXPECT_TRUE(w.isEmpty());
            lines << words.join(u'|');
        }
        return lines.join(u'/');
    }

    QString ReadTab(const QByteArray& bytes) {
        TImportTextFile r(Write(bytes), u'\t', QChar(0), QChar(0));
        r.Open();
        return ReadAll(r);
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(ImportTextFileTest, TabSeparatedWordsWithAnyLineEnd) {
    struct Case {
        QByteArray bytes;
        const char16_t* words;
    };
    // A trailing separator adds no word, but leading and doubled separators add empty words, and
    // spaces inside a word stay. CR LF, LF and CR each end a line. Blank lines followed by more
    // text are skipped, while blank lines at the end give one empty line, as in "a/".
    const Case cases[] = {
        {"  A\tB\t\tC  ", u"A|B||C"},
        {"A\tB\t", u"A|B"},
        {"\tA", u"|A"},
        {"a\tb\r\nc\td\r\n", u"a|b/c|d"},
        {"a\tb\nc\td\n", u"a|b/c|d"},
        {"a\rb\r", u"a/b"},
        {"a\n\n  \n\r\nb", u"a/b"},
        {"a\n\n", u"a/"},
        {"\n\n \n", u""},
        {"x  \t  y z \t", u"x|y z"},
        // Polish letters and letters whose low byte is TAB, LF or CR stay in their word.
        {"\xB3\xF3\x64\x9F\t\xE8\x8F", u"łódź|čŹ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadTab(c.bytes), QString::fromUtf16(c.words)) << c.bytes.toStdString();
}

TEST_F(ImportTextFileTest, BlankAndEmptyFiles) {
    TImportTextFile blank(Write("\r\n  \r\n\n"), u'\t', QChar(0), QChar(0));
    blank.Open();
    ASSERT_TRUE(blank.NextLine());
    EXPECT_TRUE(blank.Line().isEmpty());
    QString w = u"x"_qs;
    EXPECT_FALSE(blank.NextWord(w));
    EXPECT_TRUE(w.isEmpty());
    EXPECT_FALSE(blank.NextLine());
    // All three lines were consumed, blank ones included, so the counter stands at 3.
    EXPECT_EQ(blank.CurrentLineNumber(), 3);

    TImportTextFile empty(Write(""), u'\t', QChar(0), QChar(0));
    empty.Open();
    EXPECT_FALSE(empty.NextLine());
    EXPECT_EQ(empty.GetFileSize(), 0);
}

TEST_F(ImportTextFileTest, Quoting) {
    TImportTextFile quoted(Write("\"x\",y\n\"a,b\"\n"), u',', u'"', QChar(0));
    quoted.Open();
    EXPECT_EQ(ReadAll(quoted), u"x|y/a,b"_qs);

    TImportTextFile ignoring(Write("\"a,b\",c"), u',', QChar(0), u'"');
    ignoring.Open();
    EXPECT_EQ(ReadAll(ignoring), u"\"a,b\"|c"_qs);
}

TEST_F(ImportTextFileTest, CountersAndReset) {
    TImportTextFile r(Write("ab\tc\r\n\r\nxyz\r\n"), u'\t', QChar(0), QChar(0));
    r.Open();
    ASSERT_TRUE(r.NextLine());
    EXPECT_EQ(r.CurrentLineNumber(), 1);
    EXPECT_EQ(r.BytesRead(), 6);
    ASSERT_TRUE(r.NextLine());
    EXPECT_EQ(r.Line(), u"xyz"_qs);
    EXPECT_EQ(r.CurrentLineNumber(), 3);
    EXPECT_EQ(r.BytesRead(), 6 + 2 + 5);
    EXPECT_FALSE(r.NextLine());
    EXPECT_EQ(r.GetFileSize(), 13);

    r.ResetToBegin();
    EXPECT_EQ(r.CurrentLineNumber(), 0);
    EXPECT_EQ(ReadAll(r), u"ab|c/xyz"_qs);
}

TEST_F(ImportTextFileTest, TypedWords) {
    TImportTextFile r(Write("12\t-3.5e1\tx\t1,5\t2147483648\tAb\xE6"), u'\t', QChar(0), QChar(0));
    r.Open();
    ASSERT_TRUE(r.NextLine());
    int32_t i = 0;
    double d = 0;
    EXPECT_TRUE(r.NextWordAsInteger(i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(r.NextWordAsDouble(d));
    EXPECT_EQ(d, -35);
    // Each failing call still consumes its word. "x" and "1,5" are not doubles, since the comma is
    // not taken as a decimal point. 2147483648 is one past the int32 maximum.
    EXPECT_FALSE(r.NextWordAsDouble(d));
    EXPECT_FALSE(r.NextWordAsDouble(d));
    EXPECT_FALSE(r.NextWordAsInteger(i));
    QString w;
    EXPECT_TRUE(r.NextWordUpcased(w));
    EXPECT_EQ(w, QString::fromUtf16(u"ABĆ"));
    EXPECT_FALSE(r.NextWordAsInteger(i));
}

TEST_F(ImportTextFileTest, OpenErrors) {
    TImportTextFile missing(m_dir.filePath(u"none.txt"_qs), u'\t', QChar(0), QChar(0));
    // Open raises EInOutError for a missing file, and below for a FIFO.
    EXPECT_THROW(missing.Open(), EInOutError);
    const QString fifo = m_dir.filePath(u"pipe"_qs);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TImportTextFile pipe(fifo, u'\t', QChar(0), QChar(0));
    EXPECT_THROW(pipe.Open(), EInOutError);
}

} // namespace
} // namespace corvane
