#include "foundation/geo/plane_geometry.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "foundation/core/quick_sort.h"
#include "foundation/core/rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace corvane {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
// Slack on the segment parameters, so that a crossing at an end point is not lost to rounding.
constexpr double kParamSlack = 1e-12;
// Largest sine of the angle between two vectors that still counts as one line.
constexpr double kCollinearSine = 1e-12;

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Whether c lies on the line through a and b (any point does when a equals b).
bool OnLine(TDoublePoint a, TDoublePoint b, TDoublePoint c) {
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double vx = c.x - a.x, vy = c.y - a.y;
    return std::abs(Cross(ux, uy, vx, vy)) <=
           kCollinearSine * std::hypot(ux, uy) * std::hypot(vx, vy);
}

bool InSegmentBox(TDoublePoint p, TDoublePoint a, TDoublePoint b) {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

double SquaredDistance(TDoublePoint a, TDoublePoint b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

double Distance(TDoublePoint a, TDoublePoint b) {
    return std::sqrt(SquaredDistance(a, b));
}

// p moved by d along the line towards the target (p itself when they coincide).
TPoint MoveTowards(TPoint p, double tx, double ty, double d) {
    const double dx = tx - p.x, dy = ty - p.y;
    const double len = std::hypot(dx, dy);
    if (len == 0)
        return p;
    return {Round32(p.x + d * dx / len), Round32(p.y + d * dy / len)};
}

double Direction(TDoublePoint from, TDoublePoint to) {
    return Azimuth(to.x - from.x, to.y - from.y);
}

// Crossings of the ray test; the first 256 need no allocation.
class TCrossingList {
public:
    void Add(double x) {
        if (m_count < static_cast<int>(m_fixed.size())) {
            m_fixed[m_count] = x;
        } else {
            if (m_more.empty())
                m_more.assign(m_fixed.begin(), m_fixed.end());
            m_more.push_back(x);
        }
        ++m_count;
    }
    int Count() const { return m_count; }
    double* Data() { return m_more.empty() ? m_fixed.data() : m_more.data(); }

private:
    std::array<double, 256> m_fixed;
    std::vector<double> m_more;
    int m_count = 0;
};

} // namespace

bool RectsOverlap(const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) <= std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) <= std::min(a.Bottom, b.Bottom);
}

bool BoxesOverlap(const TDoubleBox& a, const TDoubleBox& b) {
    return std::max(a.P1.x, b.P1.x) <= std::min(a.P2.x, b.P2.x) &&
           std::max(a.P1.y, b.P1.y) <= std::min(a.P2.y, b.P2.y);
}

bool BoxInsideBox(const TDoubleBox& a, const TDoubleBox& b) {
    return a.P1.x > b.P1.x && a.P2.x < b.P2.x && a.P1.y > b.P1.y && a.P2.y < b.P2.y;
}

bool PointInBox(TDoublePoint p, const TDoubleBox& b) {
    return b.P1.x <= p.x && p.x <= b.P2.x && b.P1.y <= p.y && p.y <= b.P2.y;
}

int SegmentIntersection(const TSegment& s1, const TSegment& s2, TDoublePoint& p) {
    const TDoublePoint a = s1.A, b = s1.B, c = s2.A, dd = s2.B;
    const double d = (dd.x - c.x) * (b.y - a.y) - (dd.y - c.y) * (b.x - a.x);
    if (d == 0) {
        // Parallel segments meet only when they lie on one line.
        if (!OnLine(a, b, c) || !OnLine(c, dd, a))
            return 0;
        for (const TDoublePoint& e : {c, dd}) {
            if (InSegmentBox(e, a, b)) {
                p = e;
                return 2;
            }
        }
        for (const TDoublePoint& e : {a, b}) {
            if (InSegmentBox(e, c, dd)) {
                p = e;
                return 2;
            }
        }
        return 0;
    }
    const double t = ((dd.x - c.x) * (c.y - a.y) - (dd.y - c.y) * (c.x - a.x)) / d;
    const double u = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / d;
    const auto outside = [](double v) { return v < -kParamSlack || v > 1 + kParamSlack; };
    if (outside(t) || outside(u))
        return 0;
    p = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    return 1;
}

