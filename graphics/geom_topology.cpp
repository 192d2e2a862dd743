/*
 * Checks the topology of a geometry object and reshapes its nodes. CheckTopo runs its tests in a
 * fixed order and returns the code of the first that fails, or 0 when all pass: node counts,
 * repeated consecutive nodes, then for areas only closure, crossings inside a part, crossings
 * between parts and ring orientation. CheckTopoMessage turns that code into text. When signalNodes
 * is given, a failing test fills it with 1-based node numbers. Resample and EliminateZeroAreaSubs
 * rebuild the nodes through SetFromCoordPoints.
 */
#include "foundation/geo/plane_geometry.h"
#include "graphics/geom_object.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace corvane {

namespace {

// Compares bytes, so +0.0 and -0.0 count as different nodes, and two NaNs with the same bits count
// as equal.
bool SameNode(const TDoublePoint& a, const TDoublePoint& b) {
    return std::memcmp(&a, &b, sizeof(TDoublePoint)) == 0;
}

void Signal(TArrayOfInteger* signalNodes, TArrayOfInteger nodes) {
    if (signalNodes)
        *signalNodes = std::move(nodes);
}

// Thinning after resampling: nearly straight vertices go, cusps too.
constexpr double kResampleFlatAngle = 0.1 * std::numbers::pi / 180;
constexpr double kResampleCuspAngle = 179.9 * std::numbers::pi / 180;

} // namespace

// Text for each code CheckTopo returns, 0 to 8; any other code gives an empty string.
QString TGeomObject::CheckTopoMessage(int n) {
    switch (n) {
    case 0:
        return QStringLiteral("OK");
    case 1:
        return QStringLiteral("Zdegenerowany obiekt");
    case 2:
        return QStringLiteral("Zdegenerowany obiekt cząstkowy");
    case 3:
        return QStringLiteral("Podwójne węzły");
    case 4:
        return QStringLiteral("Błąd zamknięcia");
    case 5:
        return QStringLiteral("Samoprzecięcia wewnątrz obiektów cząstkowych");
    case 6:
        return QStringLiteral("Przecięcia pomiędzy obiektami cząstkowymi");
    case 7:
        return QStringLiteral("Poligon zewnętrzny przeciwny do zegara");
    case 8:
        return QStringLiteral("Poligon wewnętrzny zgodny z zegarem");
    default:
        return QString();
    }
}

int TGeomObject::CheckTopo(TArrayOfInteger* signalNodes) const {
    const int np = m_header.NP;
    if (np == 0)
        return 0;
    // Objects that are neither lines nor areas have no minimum, so they pass both count tests.
    const int minimum = IsLine() ? 2 : IsArea() ? 3 : 0;
    if (np < minimum) {
        Signal(signalNodes, AllNodes());
        return 1;
    }
    if (minimum > 0) {
        // Each part must reach the minimum on its own; the first short part is reported by its
        // part number, counted from 1.
        const std::vector<TPartSpan> spans = PartSpans();
        for (size_t s = 0; s < spans.size(); ++s) {
            if (spans[s].Count < minimum) {
                Signal(signalNodes, AllNodesOfSub(static_cast<int>(s) + 1));
                return 2;
            }
        }
    }
    const TDoublePoint* pts = cPoint();
    // Runs over the whole node array, across part boundaries too; pts[3] equal to pts[4] signals
    // node 5, the second of the pair.
    for (int i = 1; i < np; ++i) {
        if (SameNode(pts[i - 1], pts[i])) {
            Signal(signalNodes, {i + 1});
            return 3;
        }
    }
    if (!IsArea())
        return 0;
    if (!IsClosedCoord()) {
        Signal(signalNodes, {np});
        return 4;
    }
    if (!CheckInnerSubCrossings(signalNodes))
        return 5;
    if (!CheckInterSubCrossings(signalNodes))
        return 6;
    switch (CheckSubOrientation(signalNodes)) {
    case 1:
        return 7;
    case -1:
        return 8;
    default:
        return 0;
    }
}

