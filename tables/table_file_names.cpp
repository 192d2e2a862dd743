/*
 * Derives a shapefile companion's name from one member's name and finds that companion on disk.
 * FindCompanionFile builds the name with CompanionFileName and, when no file has it, looks through
 * the folder for the same name with its extension in another case.
 */
#include "tables/table_file_names.h"

#include "foundation/io/paths.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

namespace {

bool IsFamilyExtension(const QString& ext) {
    for (const char16_t* known : {u"shp", u"shx", u"dbf", u"dbt", u"prj"})
        if (ext.compare(QStringView(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString CompanionFileName(const QString& fileName, const QString& extension) {
    const QString name = FileNameOnly(fileName);
    // A dot at position 0 marks no extension, so ".shp" gets ".dbf" appended; "ROADS.SHP" with
    // "dbf" gives "ROADS.DBF", while mixed-case "Roads.Shp" gives "Roads.dbf".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString oldExt = dot > 0 ? name.mid(dot + 1) : QString();
    if (!oldExt.isEmpty() && IsFamilyExtension(oldExt)) {
        const bool upper = oldExt == oldExt.toUpper();
        return fileName.left(fileName.size() - oldExt.size()) +
               (upper ? extension.toUpper() : extension.toLower());
    }
    return fileName + u'.' + extension.toLower();
}

QString FindCompanionFile(const QString& fileName, const QString& extension) {
    const QString wanted = CompanionFileName(NormalizeSeparators(fileName), extension);
    const QFileInfo info(wanted);
    if (info.exists())
        return wanted;
    const QString name = info.fileName();
    const QString folder = wanted.left(wanted.size() - name.size());
    const QString base = name.left(name.size() - extension.size());
    // Only the extension may differ in case, and the first listed match wins.
    for (const QString& entry : info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.size() == name.size() && entry.startsWith(base) &&
            entry.endsWith(extension, Qt::CaseInsensitive))
            return folder + entry;
    }
    return wanted;
}

} // namespace corvane
