/*
 * Writes and reads the control-point block: version, order, count, then each point's name and two
 * coordinate pairs. Reading checks the count against the bytes left before allocating anything. It
 * assigns order and points only after every point has been read, so a read that throws leaves them
 * unchanged.
 */
#include "foundation/geo/control_points.h"

#include "foundation/io/streamer.h"

namespace corvane {

namespace {

// Sizes of a point's fields in the stream: the name's length and four legacy doubles.
int64_t MinimumPointBytes(const TStreamer& s) {
    // Streams from version 221 hold eight-byte doubles and older ones ten. So a point needs at
    // least 4 + 4 * 8 = 40 or 4 + 4 * 10 = 44 bytes.
    const int64_t doubleBytes = s.Version >= 221 ? 8 : 10;
    return 4 + 4 * doubleBytes;
}

} // namespace

void WriteControlPointBlock(TStreamer& s, int32_t order, const TArrayOfControlPoint& points) {
    s.WriteInteger(kControlPointBlockVersion);
    s.WriteInteger(order);
    s.WriteInteger(static_cast<int32_t>(points.size()));
    for (const TControlPoint& p : points) {
        s.WriteWidestring(p.Name);
        s.WriteDoublePointLegacy(p.DIBCoord);
        s.WriteDoublePointLegacy(p.GeoCoord);
    }
}

void ReadControlPointBlock(TStreamer& s, int32_t& order, TArrayOfControlPoint& points) {
    const int32_t blockVersion = s.ReadInteger();
    const int32_t newOrder = s.ReadInteger();
    const int32_t count = s.ReadInteger();
    const int64_t left = s.Size() - s.Position();
    // Dividing the bytes left by the minimum, rather than multiplying the count, cannot overflow.
    // For example, 400 bytes at 40 per point allow at most 10 points.
    if (count < 0 || count > left / MinimumPointBytes(s))
        throw EReadError(QStringLiteral("Control-point block: %1 points cannot fit %2 bytes")
                             .arg(count)
                             .arg(left));
    TArrayOfControlPoint read(static_cast<size_t>(count));
    for (TControlPoint& p : read) {
        p.Name = blockVersion < kControlPointBlockVersion ? s.ReadANSIString() : s.ReadWidestring();
        p.DIBCoord = s.ReadDoublePointLegacy();
        p.GeoCoord = s.ReadDoublePointLegacy();
    }
    order = newOrder;
    points = std::move(read);
}

} // namespace corvane
