/*
 * Path helpers on plain strings: separator tests and normalisation, splitting off names and
 * extensions, folder containment, relative-path resolution and folder redirection, plus a
 * whole-file text loader. Only LoadTextFile, FileSizeByName and ResolveRelativePath go through
 * QFileInfo or QFile; the rest are string operations that accept both '/' and '\'.
 */
#include "foundation/io/paths.h"

#include "foundation/core/in_out_error.h"
#include "foundation/text/text_codec.h"

#include <QFile>
#include <QFileInfo>

namespace corvane {

namespace {

// Resolves '.' and '..' of an absolute path with '/' separators; '..' stops at the root.
QString CleanAbsolutePath(const QString& path) {
    // For example, "/a/./b/../../../c" splits into a, ., b, .., .., .., c; the extra '..' at the
    // root is dropped and only c is left, giving "/c". Empty parts from "//" are skipped.
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    // The result always begins with '/': an empty path or "/.." gives "/", and a trailing
    // separator is dropped.
    return u'/' + parts.join(u'/');
}

// Gives -1 when there is no separator. Unlike in FileNameOnly, ':' does not count here.
qsizetype LastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathSeparator(path[i]))
            return i;
    return -1;
}

} // namespace

bool IsPathSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

QString NormalizeSeparators(const QString& path) {
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

bool HasDrive(const QString& path) {
    // The ASCII test keeps a non-Latin letter before ':' from counting as a drive.
    return path.size() >= 2 && path[1] == u':' && path[0].unicode() < 128 && path[0].isLetter();
}

QString AddBackslash(const QString& s) {
    if (!s.isEmpty() && IsPathSeparator(s.back()))
        return s;
    return s + u'/';
}

QString FileNameOnly(const QString& path) {
    qsizetype i = path.size() - 1;
    // For example, "C:name.txt" stops at ':' and gives "name.txt". A path that ends in a separator
    // gives an empty name.
    while (i >= 0 && !IsPathSeparator(path[i]) && path[i] != u':')
        --i;
    return path.mid(i + 1).left(255);
}

QString StripExtension(const QString& s) {
    const qsizetype dot = s.lastIndexOf(u'.');
    // For example, in "dir.v2/file" the last dot is at 3, before the separator at 6, so the string
    // comes back unchanged. ".cfg" has its dot at 0 and gives an empty string.
    if (dot < 0 || dot < LastSeparator(s))
        return s;
    return s.left(dot);
}

bool IsPathInFolder(const QString& folder, const QString& path) {
    if (path == folder)
        return true;
    // The separator test stops "/data" from counting as a folder of "/database".
    return path.size() > folder.size() && path.startsWith(folder) &&
           IsPathSeparator(path[folder.size()]);
}

QString LoadTextFile(const QString& fileName) {
    const QFileInfo info(fileName);
    // The size is checked here and again after reading, because the file can grow between the two
    // checks.
    if (!info.exists())
        throw EInOutError(QStringLiteral("File not found: \"%1\"").arg(fileName));
    if (!info.isFile())
        throw EInOutError(QStringLiteral("Not a regular file: \"%1\"").arg(fileName));
    if (info.size() > kMaxTextFileSize)
        throw EInOutError(QStringLiteral("File too large: \"%1\"").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // Reading one byte over the limit lets the check below detect a file that grew after the size
    // test.
    const QByteArray bytes = file.read(kMaxTextFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    if (bytes.size() > kMaxTextFileSize)
        throw EInOutError(QStringLiteral("File too large: \"%1\"").arg(fileName));

    const QString text = DecodeAnsi(bytes);
    QString result;
    // Reserves extra room for the CR LF pairs added after the lines.
    result.reserve(text.size() + text.size() / 16 + 2);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        result += QStringView(text).mid(lineStart, i - lineStart);
        result += u"\r\n";
        // CR followed by LF is one line end, and a lone CR or lone LF also ends a line. So
        // "a\rb\n\nc" becomes four lines: a, b, an empty line and c.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    // A last line without an end still gets CR LF; empty text gives an empty string.
    if (lineStart < text.size()) {
        result += QStringView(text).mid(lineStart);
        result += u"\r\n";
    }
    return result;
}

int64_t FileSizeByName(const QString& fileName) {
    const QFileInfo info(fileName);
    // Folders and missing names both give 0, so 0 does not tell an empty file from no file.
    return info.isFile() ? info.size() : 0;
}

QString ResolveRelativePath(const QString& path, const QString& baseFile) {
    const QString p = NormalizeSeparators(path);
    // With an empty baseFile, even a relative path comes back unresolved.
    if (baseFile.isEmpty() || HasDrive(p))
        return p;
    if (p.startsWith(u'/'))
        return CleanAbsolutePath(p);
    // For example, "../img/a.png" with baseFile "/maps/x/file.map" is joined to
    // "/maps/x/../img/a.png" and cleaned to "/maps/img/a.png". A relative baseFile is first made
    // absolute against the current folder.
    const QString folder = QFileInfo(NormalizeSeparators(baseFile)).absolutePath();
    return CleanAbsolutePath(folder + u'/' + p);
}

bool RedirectFolder(const TArrayOfString& oldFolders, const TArrayOfString& newFolders,
                    QString& path) {
    const QString p = NormalizeSeparators(path);
    // The folder keeps its trailing '/', so an item of oldFolders matches only if it ends in a
    // separator too. A path with no separator has an empty folder.
    const qsizetype sep = p.lastIndexOf(u'/');
    const QString folder = p.left(sep + 1);
    const QString name = p.mid(sep + 1);
    // Items past the end of the shorter list are ignored, and the first matching item wins.
    const size_t n = std::min(oldFolders.size(), newFolders.size());
    for (size_t i = 0; i < n; ++i) {
        if (folder.compare(NormalizeSeparators(oldFolders[i]), Qt::CaseInsensitive) != 0)
            continue;
        // The file name stays as it was; only the folder part is replaced, with '\' turned into
        // '/'.
        path = newFolders[i].isEmpty() ? name
                                       : AddBackslash(NormalizeSeparators(newFolders[i])) + name;
        return true;
    }
    return false;
}

} // namespace corvane
