#pragma once

#include "foundation/core/numeric.h"
#include "foundation/core/points.h"
#include "graphics/geom_object.h"
#include "tables/shape_exporter.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace corvane::bench {

// A polygon coverage of side × side patches in geographic degrees whose neighbours share their
// vertices exactly: a jittered grid whose cell edges carry `inner` extra jittered vertices, each
// patch a clockwise ring with its first vertex repeated. Fixed seed; optionally in shuffled
// record order.
struct TCoverageMesh {
    std::vector<std::vector<TDoublePoint>> Rings; // in record order
    std::vector<int> CellOfRecord;                // grid cell of each record
};

inline TCoverageMesh MakeCoverageMesh(int side, int inner, bool shuffled, unsigned seed = 17) {
    std::mt19937 rng(seed);
    const double step = 0.005, x0 = 19.0, y0 = 50.0;
    std::uniform_real_distribution<double> jitter(-0.3 * step, 0.3 * step);
    std::uniform_real_distribution<double> along(-0.15, 0.15);
    const int n = side + 1;
    std::vector<TDoublePoint> corner(static_cast<size_t>(n) * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const bool border = r == 0 || c == 0 || r == side || c == side;
            corner[r * n + c] = {x0 + c * step + (border ? 0 : jitter(rng)),
                                 y0 + r * step + (border ? 0 : jitter(rng))};
        }
    // Extra vertices of each horizontal and vertical grid edge, from its first corner on.
    auto edgePoints = [&](TDoublePoint a, TDoublePoint b) {
        std::vector<TDoublePoint> pts;
        for (int k = 1; k <= inner; ++k) {
            const double t = (k + along(rng)) / (inner + 1);
            pts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
        return pts;
    };
    std::vector<std::vector<TDoublePoint>> horizontal(static_cast<size_t>(n) * side),
        vertical(static_cast<size_t>(side) * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < side; ++c)
            horizontal[r * side + c] = edgePoints(corner[r * n + c], corner[r * n + c + 1]);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < n; ++c)
            vertical[r * n + c] = edgePoints(corner[r * n + c], corner[(r + 1) * n + c]);

    TCoverageMesh mesh;
    mesh.CellOfRecord.resize(static_cast<size_t>(side) * side);
    std::iota(mesh.CellOfRecord.begin(), mesh.CellOfRecord.end(), 0);
    if (shuffled)
        std::shuffle(mesh.CellOfRecord.begin(), mesh.CellOfRecord.end(), rng);
    mesh.Rings.reserve(mesh.CellOfRecord.size());
    for (int cell : mesh.CellOfRecord) {
        const int r = cell / side, c = cell % side;
        std::vector<TDoublePoint> ring;
        // Clockwise: up the west edge, east along the north, down the east, west along the south.
        ring.push_back(corner[r * n + c]);
        const auto& west = vertical[r * n + c];
        ring.insert(ring.end(), west.begin(), west.end());
        ring.push_back(corner[(r + 1) * n + c]);
        const auto& north = horizontal[(r + 1) * side + c];
        ring.insert(ring.end(), north.begin(), north.end());
        ring.push_back(corner[(r + 1) * n + c + 1]);
        const auto& east = vertical[r * n + c + 1];
        ring.insert(ring.end(), east.rbegin(), east.rend());
        ring.push_back(corner[r * n + c + 1]);
        const auto& south = horizontal[r * side + c];
        ring.insert(ring.end(), south.rbegin(), south.rend());
        ring.push_back(corner[r * n + c]);
        mesh.Rings.push_back(std::move(ring));
    }
    return mesh;
}

// Sets the record's image to a ring given in degrees; coverage files hold radians.
inline void SetRingImage(TESRIShapeExporter& writer, const std::vector<TDoublePoint>& degrees) {
    std::vector<TDoublePoint> radians;
    radians.reserve(degrees.size());
    for (const TDoublePoint& p : degrees)
        radians.push_back({DegToRad(p.x), DegToRad(p.y)});
    TGeomObject g;
    g.SetFromCoordPoints(static_cast<int>(radians.size()), radians.data(), kImArea);
    writer.SetImageObject(g);
}

} // namespace corvane::bench
