#pragma once

#include "coverage_mesh.h"

#include "foundation/core/numeric.h"
#include "foundation/core/points.h"
#include "graphics/geom_object.h"
#include "tables/shape_exporter.h"

#include <QString>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace corvane::bench {

// A Voronoi-like polygon coverage of rows × cols patches in geographic degrees: bricks in rows
// offset by half a brick, so every inner patch has six neighbours and three patches meet at each
// corner, with jittered corners and `inner` jittered vertices on every side. Neighbours share
// their vertices exactly. Every coordinate is a hash of its place, so a ring is made on its own
// and any record order costs no memory.
class TCellCoverage {
public:
    TCellCoverage(int rows, int cols, int inner, bool shuffled, unsigned seed = 17)
        : Rows(rows), Cols(cols), Inner(inner), m_seed(seed) {
        CellOfRecord.resize(static_cast<size_t>(rows) * cols);
        std::iota(CellOfRecord.begin(), CellOfRecord.end(), 0);
        if (shuffled)
            std::shuffle(CellOfRecord.begin(), CellOfRecord.end(), std::mt19937(seed));
    }

    int Count() const { return static_cast<int>(CellOfRecord.size()); }

    // The clockwise ring of a cell, its first vertex repeated at the end.
    std::vector<TDoublePoint> Ring(int cell) const {
        const int r = cell / Cols, h = 2 * (cell % Cols) + (r & 1);
        std::vector<TDoublePoint> ring;
        ring.reserve(static_cast<size_t>(7 + 6 * Inner));
        auto side = [&](int r0, int h0, int r1, int h1, bool reversed) {
            for (int k = 1; k <= Inner; ++k) {
                const int at = reversed ? Inner + 1 - k : k;
                const double t = (at + Along(r0, h0, r1, h1, at)) / (Inner + 1);
                const TDoublePoint a = Corner(r0, h0), b = Corner(r1, h1);
                ring.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
        };
        // Up the west side, east along the north's two sides, down the east, west along the south.
        ring.push_back(Corner(r, h));
        side(r, h, r + 1, h, false);
        ring.push_back(Corner(r + 1, h));
        side(r + 1, h, r + 1, h + 1, false);
        ring.push_back(Corner(r + 1, h + 1));
        side(r + 1, h + 1, r + 1, h + 2, false);
        ring.push_back(Corner(r + 1, h + 2));
        side(r, h + 2, r + 1, h + 2, true);
        ring.push_back(Corner(r, h + 2));
        side(r, h + 1, r, h + 2, true);
        ring.push_back(Corner(r, h + 1));
        side(r, h, r, h + 1, true);
        ring.push_back(Corner(r, h));
        return ring;
    }

    // Writes the coverage as a polygon shapefile in record order, with the columns CELL and ROW.
    void Write(const QString& fileName) const {
        TESRIShapeExporter writer(fileName);
        writer.AddColumn(QStringLiteral("CELL"), TExtUnitype::Create(varInteger), 0);
        writer.AddColumn(QStringLiteral("ROW"), TExtUnitype::Create(varInteger), 0);
        writer.CreateOnDisk();
        for (int cell : CellOfRecord) {
            SetRingImage(writer, Ring(cell));
            writer.SetVData(0, TVariant(int32_t(cell)));
            writer.SetVData(1, TVariant(int32_t(cell / Cols)));
            writer.AppendRecord();
        }
        writer.Close();
    }

    const int Rows, Cols, Inner;
    std::vector<int> CellOfRecord;

private:
    static constexpr double kStep = 0.004, kX0 = 14.0, kY0 = 49.0;

    static uint64_t Mix(uint64_t x) {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    // In [-0.5, 0.5), from the numbers given.
    double Unit(std::initializer_list<int64_t> keys) const {
        uint64_t x = m_seed;
        for (int64_t k : keys)
            x = Mix(x ^ static_cast<uint64_t>(k));
        return static_cast<double>(x >> 11) / 9007199254740992.0 - 0.5;
    }
    // Corner h of the horizontal line r; lines hold a corner every half brick.
    TDoublePoint Corner(int r, int h) const {
        return {kX0 + (h + 0.4 * Unit({1, r, h})) * kStep / 2,
                kY0 + (r + 0.4 * Unit({2, r, h})) * kStep * 0.8};
    }
    double Along(int r0, int h0, int r1, int h1, int k) const {
        return 0.3 * Unit({3, r0, h0, r1, h1, k});
    }

    unsigned m_seed;
};

} // namespace corvane::bench
