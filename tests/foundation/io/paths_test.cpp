/*
 * Checks path helpers that accept both slash and backslash as well as Windows drive prefixes. The
 * helpers cover stripping extensions, resolving relative paths against a base file, redirecting
 * moved folders, and loading text with every line ended by CR LF. Paths that the helpers build use
 * slashes.
 */
#include "foundation/io/paths.h"

#include "foundation/core/in_out_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvane {
namespace {

void WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Paths, PiecesAcceptBothSeparators) {
    // A separator is added only when the string does not already end in one, and an empty string
    // becomes "/".
    EXPECT_EQ(AddBackslash(u"a"_qs), u"a/"_qs);
    EXPECT_EQ(AddBackslash(u"a\\"_qs), u"a\\"_qs);
    EXPECT_EQ(AddBackslash(QString()), u"/"_qs);
    // The name starts after the last slash, backslash or drive colon, and a 300-character name is
    // cut to 255.
    EXPECT_EQ(FileNameOnly(u"C:map.dat"_qs), u"map.dat"_qs);
    EXPECT_EQ(FileNameOnly(u"a\\b/c.txt"_qs), u"c.txt"_qs);
    EXPECT_EQ(FileNameOnly(u"plain"_qs), u"plain"_qs);
    EXPECT_EQ(FileNameOnly(QString(300, u'x')).size(), 255);
    // The folder must be followed by a separator or end the path, so C:\ab is not inside C:\a;
    // case matters here, unlike in RedirectFolder.
    EXPECT_TRUE(IsPathInFolder(u"C:\\a"_qs, u"C:\\a\\x"_qs));
    EXPECT_TRUE(IsPathInFolder(u"/a"_qs, u"/a/x"_qs));
    EXPECT_TRUE(IsPathInFolder(u"/a"_qs, u"/a"_qs));
    EXPECT_FALSE(IsPathInFolder(u"C:\\a"_qs, u"C:\\ab\\x"_qs));
    EXPECT_FALSE(IsPathInFolder(u"/a"_qs, u"/A/x"_qs));
}

TEST(Paths, StripExtensionKeepsDotsOfFolders) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Only a dot in the last component starts an extension, and only the last such dot counts.
    const Case cases[] = {
        {u"C:\\data.old\\map", u"C:\\data.old\\map"}, {u"/data.old/map", u"/data.old/map"},
        {u"/data.old/map.tlw", u"/data.old/map"},     {u"my.base.name.shp", u"my.base.name"},
        {u"dir\\my.map.shp", u"dir\\my.map"},         {u"noext", u"noext"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripExtension(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(Paths, ResolveRelativePathWithBothSeparatorsAndDottedFolders) {
    struct Case {
        const char16_t* path;
        const char16_t* base;
        const char16_t* expected;
    };
    // The path is taken relative to the base file's folder, and ".." beyond the root stops at the
    // root, so /a plus three levels up gives /z. A leading separator or a drive makes the path
    // absolute.
    const Case cases[] = {
        {u"img\\a.bmp", u"/maps/m.tlw", u"/maps/img/a.bmp"},
        {u"img/a.bmp", u"\\maps\\m.tlw", u"/maps/img/a.bmp"},
        {u"..\\raster.v2\\a.bmp", u"/maps/set.1/m.tlw", u"/maps/raster.v2/a.bmp"},
        {u".\\x\\..\\y.dbf", u"/d.a.t.a/m.tlw", u"/d.a.t.a/y.dbf"},
        {u"..\\..\\..\\z", u"/a/m.tlw", u"/z"},
        {u"\\abs\\f.shp", u"/maps/m.tlw", u"/abs/f.shp"},
        {u"C:\\maps\\f.shp", u"/maps/m.tlw", u"C:/maps/f.shp"},
        {u"f.shp", u"", u"f.shp"},
        {u"sub\\f.shp", u"", u"sub/f.shp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(QString::fromUtf16(c.path), QString::fromUtf16(c.base)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.path).toStdString();
    EXPECT_TRUE(HasDrive(u"c:x"_qs));
    EXPECT_FALSE(HasDrive(u"1:x"_qs));

    const QString relativeBase = ResolveRelativePath(u"a.txt"_qs, u"m.tlw"_qs);
    // A base without a folder resolves against the current directory.
    EXPECT_EQ(relativeBase, QDir::currentPath() + u"/a.txt"_qs);
}

TEST(Paths, RedirectFolderMatchesWholeFoldersIgnoringCase) {
    // Old and new folders pair by index. A path moves only when it lies directly in an old folder,
    // matched ignoring case and separator kind. An empty new folder leaves just the file name.
    const TArrayOfString oldFolders{u"C:\\Old\\"_qs, u"/data/"_qs};
    const TArrayOfString newFolders{u"/new"_qs, QString()};
    struct Case {
        const char16_t* path;
        bool moved;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"c:\\old\\f.shp", true, u"/new/f.shp"},
        {u"C:/OLD/f.shp", true, u"/new/f.shp"},
        {u"/DATA/x.dbf", true, u"x.dbf"},
        {u"C:\\Old\\sub\\f.shp", false, u"C:\\Old\\sub\\f.shp"},
        {u"f.shp", false, u"f.shp"},
    };
    for (const Case& c : cases) {
        QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(RedirectFolder(oldFolders, newFolders, path), c.moved);
        EXPECT_EQ(path, QString::fromUtf16(c.result));
    }
}

TEST(Paths, LoadTextFileJoinsLinesWithCRLF) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QByteArray bytes;
        const char16_t* text;
    };
    // Lines may end in CR LF, LF or CR, and each comes back ending in CR LF, including a last line
    // that had no line end.
    const Case cases[] = {
        {"a\r\nb\r\n", u"a\r\nb\r\n"},
        {"a\nb", u"a\r\nb\r\n"},
        {"a\rb\n\n", u"a\r\nb\r\n\r\n"},
        {"SELECT \xB3\xF3\x64\x9F", u"SELECT łódź\r\n"},
        {"", u""},
    };
    const QString name = dir.filePath(u"q.sql"_qs);
    for (const Case& c : cases) {
        WriteBytes(name, c.bytes);
        EXPECT_EQ(LoadTextFile(name), QString::fromUtf16(c.text));
        // FileSizeByName counts the bytes on disk, before any conversion.
        EXPECT_EQ(FileSizeByName(name), c.bytes.size());
    }
    EXPECT_THROW(LoadTextFile(dir.filePath(u"missing.sql"_qs)), EInOutError);
    EXPECT_THROW(LoadTextFile(dir.path()), EInOutError);
    // Where LoadTextFile raises for a missing file or a directory, FileSizeByName gives 0.
    EXPECT_EQ(FileSizeByName(dir.filePath(u"missing.sql"_qs)), 0);
    EXPECT_EQ(FileSizeByName(dir.path()), 0);
}

TEST(Paths, LoadTextFileRefusesAFifo) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"pipe"_qs);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A FIFO is refused with EInOutError rather than read.
    EXPECT_THROW(LoadTextFile(fifo), EInOutError);
}

} // namespace
} // namespace corvane
