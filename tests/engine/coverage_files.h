#pragma once

#include "tables/table_files.h"

#include <QDir>
#include <QString>

#include <vector>

namespace corvane::test {

// A polygon coverage written byte by byte: each patch a ring in degrees (an empty ring is a
// null shape) with its attribute record.
struct TCoverageSpec {
    std::vector<std::vector<testing::TXY>> Rings;
    std::vector<testing::TFieldSpec> Fields;
    std::vector<std::vector<QByteArray>> Records;
};

inline QString WriteCoverage(const QString& folder, const QString& name, const TCoverageSpec& c) {
    std::vector<QByteArray> contents;
    for (const auto& ring : c.Rings) {
        if (ring.empty()) {
            QByteArray null;
            testing::PutLE<int32_t>(null, 0);
            contents.push_back(null);
        } else {
            contents.push_back(testing::PolyContent(5, {0}, ring));
        }
    }
    const QString base = QDir(folder).filePath(name);
    testing::WriteFileBytes(base + ".shp", testing::MakeShp(5, contents));
    testing::WriteFileBytes(base + ".dbf", testing::MakeDbf(c.Fields, c.Records));
    return base + ".shp";
}

// A square ring of side 1 with its south-west corner at (x, y), clockwise.
inline std::vector<testing::TXY> Square(double x, double y) {
    return {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}, {x, y}};
}

} // namespace corvane::test

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
