#pragma once

#include "support/qt_print.h"
#include "tables/table_files.h"

#include <QDir>
#include <QString>

#include <vector>

namespace corvane::test {

// A polygon coverage written byte by byte: each patch a ring in degrees (an empty ring is a
// null shape) with its attribute record. A patch of several rings lists them one after another,
// with the index of each ring's first point in Parts.
struct TCoverageSpec {
    std::vector<std::vector<testing::TXY>> Rings;
    std::vector<testing::TFieldSpec> Fields;
    std::vector<std::vector<QByteArray>> Records;
    std::vector<std::vector<int32_t>> Parts = {};
};

inline QString WriteCoverage(const QString& folder, const QString& name, const TCoverageSpec& c) {
    std::vector<QByteArray> contents;
    for (size_t i = 0; i < c.Rings.size(); ++i) {
        const auto& ring = c.Rings[i];
        if (ring.empty()) {
            QByteArray null;
            testing::PutLE<int32_t>(null, 0);
            contents.push_back(null);
        } else {
            const bool parts = i < c.Parts.size() && !c.Parts[i].empty();
            contents.push_back(
                testing::PolyContent(5, parts ? c.Parts[i] : std::vector<int32_t>{0}, ring));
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
