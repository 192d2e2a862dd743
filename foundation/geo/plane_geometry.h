#pragma once

#include "foundation/core/points.h"
#include "platform/rect.h"

#include <cstdint>
#include <vector>

namespace corvane {

// Point arrays are passed as a pointer to node 1 and a count; node numbers taken and given back
// are 1-based, as every caller counts them. Geographic points hold longitude and latitude in
// radians.

// Touching counts as overlapping.
bool RectsOverlap(const TRect& a, const TRect& b);
bool BoxesOverlap(const TDoubleBox& a, const TDoubleBox& b);
// a lies strictly inside b.
bool BoxInsideBox(const TDoubleBox& a, const TDoubleBox& b);
// Edges included.
bool PointInBox(TDoublePoint p, const TDoubleBox& b);

struct TSegment {
    TDoublePoint A;
    TDoublePoint B;
};

// 1 with p the crossing point when the segments cross; 2 when they lie on one line and touch or
// overlap (p is then an end point that lies on the other segment); 0 otherwise, and always for
// segments whose boxes lie apart by more than a billionth of their size.
int SegmentIntersection(const TSegment& s1, const TSegment& s2, TDoublePoint& p);
// index is the segment number in the second polyline of the first crossing found.
bool PolylinesCross(int n1, const TDoublePoint* pts1, int n2, const TDoublePoint* pts2, int& index);
// A true crossing, a repeated segment or a line that doubles back; index is the segment found.
// Segments that meet in one shared vertex do not count.
bool PolylineSelfCrosses(int n, const TDoublePoint* pts, int& index);
// Whether two rings cross, as PolylinesCross tries the pairs s < t with s in the outer loop: ring
// is the t (0-based) of the first pair that crosses and index the segment of ring t it gives.
bool RingsCross(const TDoublePoint* pts, const std::vector<TNodeSpan>& rings, int& ring,
                int& index);
// For each ring, the number of the other rings whose PointInPolygon (without a box) holds its
// first node.
std::vector<int> RingContainments(const TDoublePoint* pts, const std::vector<TNodeSpan>& rings);
// The point of the segment nearest to p.
TDoublePoint ClosestPointLine(TDoublePoint p, const TSegment& seg);
// Twice the signed area of a ring whose last point repeats the first; positive counter-clockwise.
double DoubleSignedArea(int n, const TDoublePoint* pts);
// Crossing parity with a horizontal ray; box, when given, rejects points outside it first.
bool PointInPolygon(TDoublePoint p, int n, const TDoublePoint* pts, const TDoubleBox* box);
// Reverses nodes first..last in place.
void ReversePoints(TDoublePoint* pts, int first, int last);
// The segment midpoints weighted by the segment lengths; node 1 for fewer than two nodes.
TDoublePoint PolylineCenter(int n, const TDoublePoint* pts);
TDoublePoint MeanPoint(int n, const TDoublePoint* pts);
// Turns p about c clockwise (y up) by the angle whose sine and cosine are given.
TDoublePoint RotatePoint(TDoublePoint p, double sinA, double cosA, TDoublePoint c);
// The haversine central angle; times the earth radius it is the distance.
double GreatCircleAngle(TDoublePoint p1, TDoublePoint p2);

// The earth radius that turns central angles into the geometry's kilometres.
inline constexpr double kEarthRadiusKm = 6371.007;

// |b - a| folded into [0, pi].
double AngleDiff(double a, double b);
// b - a folded into [-pi, pi].
double SignedAngleDiff(double a, double b);
// a + b, less 2 pi when the sum exceeds 2 pi.
double AddAngles(double a, double b);
// a reduced to [0, 2 pi).
double NormalizeAngle(double a);

// Device-coordinate helpers for line ends and arrow heads; results are rounded halves to even.
TPoint MovePointTowards(TPoint p1, TPoint p2, double d);
// Both ends moved by d to the right of the direction p1 -> p2 (y up).
void OffsetSegment(TPoint p1, TPoint p2, double d, TPoint& q1, TPoint& q2);
// The two points at distance d from p2 perpendicular to p1 - p2: left, then right.
void PerpendicularPoints(TPoint p1, TPoint p2, double d, TPoint& q1, TPoint& q2);
// The two barbs of an arrow head whose tip is p2.
void ArrowHeadPoints(TPoint p1, TPoint p2, double halfAngle, double length, TPoint& q1, TPoint& q2);

// Thins a polyline in place: first removes cusps turning by cuspAngle or more, then flat
// vertices weighing flatAngle or less; n is lowered accordingly.
void ReducePolyline(TDoublePoint* pts, int& n, double flatAngle, double cuspAngle, double refLength,
                    bool spherical);

} // namespace corvane