bool PolylinesCross(int n1, const TDoublePoint* pts1, int n2, const TDoublePoint* pts2,
                    int& index) {
    TDoublePoint p;
    for (int i = 1; i <= n1 - 1; ++i) {
        const TSegment si{pts1[i - 1], pts1[i]};
        for (int j = 1; j <= n2 - 1; ++j) {
            if (SegmentIntersection(si, {pts2[j - 1], pts2[j]}, p) > 0) {
                index = j;
                return true;
            }
        }
    }
    return false;
}

bool PolylineSelfCrosses(int n, const TDoublePoint* pts, int& index) {
    const auto node = [pts](int k) { return pts[k - 1]; };
    TDoublePoint p;
    for (int i = 1; i <= n - 1; ++i) {
        if (i <= n - 2 && node(i).Equals(node(i + 2))) {
            index = i;
            return true;
        }
        const TSegment si{node(i), node(i + 1)};
        for (int j = i + 2; j <= n - 1; ++j) {
            if (SegmentIntersection(si, {node(j), node(j + 1)}, p) == 0)
                continue;
            const int shared = int(node(i).Equals(node(j))) + int(node(i).Equals(node(j + 1))) +
                               int(node(i + 1).Equals(node(j))) +
                               int(node(i + 1).Equals(node(j + 1)));
            if (shared == 0 || shared == 2) {
                index = j;
                return true;
            }
        }
    }
    return false;
}

TDoublePoint ClosestPointLine(TDoublePoint p, const TSegment& seg) {
    const TDoublePoint a = seg.A, b = seg.B;
    if (a.Equals(b))
        return a;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    if (t < 0) {
        if (SquaredDistance(p, b) < SquaredDistance(p, a))
            throw Exception(QStringLiteral("ClosestPointLine error 1"));
        return a;
    }
    if (t > 1) {
        if (SquaredDistance(p, a) < SquaredDistance(p, b))
            throw Exception(QStringLiteral("ClosestPointLine error 2"));
        return b;
    }
    return {a.x + t * dx, a.y + t * dy};
}

double DoubleSignedArea(int n, const TDoublePoint* pts) {
    double sum = 0;
    for (int i = 0; i + 1 < n; ++i)
        sum += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
    return sum;
}

bool PointInPolygon(TDoublePoint p, int n, const TDoublePoint* pts, const TDoubleBox* box) {
    if (box && !PointInBox(p, *box))
        return false;
    TCrossingList crossings;
    for (int i = 0; i + 1 < n; ++i) {
        const double x1 = pts[i].x, y1 = pts[i].y, x2 = pts[i + 1].x, y2 = pts[i + 1].y;
        if (y1 == y2)
            continue;
        const bool straddles = y1 < y2 ? (y1 <= p.y && p.y < y2) : (y2 <= p.y && p.y < y1);
        if (straddles)
            crossings.Add(x2 - (y2 - p.y) * (x2 - x1) / (y2 - y1));
    }
    const int count = crossings.Count();
    if (count == 0)
        return false;
    double* xs = crossings.Data();
    QuickSort(xs, 0, count - 1, [](double a, double b) { return a < b; });
    if (p.x < xs[0] || p.x > xs[count - 1])
        return false;
    // Crossings strictly left of p: an odd count means inside.
    const int left = static_cast<int>(std::lower_bound(xs, xs + count, p.x) - xs);
    return left % 2 == 1;
}

void ReversePoints(TDoublePoint* pts, int first, int last) {
    if (first < last)
        std::reverse(pts + first - 1, pts + last);
}

TDoublePoint PolylineCenter(int n, const TDoublePoint* pts) {
    if (n < 2)
        return pts[0];
    double sx = 0, sy = 0, total = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double len = Distance(pts[i], pts[i + 1]);
        sx += (pts[i].x + pts[i + 1].x) / 2 * len;
        sy += (pts[i].y + pts[i + 1].y) / 2 * len;
        total += len;
    }
    return {sx / total, sy / total};
}

TDoublePoint MeanPoint(int n, const TDoublePoint* pts) {
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        sx += pts[i].x;
        sy += pts[i].y;
    }
    return {sx / n, sy / n};
}

TDoublePoint RotatePoint(TDoublePoint p, double sinA, double cosA, TDoublePoint c) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    return {dx * cosA + dy * sinA + c.x, -dx * sinA + dy * cosA + c.y};
}

double GreatCircleAngle(TDoublePoint p1, TDoublePoint p2) {
    const double sLat = std::sin((p1.y - p2.y) / 2);
    const double sLon = std::sin((p1.x - p2.x) / 2);
    const double s = std::sqrt(sLat * sLat + std::cos(p2.y) * std::cos(p1.y) * sLon * sLon);
    return std::abs(s) < 1 ? 2 * std::asin(s) : kPi;
}