bool TGeomObject::CheckInnerSubCrossings(TArrayOfInteger* signalNodes) const {
    const TDoublePoint* pts = cPoint();
    for (const TPartSpan& p : PartSpans()) {
        int k = 0;
        // First counts from 1, hence the -1; the two signalled nodes are consecutive, at offset k
        // in the first part that crosses itself.
        if (PolylineSelfCrosses(p.Count, pts + p.First - 1, k)) {
            Signal(signalNodes, {p.First + k - 1, p.First + k});
            return false;
        }
    }
    return true;
}

bool TGeomObject::CheckInterSubCrossings(TArrayOfInteger* signalNodes) const {
    const std::vector<TNodeSpan> rings = PartSpans();
    int t = 0, k = 0;
    if (!RingsCross(cPoint(), rings, t, k))
        return true;
    const int first = rings[static_cast<size_t>(t)].First;
    Signal(signalNodes, {first + k - 1, first + k});
    return false;
}

TArrayOfInteger TGeomObject::GetSubEmbedding() const {
    const std::vector<int> counts = RingContainments(cPoint(), PartSpans());
    return TArrayOfInteger(counts.begin(), counts.end());
}

TArrayOfDouble TGeomObject::GetSubCrossProducts() const {
    const TDoublePoint* pts = cPoint();
    TArrayOfDouble products;
    for (const TPartSpan& p : PartSpans())
        products.push_back(DoubleSignedArea(p.Count, pts + p.First - 1));
    return products;
}

int TGeomObject::CheckSubOrientation(TArrayOfInteger* signalNodes) const {
    const TArrayOfInteger embedding = GetSubEmbedding();
    const TArrayOfDouble products = GetSubCrossProducts();
    for (size_t s = 0; s < embedding.size(); ++s) {
        // An odd count makes the part a hole. An outer ring with positive doubled area yields 1
        // (code 7); a hole with negative area yields -1 (code 8). A hole with area -4 gives -1; a
        // zero area passes either way.
        const bool hole = embedding[s] % 2 == 1;
        int result = 0;
        if (hole && products[s] < 0)
            result = -1;
        else if (!hole && products[s] > 0)
            result = 1;
        if (result != 0) {
            Signal(signalNodes, AllNodesOfSub(static_cast<int>(s) + 1));
            return result;
        }
    }
    return 0;
}

void TGeomObject::Resample(double kmGridCell) {
    // Kilometres over kEarthRadiusKm give the grid step in radians; a zero, infinite or NaN step
    // leaves the object as it is.
    const double cell = std::abs(kmGridCell) / kEarthRadiusKm;
    if (cell == 0 || !std::isfinite(cell))
        return;
    const TDoublePoint* pts = cPoint();
    TArrayOfCoordPoint snapped;
    snapped.reserve(size_t(m_header.NP));
    for (int i = 0; i < m_header.NP; ++i) {
        // nearbyint rounds halves to even, as every rounding of the system does, without the
        // integer range that a cell much finer than the coordinates would exceed.
        const TDoublePoint p{std::nearbyint(pts[i].x / cell) * cell,
                             std::nearbyint(pts[i].y / cell) * cell};
        // Nodes that snap onto the previous kept node are dropped, across part boundaries too.
        if (snapped.empty() || !SameNode(p, snapped.back()))
            snapped.push_back(p);
    }
    int n = static_cast<int>(snapped.size());
    ReducePolyline(snapped.data(), n, kResampleFlatAngle, kResampleCuspAngle, 0, false);
    SetFromCoordPoints(n, snapped.data(), m_header.ImType);
}

void TGeomObject::EliminateZeroAreaSubs() {
    const TDoublePoint* pts = cPoint();
    TArrayOfCoordPoint kept;
    const TDoublePoint* previousFirst = nullptr;
    for (const TPartSpan& p : PartSpans()) {
        // Only an exact zero drops a part; any non-zero area, however small, is kept.
        if (DoubleSignedArea(p.Count, pts + p.First - 1) == 0)
            continue;
        // Line parts are joined again by their connectors.
        if (previousFirst && IsLine())
            kept.push_back(*previousFirst);
        kept.insert(kept.end(), pts + p.First - 1, pts + p.First - 1 + p.Count);
        // Points into the old node array, which stays unchanged until SetFromCoordPoints runs
        // after the loop.
        previousFirst = pts + p.First - 1;
    }
    const uint8_t imType = m_header.ImType;
    SetFromCoordPoints(static_cast<int>(kept.size()), kept.data(), imType);
}

} // namespace corvane
