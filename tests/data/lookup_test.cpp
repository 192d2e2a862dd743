/*
 * Tests TLookup, a table that maps codes to values. Entries are added as text and converted to the
 * key kind set by ImplyType. Prepare sorts them, and Code2Value searches them. When no entry
 * matches, Code2Value returns the code itself, or the value given to SetNotFoundValue. The cases
 * also cover CompareLookupCodes, null codes and values, CreatePredef, and filling a table from a
 * tab-separated text file, including its errors and its size cap.
 */
#include "data/lookup.h"

#include "foundation/core/errors.h"
#include "foundation/io/paths.h"
#include "tables/unidata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

TVariant Int(int64_t i) {
    return TVariant(i);
}
// Literals are read as UTF-8, so non-ASCII codes such as "ą" keep their letters.
TVariant Text(const char* s) {
    return TVariant(QString::fromUtf8(s));
}

// A failed open is only recorded by EXPECT_TRUE; the test goes on, and the later read of the path
// reports the problem.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(Lookup, CodesValuesAndTheNotFoundValue) {
    TLookup l(256);
    l.ImplyType(kUniInteger);
    // The codes are added out of order, so after Prepare the entry at index 0 holding code 1 shows
    // that Prepare sorts.
    l.AddAsString(QStringLiteral("2"), QStringLiteral("b"));
    l.AddAsString(QStringLiteral("1"), QStringLiteral("a"));
    l.Prepare();
    EXPECT_EQ(l.GetData(0).Code, Int(1));
    EXPECT_EQ(l.Code2Value(Int(2)), Text("b"));
    // Code 3 has no entry, so the code itself comes back unchanged.
    EXPECT_EQ(l.Code2Value(Int(3)), Int(3));
    // The double 2.0 finds the integer code 2, so codes are matched by numeric value and not by
    // variant kind.
    EXPECT_EQ(l.Code2Value(TVariant(2.0)), Text("b"));
    l.SetNotFoundValue(Text("other"));
    EXPECT_EQ(l.Code2Value(Int(3)), Text("other"));

    TLookup empty(256);
    empty.Prepare();
    // An empty table hands back whatever it is asked for, null included.
    EXPECT_EQ(empty.Code2Value(Text("x")), Text("x"));
    EXPECT_EQ(empty.Code2Value(TVariant::Null()), TVariant::Null());

    // Adding after a search prepares again before the next one.
    l.AddAsString(QStringLiteral("0"), QStringLiteral("zero"));
    EXPECT_FALSE(l.Prepared());
    EXPECT_EQ(l.Code2Value(Int(0)), Text("zero"));
}

TEST(Lookup, OneOrderForSortingAndSearching) {
    // By the locale's text order 10 would come before 2 and half of these would be lost.
    TLookup numbers(256);
    numbers.ImplyType(kUniInteger);
    // The entries are added from 1000 down to 1. ASSERT_EQ stops at the first code that the search
    // cannot find in the sorted table.
    for (int i = 1000; i >= 1; --i)
        numbers.AddAsString(QString::number(i), QStringLiteral("v") + QString::number(i));
    numbers.Prepare();
    for (int i = 1; i <= 1000; ++i)
        ASSERT_EQ(numbers.Code2Value(Int(i)), TVariant(QStringLiteral("v") + QString::number(i)));

    TLookup texts(256);
    texts.ImplyType(kUniText);
    // The codes mix case, a non-ASCII letter, a prefix pair ("a", "aa") and an empty string.
    const char* codes[] = {"b", "B", "a", "ą", "Z", "aa", ""};
    for (const char* c : codes)
        texts.AddAsString(QString::fromUtf8(c), QStringLiteral("=") + QString::fromUtf8(c));
    texts.Prepare();
    for (const char* c : codes) {
        // The empty code was added as an empty string and is searched as null, so an empty text
        // code is stored as null.
        const TVariant key = *c ? Text(c) : TVariant::Null();
        EXPECT_EQ(texts.Code2Value(key), TVariant(QStringLiteral("=") + QString::fromUtf8(c))) << c;
    }
    // "A" is not found although "a" and "B" are in the table, so text codes are matched
    // case-sensitively.
    EXPECT_EQ(texts.Code2Value(Text("A")), Text("A"));

    // Null sorts below every number, even a negative one.
    EXPECT_LT(CompareLookupCodes(TVariant::Null(), Int(-5)), 0);
    EXPECT_EQ(CompareLookupCodes(Int(2), TVariant::FromDate(2)), 0);
    // An integer at 2^53 must compare below a double two greater, so the comparison must not
    // collapse both to one double.
    EXPECT_LT(CompareLookupCodes(Int(9007199254740992), TVariant(9007199254740993.0 + 2)), 0);
    // Every number sorts before every text, so 5 is less than "1".
    EXPECT_LT(CompareLookupCodes(Int(5), Text("1")), 0);
    // Two NaNs compare equal, which keeps the ordering consistent when a table holds NaN codes.
    EXPECT_EQ(CompareLookupCodes(TVariant(std::nan("")), TVariant(std::nan(""))), 0);
}