double AngleDiff(double a, double b) {
    const double d = std::abs(b - a);
    return d > kPi ? kTwoPi - d : d;
}

double SignedAngleDiff(double a, double b) {
    double d = b - a;
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    return d;
}

double AddAngles(double a, double b) {
    const double s = a + b;
    return s > kTwoPi ? s - kTwoPi : s;
}

double NormalizeAngle(double a) {
    const double turns = a / kTwoPi;
    double r = (turns - std::trunc(turns)) * kTwoPi;
    if (r < 0)
        r += kTwoPi;
    return r;
}

TPoint MovePointTowards(TPoint p1, TPoint p2, double d) {
    return MoveTowards(p1, p2.x, p2.y, d);
}

void OffsetSegment(TPoint p1, TPoint p2, double d, TPoint& q1, TPoint& q2) {
    const double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
    q1 = MoveTowards(p1, p1.x + dy, p1.y - dx, d);
    q2 = MoveTowards(p2, p2.x + dy, p2.y - dx, d);
}

void PerpendicularPoints(TPoint p1, TPoint p2, double d, TPoint& q1, TPoint& q2) {
    const double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
    q1 = MoveTowards(p2, p2.x - dy, p2.y + dx, d);
    q2 = MoveTowards(p2, p2.x + dy, p2.y - dx, d);
}

void ArrowHeadPoints(TPoint p1, TPoint p2, double halfAngle, double length, TPoint& q1,
                     TPoint& q2) {
    const TPoint q = MovePointTowards(p2, p1, std::cos(halfAngle) * length);
    PerpendicularPoints(p1, q, std::sin(halfAngle) * length, q1, q2);
}

namespace {

void RemoveNode(TDoublePoint* pts, int& n, int i) {
    std::copy(pts + i, pts + n, pts + i - 1);
    --n;
}

// The inner vertex that turns the most, when it turns by cuspAngle or more; 0 when none.
int FindCusp(const TDoublePoint* pts, int n, double cuspAngle) {
    const auto node = [pts](int k) { return pts[k - 1]; };
    int found = 0;
    double largest = 0;
    for (int i = 2; i <= n - 1; ++i) {
        const double turn =
            AngleDiff(Direction(node(i - 1), node(i)), Direction(node(i), node(i + 1)));
        if (turn >= cuspAngle && (found == 0 || turn >= largest)) {
            found = i;
            largest = turn;
        }
    }
    return found;
}

bool TurnsLeft(TDoublePoint a, TDoublePoint b) {
    return b.x * a.y - a.x * b.y > 0;
}

// The inner vertex of least weight, when that weight is flatAngle or less; 0 when none.
int FindFlat(const TDoublePoint* pts, int n, double flatAngle, double refLength, bool spherical) {
    const auto node = [pts](int k) { return pts[k - 1]; };
    const auto length = [spherical](TDoublePoint a, TDoublePoint b) {
        return spherical ? GreatCircleAngle(a, b) : Distance(a, b);
    };
    int found = 0;
    double smallest = 0;
    for (int i = 2; i <= n - 1; ++i) {
        double weight = std::abs(
            SignedAngleDiff(Direction(node(i - 1), node(i)), Direction(node(i), node(i + 1))));
        if (i > 2 && i < n - 1 &&
            TurnsLeft(node(i), node(i + 1)) != TurnsLeft(node(i - 1), node(i)))
            weight /= 2;
        if (refLength != 0)
            weight *=
                std::max(length(node(i - 1), node(i)), length(node(i), node(i + 1))) / refLength;
        if (weight <= flatAngle && (found == 0 || weight <= smallest)) {
            found = i;
            smallest = weight;
        }
    }
    return found;
}

} // namespace

void ReducePolyline(TDoublePoint* pts, int& n, double flatAngle, double cuspAngle, double refLength,
                    bool spherical) {
    while (n >= 3) {
        const int i = FindCusp(pts, n, cuspAngle);
        if (i == 0)
            break;
        RemoveNode(pts, n, i);
    }
    while (n >= 3) {
        const int i = FindFlat(pts, n, flatAngle, refLength, spherical);
        if (i == 0)
            break;
        RemoveNode(pts, n, i);
    }
}

} // namespace corvane
