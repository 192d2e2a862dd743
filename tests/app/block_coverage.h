#pragma once

#include "engine/coverage_files.h"

namespace corvane::test {

// A side × side block of squares (0.01° each) with a class column and an individual resistance
// that differs from patch to patch, so that every shortest path and the MST are unique; a lone
// square apart.
inline TCoverageSpec BlockSpec(int side = 5) {
    // Corners from whole hundredths, so that neighbours share them exactly.
    auto cell = [](int i, int j) {
        const double x = (1900 + i) / 100.0, y = (5000 + j) / 100.0;
        const double x1 = (1901 + i) / 100.0, y1 = (5001 + j) / 100.0;
        return std::vector<corvane::testing::TXY>{{x, y}, {x, y1}, {x1, y1}, {x1, y}, {x, y}};
    };
    TCoverageSpec spec;
    spec.Fields = {{"CLASS", 'N', 3}, {"RES", 'N', 8, 3}, {"NAME", 'C', 8}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int p = y * side + x;
            spec.Rings.push_back(cell(x, y));
            const double res = 0.137 * ((p * 7) % 25) + 0.011 * (p % 97);
            spec.Records.push_back({QByteArray::number(p % 3 == 0 ? 2 : 10),
                                    QByteArray::number(res, 'f', 3),
                                    QByteArray("p") + QByteArray::number(p)});
        }
    spec.Rings.push_back(cell(200, 200));
    spec.Records.push_back({"2", "1.000", "alone"});
    return spec;
}

} // namespace corvane::test
