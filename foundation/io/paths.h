#pragma once

#include "foundation/core/arrays.h"

#include <QString>

#include <cstdint>

namespace corvane {

// Paths are written with '/'; names that come from stored files may use '\' as well, and both are
// separators everywhere below. A path that starts with a drive letter ("C:") names nothing on
// this system and is never resolved against a folder.

bool IsPathSeparator(QChar c);
// '\' turned into '/'.
QString NormalizeSeparators(const QString& path);
// "X:" at the start.
bool HasDrive(const QString& path);

// s with '/' appended unless it already ends with a separator; an empty s gives "/".
QString AddBackslash(const QString& s);
// The part after the last separator or ':', at most 255 characters.
QString FileNameOnly(const QString& path);
// s without the extension of its last component; a dot in a folder name is not an extension.
QString StripExtension(const QString& s);
// path equals folder, or lies in it (folder followed by a separator); case-sensitive.
bool IsPathInFolder(const QString& folder, const QString& path);

// The largest text file LoadTextFile accepts.
inline constexpr int64_t kMaxTextFileSize = 64 * 1024 * 1024;
// The ANSI text file as one string, every line followed by CR LF; raises EInOutError when the name
// is not a readable regular file or exceeds kMaxTextFileSize.
QString LoadTextFile(const QString& fileName);
// Size of the regular file, 0 when there is none.
int64_t FileSizeByName(const QString& fileName);

// path taken relative to the folder of baseFile, with '.' and '..' resolved, as an absolute path;
// path itself (separators normalised) when baseFile is empty or path is rooted or has a drive.
QString ResolveRelativePath(const QString& path, const QString& baseFile);
// When the folder of path equals an item of oldFolders (ignoring case), path moves to the
// newFolders item of the same index (or loses its folder when that item is empty); says whether
// it moved.
bool RedirectFolder(const TArrayOfString& oldFolders, const TArrayOfString& newFolders,
                    QString& path);

} // namespace corvane
