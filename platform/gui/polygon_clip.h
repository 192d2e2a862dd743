#pragma once

#include <cstddef>

namespace corvane {

// Sutherland-Hodgman against an axis-parallel box: for points inside the box the odd-even count
// of the polygon is kept. Traits give x(p), y(p) and make(x, y) of the point type.
template <typename Traits, typename Polygon>
Polygon ClipPolygonToBox(Polygon poly, double left, double top, double right, double bottom) {
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        const double bound = edge == 0 ? left : edge == 1 ? right : edge == 2 ? top : bottom;
        auto value = [edge](const auto& p) { return edge < 2 ? Traits::x(p) : Traits::y(p); };
        auto inside = [&](const auto& p) {
            return edge % 2 == 0 ? value(p) >= bound : value(p) <= bound;
        };
        auto cross = [&](const auto& a, const auto& b) {
            const double t = (bound - value(a)) / (value(b) - value(a));
            return Traits::make(Traits::x(a) + (Traits::x(b) - Traits::x(a)) * t,
                                Traits::y(a) + (Traits::y(b) - Traits::y(a)) * t);
        };
        const Polygon in = poly;
        poly.clear();
        for (size_t i = 0; i < size_t(in.size()); ++i) {
            const auto& cur = in[i];
            const auto& prev = in[(i + size_t(in.size()) - 1) % size_t(in.size())];
            if (inside(cur)) {
                if (!inside(prev))
                    poly.push_back(cross(prev, cur));
                poly.push_back(cur);
            } else if (inside(prev)) {
                poly.push_back(cross(prev, cur));
            }
        }
    }
    return poly;
}

} // namespace corvane
