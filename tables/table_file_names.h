#pragma once

#include <QString>

namespace corvane {

// The name of the file of the shapefile family (.shp .shx .dbf .dbt .prj) that goes with
// fileName: the extension of the last path component is replaced when it is one of the family
// (any case) and appended otherwise, so a dot in a folder or in a base name ("land.v2") is kept.
// extension comes without its dot; it takes the case of the extension it replaces, lower case
// when appended.
QString CompanionFileName(const QString& fileName, const QString& extension);
// The companion as it exists on disk whatever the case of its extension; the name of
// CompanionFileName when there is none.
QString FindCompanionFile(const QString& fileName, const QString& extension);

} // namespace corvane