TEST(Lookup, NullCodesStayNull) {
    TLookup l(256);
    l.ImplyType(kUniInteger);
    // An empty QString code becomes a null code, and an empty value becomes a null value.
    l.AddAsString(QString(), QStringLiteral("none"));
    l.AddAsString(QStringLiteral("1"), QString());
    l.Prepare();
    EXPECT_EQ(l.Code2Value(TVariant::Null()), Text("none"));
    EXPECT_EQ(l.Code2Value(Int(1)), TVariant::Null());
    // Code 0 does not match the null entry, so it comes back as itself.
    EXPECT_EQ(l.Code2Value(Int(0)), Int(0));

    // A code that cannot become the key's kind fails while the table is filled.
    EXPECT_THROW(l.AddAsString(QStringLiteral("abc"), QStringLiteral("x")), EConvertError);

    // The list alternates code and value, so four strings give two entries, and the table comes
    // back already prepared.
    const auto predef = TLookup::CreatePredef({"t", "tak", "n", "nie"});
    EXPECT_TRUE(predef->Prepared());
    EXPECT_EQ(predef->GetNoData(), 2);
    EXPECT_EQ(predef->Code2Value(Text("n")), Text("nie"));
}

TEST(Lookup, SubstitutionFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLookup l(256);
    l.ImplyType(kUniInteger);
    // The file has a CRLF ending, a blank line, leading spaces before a code, a third column, and
    // a line that starts with a tab. The line starting with a tab gives the null code.
    l.ReadFromTextFile(WriteFile(dir, "codes.txt",
                                 "10\tx\r\n\r\n  20\tdwadzie\x9c"
                                 "cia\textra\n\tbrak\n"));
    l.Prepare();
    // Only three entries result, so the blank line and the third column add nothing.
    EXPECT_EQ(l.GetNoData(), 3);
    EXPECT_EQ(l.Code2Value(Int(10)), Text("x"));
    EXPECT_EQ(l.Code2Value(Int(20)), Text("dwadzieścia"));
    EXPECT_EQ(l.Code2Value(TVariant::Null()), Text("brak"));

    TLookup empty(256);
    empty.ReadFromTextFile(WriteFile(dir, "empty.txt", ""));
    EXPECT_EQ(empty.GetNoData(), 0);
    EXPECT_EQ(empty.Code2Value(Int(4)), Int(4));

    TLookup bad(256);
    try {
        // The third line has no tab. The message counts the blank line too, so line numbers count
        // every physical line of the file.
        bad.ReadFromTextFile(WriteFile(dir, "bad.txt", "1\ta\n\n10\n"));
        FAIL();
    } catch (const ELookupError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Brak drugiego wyrazu lub zły separator (linia 3)"));
    }

    TLookup wrongKind(256);
    wrongKind.ImplyType(kUniInteger);
    EXPECT_THROW(wrongKind.ReadFromTextFile(WriteFile(dir, "kind.txt", "abc\tx\n")), EConvertError);

    // Past the size cap nothing is read.
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize makes a file one byte over the cap without writing data into it.
        ASSERT_TRUE(f.resize(kMaxTextFileSize + 1));
    }
    TLookup big(256);
    EXPECT_THROW(big.ReadFromTextFile(huge), ELookupError);
}

} // namespace
} // namespace corvane
