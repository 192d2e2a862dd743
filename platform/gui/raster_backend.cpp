/*
 * Draws GDI-style operations into a 32-bit RGB QImage whose top-left pixel stands for the device
 * point m_origin. Drawing calls open a QPainter lazily and translate it by the origin. The painter
 * is ended before the image is read, resized or destroyed. Each call first passes its draw state
 * through Prepare or ApplyClip, which set the binary raster op, the pen, the brush and the clip.
 * Coordinates far off the image are cut to a guard rectangle before they reach the painter. The
 * stored bit depth changes only export: DIB scan lines, the colour table, StoredImage and the PNG
 * and JPEG encoders reduce pixels to that depth.
 */
#include "platform/gui/raster_backend.h"

#include "platform/gui/polygon_clip.h"
#include "platform/gui/surface_factory.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

// Coordinates handed to the painter stay within this distance of the image, far inside the range
// its fixed-point rasteriser accepts.
constexpr double kGuard = 65536;

// Builds an opaque Qt colour from the channels of a TColorRef. FromQRgb below reverses this and
// drops alpha.
QRgb ToQRgb(TColorRef c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColorRef FromQRgb(QRgb c) {
    return RGBColor(qRed(c), qGreen(c), qBlue(c));
}

// The painter setup for one binary raster op. Draw false means the call paints nothing. Mode is
// the composition mode, and Force replaces the given colour, with -1 keeping it.
struct TRopMode {
    bool Draw = true;
    QPainter::CompositionMode Mode = QPainter::CompositionMode_Source;
    int Force = -1; // 0 black, 1 white
};

// Maps each binary raster op to the matching Qt raster operation. Black and white are plain copies
// of a forced colour, and r2Nop turns drawing off. Any code not listed, including a plain pen
// copy, gets the default: draw with the given colour in Source mode.
TRopMode RopMode(int32_t rop) {
    switch (rop) {
    case r2Black:
        return {true, QPainter::CompositionMode_Source, 0};
    case r2White:
        return {true, QPainter::CompositionMode_Source, 1};
    case r2Nop:
        return {false, QPainter::CompositionMode_Source, -1};
    case r2NotMergePen:
        return {true, QPainter::RasterOp_NotSourceAndNotDestination, -1};
    case r2MaskNotPen:
        return {true, QPainter::RasterOp_NotSourceAndDestination, -1};
    case r2NotCopyPen:
        return {true, QPainter::RasterOp_NotSource, -1};
    case r2MaskPenNot:
        return {true, QPainter::RasterOp_SourceAndNotDestination, -1};
    case r2Not:
        return {true, QPainter::RasterOp_NotDestination, -1};
    case r2XorPen:
        return {true, QPainter::RasterOp_SourceXorDestination, -1};
    case r2NotMaskPen:
        return {true, QPainter::RasterOp_NotSourceOrNotDestination, -1};
    case r2MaskPen:
        return {true, QPainter::RasterOp_SourceAndDestination, -1};
    case r2NotXorPen:
        return {true, QPainter::RasterOp_NotSourceXorDestination, -1};
    case r2MergeNotPen:
        return {true, QPainter::RasterOp_NotSourceOrDestination, -1};
    case r2MergePenNot:
        return {true, QPainter::RasterOp_SourceOrNotDestination, -1};
    case r2MergePen:
        return {true, QPainter::RasterOp_SourceOrDestination, -1};
    default:
        return {};
    }
}

// Dash patterns: cosmetic ones in pixels, geometric ones in pen widths.
QList<qreal> DashPattern(int32_t style, bool cosmetic) {
    // Qt measures a dash pattern in pen widths and treats a zero width as one pixel. So the
    // cosmetic lists are pixel counts, and a geometric psDash pen 4 wide gives 12-pixel dashes and
    // 4-pixel gaps. Solid and unknown styles give an empty list, which leaves Qt's solid line.
    switch (style) {
    case psDash:
        return cosmetic ? QList<qreal>{18, 6} : QList<qreal>{3, 1};
    case psDot:
        return cosmetic ? QList<qreal>{3, 3} : QList<qreal>{1, 1};
    case psDashDot:
        return cosmetic ? QList<qreal>{9, 6, 3, 6} : QList<qreal>{3, 1, 1, 1};
    case psDashDotDot:
        return cosmetic ? QList<qreal>{9, 3, 3, 3, 3, 3} : QList<qreal>{3, 1, 1, 1, 1, 1};
    default:
        return {};
    }
}

// A colour forced by the raster op wins over c, so r2White paints white whatever the pen or brush
// colour.
QColor Colour(TColorRef c, const TRopMode& m) {
    if (m.Force == 0)
        return QColor(0, 0, 0);
    if (m.Force == 1)
        return QColor(255, 255, 255);
    return QColor(ToQRgb(c));
}

// A cosmetic pen is Qt's zero-width one-pixel line with flat caps and mitre joins. A geometric pen
// has its own width with round caps and joins.
QPen MakePen(const TDevicePen& p, TColorRef colour, const TRopMode& m) {
    if (p.Style == psNull)
        return QPen(Qt::NoPen);
    QPen pen(Colour(colour, m));
    if (p.Cosmetic) {
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setWidth(p.Width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    const QList<qreal> dashes = DashPattern(p.Style, p.Cosmetic);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

// Only solid and pattern brushes fill; every other style gives no brush.
QBrush MakeBrush(const TDrawState& s, const TRopMode& m) {
    switch (s.Brush.Style) {
    case bsSolid:
        return QBrush(Colour(s.Brush.Color, m));
    case bsPattern: {
        // Each of the 8 pattern bytes is one row, with bit 7 as the leftmost pixel. A set bit
        // takes the background colour and a clear bit takes the text colour, so a row of 0xF0 is
        // four background pixels and then four text pixels. Painter sets the brush origin at
        // device point 0,0, which keeps the tile aligned across shapes.
        QImage tile(8, 8, QImage::Format_RGB32);
        const QRgb fore = Colour(s.TextColor, m).rgb(), back = Colour(s.BkColor, m).rgb();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y, ((s.Brush.Pattern[y] >> (7 - x)) & 1) ? back : fore);
        return QBrush(tile);
    }
    default:
        return QBrush(Qt::NoBrush);
    }
}

// Adapts QPointF to the point interface that ClipPolygonToBox is written against.
struct TPointFTraits {
    static double x(const QPointF& p) { return p.x(); }
    static double y(const QPointF& p) { return p.y(); }
    static QPointF make(double x, double y) { return QPointF(x, y); }
};

QPolygonF ClipToRect(const QPolygonF& poly, const QRectF& r) {
    return ClipPolygonToBox<TPointFTraits>(poly, r.left(), r.top(), r.right(), r.bottom());
}

// Liang-Barsky; false when the segment misses the rectangle.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    // t runs from 0 at a to 1 at b. Each edge either raises the entering t0 or lowers the leaving
    // t1, and a segment parallel to an edge and outside it misses. Example: a=(-10,5), b=(10,5)
    // against left 0 gives t = -10 / -20 = 0.5, so a moves to (0,5).
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The old start is kept because a is overwritten before b is computed from it.
    const QPointF a0 = a;
    a = a0 + QPointF(dx, dy) * t0;
    b = a0 + QPointF(dx, dy) * t1;
    return true;
}

// A 6×6×6 colour cube with levels 0, 51, …, 255 at index r*36+g*6+b. This is the layout that
// Quantize computes for 8 bits. Entries 216 to 255 stay black.
QVector<QRgb> CubeTable() {
    QVector<QRgb> t(256, qRgb(0, 0, 0));
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                t[r * 36 + g * 6 + b] = qRgb(r * 51, g * 51, b * 51);
    return t;
}

// The 16-colour palette for 4 bits. Quantize picks the entry nearest by squared RGB distance.
QVector<QRgb> SixteenColours() {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// Depths above 8 store direct colour and get an empty table, which DibColorTable then returns.
QVector<QRgb> TableFor(int bits) {
    if (bits == 1)
        return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (bits == 4)
        return SixteenColours();
    if (bits == 8)
        return CubeTable();
    return {};
}

// A pixel size below 1 becomes 1. A weight of 0 means 400, and other weights are clamped to
// 100–900. Kerning is off, so each character's advance does not depend on its neighbours.
QFont MakeFont(const TDeviceFont& f) {
    QFont q(f.Family);
    q.setPixelSize(std::max(1, f.PixelSize));
    q.setWeight(QFont::Weight(std::clamp(f.Weight == 0 ? 400 : f.Weight, 100, 900)));
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    q.setStrikeOut(f.StrikeOut);
    q.setKerning(false);
    // Whole-pixel advances with outlines fitted to them. Light hinting keeps fractional advances,
    // which aliased glyphs round into uneven gaps inside words, and letters measured one by one
    // would not add up to the word.
    q.setHintingPreference(QFont::PreferFullHinting);
    // No antialiasing keeps glyph pixels in the pen colour only, like the other drawing on this
    // image.
    q.setStyleStrategy(QFont::NoAntialias);
    return q;
}

} // namespace

// The size is at least 1×1, a non-positive dpi becomes 96, and an unsupported depth becomes 8. The
// pixels are always held as RGB32, whatever the depth.
RasterBackend::RasterBackend(int32_t width, int32_t height, int bitsPerPixel, double dpiX,
                             double dpiY, TPoint origin)
    : m_image(std::max(1, width), std::max(1, height), QImage::Format_RGB32), m_bits(bitsPerPixel),
      m_dpiX(dpiX > 0 ? dpiX : 96), m_dpiY(dpiY > 0 ? dpiY : 96), m_origin(origin) {
    switch (m_bits) {
    case 1:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
        break;
    default:
        m_bits = 8;
    }
    // Opaque black, the colour every new surface starts with.
    m_image.fill(0xFF000000);
    // Pixels per metre = dpi / 0.0254, so 96 dpi gives 3779.5, rounded to 3780.
    m_pelsX = int32_t(std::lround(m_dpiX / 0.0254));
    m_pelsY = int32_t(std::lround(m_dpiY / 0.0254));
    // TRGBQuad holds blue, green, red, then a zero reserved byte.
    for (QRgb c : TableFor(m_bits))
        m_table.push_back(TRGBQuad{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0});
}

// The painter has to end before the image it paints on is destroyed.
RasterBackend::~RasterBackend() {
    EndPainting();
}

// Ends any open painter so the caller sees every drawn pixel and may paint on the image itself.
// The next drawing call opens a new painter.
QImage& RasterBackend::Image() {
    EndPainting();
    return m_image;
}

// After this, Painter() builds a fresh painter, and the cached clip is reapplied.
void RasterBackend::EndPainting() const {
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

// The translation lets callers draw in device coordinates: the point m_origin lands on pixel 0,0.
// A new painter has no clip, so the cached clip is forgotten and the next ApplyClip sets it again.
QPainter& RasterBackend::Painter() {
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, false);
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter->translate(-m_origin.x, -m_origin.y);
        m_painter->setBrushOrigin(0, 0);
        m_clipSet = false;
        m_clip.reset();
    }
    return *m_painter;
}

// Skips the work when the clip is the same one applied last to this painter. Items are intersected
// in order, with the first replacing any earlier clip. A null or empty clip turns clipping off.
void RasterBackend::ApplyClip(const TDrawState& s) {
    QPainter& p = Painter();
    if (m_clipSet && m_clip == s.Clip)
        return;
    m_clip = s.Clip;
    m_clipSet = true;
    if (!s.Clip || s.Clip->Items.empty()) {
        p.setClipping(false);
        return;
    }
    // The image area in device coordinates, widened by kGuard on every side.
    const QRectF guard(m_origin.x - kGuard, m_origin.y - kGuard, m_image.width() + 2 * kGuard,
                       m_image.height() + 2 * kGuard);
    bool first = true;
    for (const TClipItem& item : s.Clip->Items) {
        const Qt::ClipOperation op = first ? Qt::ReplaceClip : Qt::IntersectClip;
        first = false;
        if (item.IsRect) {
            // Clip rectangles are half-open: Right and Bottom are one past the last pixel, and
            // toAlignedRect keeps them on whole pixels.
            const QRectF r =
                QRectF(item.Rect.Left, item.Rect.Top, double(item.Rect.Right) - item.Rect.Left,
                       double(item.Rect.Bottom) - item.Rect.Top)
                    .intersected(guard);
            p.setClipRect(r.toAlignedRect(), op);
            continue;
        }
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const auto& poly : item.Polygons) {
            QPolygonF q;
            for (const TPoint& pt : poly)
                q << QPointF(pt.x, pt.y);
            // Polygons are cut to the guard, and one left with fewer than three points adds
            // nothing to the path.
            q = ClipToRect(q, guard);
            if (q.size() >= 3)
                path.addPolygon(q);
            path.closeSubpath();
        }
        p.setClipPath(path, op);
    }
}

// Returns false for r2Nop, and the caller then draws nothing. Otherwise it leaves the painter with
// the clip, the composition mode, and either the state's pen and brush or none.
bool RasterBackend::Prepare(const TDrawState& s, bool usePen, bool useBrush) {
    const TRopMode m = RopMode(s.Rop2);
    if (!m.Draw)
        return false;
    QPainter& p = Painter();
    ApplyClip(s);
    p.setCompositionMode(m.Mode);
    p.setPen(usePen ? MakePen(s.Pen, s.Pen.Color, m) : QPen(Qt::NoPen));
    p.setBrush(useBrush ? MakeBrush(s, m) : QBrush(Qt::NoBrush));
    return true;
}

namespace {

// Cosmetic lines are drawn pixel by pixel by Windows GDI's rules: each segment
// leaves out its last pixel, so every vertex of a polyline is drawn once, and the dash pattern
// counts pixels and runs on across vertices. Segments are cut to the image first.
class TCosmeticLine {
public:
    // An empty pattern has length 0, so On() is always true and the line is solid.
    TCosmeticLine(const QRect& area, std::span<const int> pattern)
        : m_area(area), m_pattern(pattern) {
        for (int d : pattern)
            m_length += d;
    }

    void Segment(QPoint a, QPoint b) {
        // The longer axis distance is the number of pixels Raster plots, since the end pixel is
        // left out. A zero-length segment plots nothing and does not move the pattern.
        const int64_t major =
            std::max(std::abs(int64_t(b.x()) - a.x()), std::abs(int64_t(b.y()) - a.y()));
        if (major == 0)
            return;
        QPointF ca(a), cb(b);
        // The guard is the image plus 2 pixels on each side.
        const QRectF guard(m_area.adjusted(-2, -2, 2, 2));
        if (!guard.contains(ca) || !guard.contains(cb)) {
            const QPointF a0 = ca;
            if (!ClipSegment(ca, cb, guard)) {
                // A segment that misses the guard still moves the pattern by its full length, so
                // the next segment keeps its phase.
                Advance(major);
                return;
            }
            // Example: a=(-100,0), b=(50,0) with the image from x=0 is cut to start at -2. The
            // pattern moves on 98 pixels, then Raster draws from -2 to 50.
            const int64_t skipped =
                std::llround(std::max(std::abs(ca.x() - a0.x()), std::abs(ca.y() - a0.y())));
            Advance(skipped);
            const QPoint sa(int(std::lround(ca.x())), int(std::lround(ca.y())));
            const QPoint sb(int(std::lround(cb.x())), int(std::lround(cb.y())));
            const bool cutEnd = cb != QPointF(b);
            Raster(sa, sb);
            // When the end was cut, Raster stopped before the pixel at sb. One step covers that
            // pixel and Advance covers the rest of the original segment. Example: a=(0,0),
            // b=(1000,0) on an image 100 wide is cut at 102, Raster plots 102 pixels, and 1 + 897
            // more make up 1000.
            if (cutEnd) {
                m_pos = (m_pos + 1) % std::max(1, m_length);
                Advance(major - skipped -
                        std::max(std::abs(sb.x() - sa.x()), std::abs(sb.y() - sa.y())) - 1);
            }
            return;
        }
        Raster(a, b);
    }

    // Pixels on dashes and pixels in gaps. StrokePolyline draws the gap pixels only when the
    // background mode is opaque.
    QPolygon Fore;
    QPolygon Back;

private:
    // Counts are taken modulo the pattern length, and a count of zero or less changes nothing.
    void Advance(int64_t n) {
        if (m_length > 0 && n > 0)
            m_pos = int((m_pos + n) % m_length);
    }
    // Even-indexed pattern entries are dashes and odd ones are gaps. For {18, 6}, positions 0–17
    // are on and 18–23 are off.
    bool On() const {
        if (m_length == 0)
            return true;
        int at = m_pos;
        for (size_t i = 0; i < m_pattern.size(); ++i) {
            if (at < m_pattern[i])
                return i % 2 == 0;
            at -= m_pattern[i];
        }
        return true;
    }
    // Bresenham's line with one error term. The loop stops when it reaches b without plotting it,
    // and every plotted pixel moves the pattern by one.
    void Raster(QPoint a, QPoint b) {
        int x = a.x(), y = a.y();
        const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
        const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
        int err = dx + dy;
        while (x != b.x() || y != b.y()) {
            (On() ? Fore : Back) << QPoint(x, y);
            if (m_length > 0)
                m_pos = (m_pos + 1) % m_length;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

    QRect m_area;
    std::span<const int> m_pattern;
    int m_length = 0;
    int m_pos = 0;
};

std::span<const int> CosmeticPattern(int32_t style) {
    // The same pixel counts as the cosmetic lists in DashPattern. Static storage keeps the
    // returned span valid after the call returns.
    static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6},
                     dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash:
        return dash;
    case psDot:
        return dot;
    case psDashDot:
        return dashDot;
    case psDashDotDot:
        return dashDotDot;
    default:
        return {};
    }
}

} // namespace

// The caller must have called Prepare, which sets the clip and composition mode used here. A
// closed line gets a last segment back to its start unless the first and last points are already
// equal.
void RasterBackend::StrokePolyline(std::span<const TPoint> points, bool closed,
                                   const TDrawState& s) {
    if (s.Pen.Style == psNull || points.size() < 2)
        return;
    const TRopMode m = RopMode(s.Rop2);
    QPainter& p = Painter();
    if (s.Pen.Cosmetic) {
        TCosmeticLine line(QRect(m_origin.x, m_origin.y, m_image.width(), m_image.height()),
                           CosmeticPattern(s.Pen.Style));
        for (size_t i = 1; i < points.size(); ++i)
            line.Segment(QPoint(points[i - 1].x, points[i - 1].y),
                         QPoint(points[i].x, points[i].y));
        if (closed && !(points.front() == points.back()))
            line.Segment(QPoint(points.back().x, points.back().y),
                         QPoint(points.front().x, points.front().y));
        // Cosmetic pixels are drawn as single points with a zero-width pen. The pen and background
        // colours still pass through the raster op's forced colour.
        QPen pen(Colour(s.Pen.Color, m), 0);
        p.setPen(pen);
        p.drawPoints(line.Fore);
        if (s.BkMode == bmOpaque && !line.Back.isEmpty()) {
            p.setPen(QPen(Colour(s.BkColor, m), 0));
            p.drawPoints(line.Back);
        }
        return;
    }
    const QRectF guard(m_origin.x - kGuard, m_origin.y - kGuard, m_image.width() + 2 * kGuard,
                       m_image.height() + 2 * kGuard);
    QPolygonF poly;
    bool inGuard = true;
    for (const TPoint& pt : points) {
        poly << QPointF(pt.x, pt.y);
        inGuard = inGuard && guard.contains(poly.back());
    }
    if (closed && poly.front() != poly.back())
        poly << poly.front();
    // Runs of the line inside the guard; each drawn as one polyline so dashes run on.
    std::vector<QPolygonF> runs;
    if (inGuard) {
        runs.push_back(poly);
    } else {
        QPolygonF run;
        for (qsizetype i = 1; i < poly.size(); ++i) {
            QPointF a = poly[i - 1], b = poly[i];
            const bool clipped = a != poly[i - 1] || !guard.contains(b);
            if (!ClipSegment(a, b, guard)) {
                if (run.size() >= 2)
                    runs.push_back(run);
                run.clear();
                continue;
            }
            if (run.isEmpty() || run.back() != a) {
                if (run.size() >= 2)
                    runs.push_back(run);
                run = QPolygonF{a};
            }
            run << b;
            // A segment whose end was moved onto the guard edge closes its run, so the pen never
            // joins across the part that was cut away.
            if (clipped && b != poly[i]) {
                runs.push_back(run);
                run.clear();
            }
        }
        if (run.size() >= 2)
            runs.push_back(run);
    }
    const QList<qreal> dashes = DashPattern(s.Pen.Style, s.Pen.Cosmetic);
    for (const QPolygonF& run : runs) {
        QPolygon ints;
        for (const QPointF& q : run)
            ints << QPoint(int(std::lround(q.x())), int(std::lround(q.y())));
        if (s.BkMode == bmOpaque && !dashes.isEmpty()) {
            // The gaps of a styled line take the background colour: the same pattern, one
            // element on, with dashes where the gaps were.
            QList<qreal> gaps = dashes;
            std::rotate(gaps.begin(), gaps.begin() + 1, gaps.end());
            qreal length = 0;
            for (qreal d : dashes)
                length += d;
            QPen gapPen = MakePen(s.Pen, s.BkColor, m);
            gapPen.setDashPattern(gaps);
            gapPen.setDashOffset(length - dashes.front());
            p.setPen(gapPen);
            p.drawPolyline(ints);
            // Restores the real pen, which then draws over the gap pass.
            p.setPen(MakePen(s.Pen, s.Pen.Color, m));
        }
        p.drawPolyline(ints);
    }
}

// Millimetres are derived from pixels and dpi, so 800 pixels at 96 dpi give 211.67 mm.
TDeviceCaps RasterBackend::Caps() const {
    TDeviceCaps c;
    c.pxWidth = m_image.width();
    c.pxHeight = m_image.height();
    c.dpiX = m_dpiX;
    c.dpiY = m_dpiY;
    c.mmWidth = c.pxWidth * 25.4 / m_dpiX;
    c.mmHeight = c.pxHeight * 25.4 / m_dpiY;
    return c;
}

void RasterBackend::Polyline(std::span<const TPoint> points, const TDrawState& s) {
    if (!Prepare(s, true, false))
        return;
    StrokePolyline(points, false, s);
}

// The counts split points into rings, and they must sum to no more than points.size(). All rings
// are filled as one odd-even path, so overlapping rings cut holes. The outline is then stroked
// ring by ring as closed lines.
void RasterBackend::PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts,
                                const TDrawState& s) {
    const bool fill = s.Brush.Style != bsNull;
    // The pen is off for the fill, so the fill has no outline of its own; it is set again before
    // the stroke.
    if (!Prepare(s, false, fill))
        return;
    QPainter& p = Painter();
    const QRectF guard(m_origin.x - kGuard, m_origin.y - kGuard, m_image.width() + 2 * kGuard,
                       m_image.height() + 2 * kGuard);
    if (fill) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        size_t at = 0;
        for (int32_t c : counts) {
            QPolygonF ring;
            bool inGuard = true;
            for (int32_t i = 0; i < c; ++i) {
                ring << QPointF(points[at + i].x, points[at + i].y);
                inGuard = inGuard && guard.contains(ring.back());
            }
            at += size_t(c);
            if (!inGuard)
                ring = ClipToRect(ring, guard);
            // One ring wholly inside the guard is drawn directly as an integer polygon, and the
            // loop stops.
            if (counts.size() == 1 && inGuard) {
                QPolygon ints;
                for (const QPointF& q : ring)
                    ints << q.toPoint();
                p.drawPolygon(ints, Qt::OddEvenFill);
                ring.clear();
                break;
            }
            if (ring.size() >= 3) {
                path.addPolygon(ring);
                path.closeSubpath();
            }
        }
        if (!path.isEmpty())
            p.drawPath(path);
    }
    if (s.Pen.Style != psNull) {
        p.setBrush(Qt::NoBrush);
        p.setPen(MakePen(s.Pen, s.Pen.Color, RopMode(s.Rop2)));
        size_t at = 0;
        for (int32_t c : counts) {
            StrokePolyline(points.subspan(at, size_t(c)), true, s);
            at += size_t(c);
        }
    }
}

// Rectangles are half-open, like clip rectangles. With r = (0,0,10,10), the fill alone covers
// pixels 0–8 and leaves out the right and bottom edges. With a cosmetic pen, the fill covers 1–8
// and the outline draws 0 and 9.
void RasterBackend::Rectangle(const TRect& r, const TDrawState& s) {
    const bool pen = s.Pen.Style != psNull;
    if (!Prepare(s, false, s.Brush.Style != bsNull))
        return;
    QPainter& p = Painter();
    if (s.Brush.Style != bsNull) {
        // The fill leaves out the right and bottom edge; a cosmetic outline covers the rest.
        TRect f{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
        if (pen && s.Pen.Cosmetic)
            f = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        const QRectF guard(m_origin.x - kGuard, m_origin.y - kGuard, m_image.width() + 2 * kGuard,
                           m_image.height() + 2 * kGuard);
        const QRectF area =
            QRectF(f.Left, f.Top, double(f.Right) - f.Left, double(f.Bottom) - f.Top)
                .intersected(guard);
        if (area.width() > 0 && area.height() > 0)
            p.fillRect(area.toAlignedRect(), p.brush());
    }
    if (pen) {
        // The outline's corners are the last pixels inside r, stroked as a closed line.
        const TPoint frame[4] = {TPoint{r.Left, r.Top}, TPoint{r.Right - 1, r.Top},
                                 TPoint{r.Right - 1, r.Bottom - 1}, TPoint{r.Left, r.Bottom - 1}};
        p.setPen(MakePen(s.Pen, s.Pen.Color, RopMode(s.Rop2)));
        StrokePolyline(frame, true, s);
    }
}

namespace {

// Shrinks the box by one pixel so the shape stays within the pixels up to Right-1 and Bottom-1. So
// (0,0,10,10) gives a 9×9 box.
QRectF ShapeBox(const TRect& r) {
    return QRectF(r.Left, r.Top, double(r.Right) - r.Left - 1, double(r.Bottom) - r.Top - 1);
}

// The point's angle from the centre, with each axis divided by its radius, is the ellipse angle
// that arcTo expects. y is negated because image y grows downward while Qt's angles run
// anticlockwise. In box 0,0,9,9, the point (9,4.5) is 0° and (4.5,0) is 90°.
double ParametricDegrees(const QRectF& box, TPoint p) {
    const QPointF c = box.center();
    const double rx = std::max(0.5, box.width() / 2), ry = std::max(0.5, box.height() / 2);
    return std::atan2(-(p.y - c.y()) / ry, (p.x - c.x()) / rx) * 180 / std::numbers::pi;
}

} // namespace

void RasterBackend::Ellipse(const TRect& r, const TDrawState& s) {
    if (!Prepare(s, true, s.Brush.Style != bsNull))
        return;
    QPainterPath path;
    path.addEllipse(ShapeBox(r));
    const QRectF guard(m_origin.x - kGuard, m_origin.y - kGuard, m_image.width() + 2 * kGuard,
                       m_image.height() + 2 * kGuard);
    // A shape reaching beyond the guard is flattened to a polygon and cut to it.
    if (guard.contains(path.boundingRect())) {
        Painter().drawEllipse(ShapeBox(r));
        return;
    }
    QPainterPath clipped;
    clipped.addPolygon(ClipToRect(path.toFillPolygon(), guard));
    Painter().drawPath(clipped);
}

void RasterBackend::Pie(const TRect& r, TPoint radial1, TPoint radial2, const TDrawState& s) {
    if (!Prepare(s, true, s.Brush.Style != bsNull))
        return;
    const QRectF box = ShapeBox(r);
    const double a1 = ParametricDegrees(box, radial1), a2 = ParametricDegrees(box, radial2);
    double sweep = a2 - a1;
    // The sweep runs anticlockwise from radial1 to radial2. So angles 90 and 0 sweep 270°, and
    // equal angles give a full ellipse.
    while (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    path.moveTo(box.center());
    path.arcTo(box, a1, sweep);
    path.closeSubpath();
    const QRectF guard(m_origin.x - kGuard, m_origin.y - kGuard, m_image.width() + 2 * kGuard,
                       m_image.height() + 2 * kGuard);
    if (!guard.contains(path.boundingRect())) {
        QPainterPath clipped;
        clipped.addPolygon(ClipToRect(path.toFillPolygon(), guard));
        path = clipped;
    }
    Painter().drawPath(path);
}

// Sets one pixel as a plain copy of the colour. The clip still applies, but the raster op and the
// pen do not.
void RasterBackend::SetPixel(TPoint pt, TColorRef color, const TDrawState& s) {
    QPainter& p = Painter();
    ApplyClip(s);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(pt.x, pt.y, 1, 1), QColor(ToQRgb(color)));
}

TTextMetrics RasterBackend::MeasureText(const TDeviceFont& font, const QString& text,
                                        int32_t charExtra) {
    const int32_t n = int32_t(text.size());
    // Without a GUI application there are no fonts, so the size is estimated. 10 characters at 16
    // pixels with 1 extra give 90 × 16, with a descent of 4.
    if (!qGuiApp)
        return TTextMetrics{n * (font.PixelSize / 2 + charExtra), font.PixelSize,
                            font.PixelSize / 4};
    const QFontMetrics fm(MakeFont(font));
    return TTextMetrics{fm.horizontalAdvance(text) + n * charExtra, fm.ascent(), fm.descent()};
}

// The origin is the text baseline. Glyphs blend over the image whatever the raster op, and nothing
// is drawn without a GUI application.
void RasterBackend::TextOut(TPoint origin, const TDeviceFont& font, const QString& text,
                            int32_t charExtra, const TDrawState& s) {
    if (!qGuiApp || text.isEmpty())
        return;
    QPainter& p = Painter();
    ApplyClip(s);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont f = MakeFont(font);
    if (s.BkMode == bmOpaque) {
        const QFontMetrics fm(f);
        // The opaque box is measured before letter spacing is set on the font. It adds charExtra
        // once per character, as MeasureText does.
        const int width = fm.horizontalAdvance(text) + int(text.size()) * charExtra;
        p.fillRect(QRect(origin.x, origin.y - fm.ascent(), width, fm.ascent() + fm.descent()),
                   QColor(ToQRgb(s.BkColor)));
    }
    if (charExtra != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, charExtra);
    p.setFont(f);
    p.setPen(QColor(ToQRgb(s.TextColor)));
    p.setBrush(Qt::NoBrush);
    p.drawText(QPoint(origin.x, origin.y), text);
}

void RasterBackend::StretchDib(const TRect& dest, const TRect& src, const TDibView& dib,
                               uint32_t rop, const TDrawState& s) {
    // A negative width or height mirrors the image: the scale factor turns negative and each pixel
    // maps back from the opposite end.
    const int32_t dw = dest.Right - dest.Left, dh = dest.Bottom - dest.Top;
    const int32_t sw = src.Right - src.Left, sh = src.Bottom - src.Top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || dib.Bits == nullptr)
        return;
    // Only the destination pixels on the image are sampled, nearest source pixel each.
    const int64_t x0 = std::min(dest.Left, dest.Right), x1 = std::max(dest.Left, dest.Right);
    const int64_t y0 = std::min(dest.Top, dest.Bottom), y1 = std::max(dest.Top, dest.Bottom);
    const int64_t vx0 = std::max<int64_t>(x0, m_origin.x);
    const int64_t vy0 = std::max<int64_t>(y0, m_origin.y);
    const int64_t vx1 = std::min<int64_t>(x1, int64_t(m_origin.x) + m_image.width());
    const int64_t vy1 = std::min<int64_t>(y1, int64_t(m_origin.y) + m_image.height());
    if (vx0 >= vx1 || vy0 >= vy1)
        return;
    QImage part(int(vx1 - vx0), int(vy1 - vy0), QImage::Format_RGB32);
    const double fx = double(sw) / dw, fy = double(sh) / dh;
    std::vector<int32_t> column(size_t(vx1 - vx0));
    for (int64_t x = vx0; x < vx1; ++x) {
        // Each destination pixel centre maps to the source pixel it falls in. With 4 destination
        // pixels over 2 source pixels, x = 0..3 give offsets 0.25, 0.75, 1.25 and 1.75, and so
        // source columns 0, 0, 1 and 1. Indices are clamped to the image.
        const double offset = (x + 0.5 - dest.Left) * fx;
        int32_t sx = int32_t(std::floor(src.Left + offset));
        column[size_t(x - vx0)] = std::clamp(sx, 0, dib.Width() - 1);
    }
    for (int64_t y = vy0; y < vy1; ++y) {
        const double offset = (y + 0.5 - dest.Top) * fy;
        const int32_t sy = std::clamp(int32_t(std::floor(src.Top + offset)), 0, dib.Height() - 1);
        QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(int(y - vy0)));
        for (int64_t x = vx0; x < vx1; ++x)
            line[x - vx0] = ToQRgb(dib.PixelColor(column[size_t(x - vx0)], sy));
    }
    QPainter& p = Painter();
    ApplyClip(s);
    // kSrcAnd ANDs the image into the destination; every other rop copies it.
    p.setCompositionMode(rop == kSrcAnd ? QPainter::RasterOp_SourceAndDestination
                                        : QPainter::CompositionMode_Source);
    p.drawImage(QPoint(int(vx0), int(vy0)), part);
}

// The old pixels stay at the top-left. New area is black, and shrinking crops the image. The new
// image gets a fresh painter on the next draw.
void RasterBackend::Resize(int32_t width, int32_t height) {
    EndPainting();
    QImage bigger(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    bigger.fill(0xFF000000);
    {
        QPainter p(&bigger);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m_image);
    }
    m_image = bigger;
}

// Changes only the resolution written to DIB headers and exported images, not the dpi in Caps.
void RasterBackend::SetPelsPerMeter(int32_t x, int32_t y) {
    m_pelsX = x;
    m_pelsY = y;
}

// Takes image coordinates, not device ones: the origin is not subtracted. Points off the image
// give 0.
TColorRef RasterBackend::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return 0;
    return FromQRgb(m_image.pixel(x, y));
}

// Returns the palette index for the stored depth, or 0 for direct-colour depths.
uint32_t RasterBackend::Quantize(uint32_t rgb) const {
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    switch (m_bits) {
    case 1:
        // White when the channel sum is more than half of the 765 maximum.
        return r + g + b > 382 ? 1 : 0;
    case 8:
        // Each channel is rounded to the nearest of six levels. (130, 200, 10) gives 3, 4 and 0,
        // so index 3*36 + 4*6 + 0 = 132.
        return uint32_t(((r + 25) / 51) * 36 + ((g + 25) / 51) * 6 + (b + 25) / 51);
    case 4: {
        const uint32_t key = rgb & 0xFFFFFF;
        const auto found = m_nearest.find(key);
        if (found != m_nearest.end())
            return found->second;
        // Ties keep the lower index. Results are cached by colour, and the cache stops growing at
        // 65536 entries.
        int best = 0;
        int bestDistance = INT32_MAX;
        for (int i = 0; i < int(m_table.size()); ++i) {
            const int dr = r - m_table[i].rgbRed, dg = g - m_table[i].rgbGreen,
                      db = b - m_table[i].rgbBlue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (m_nearest.size() < 65536)
            m_nearest.emplace(key, uint8_t(best));
        return uint32_t(best);
    }
    default:
        return 0;
    }
}

TBitmapInfoHeader RasterBackend::DibHeader() const {
    TBitmapInfoHeader h;
    h.biWidth = m_image.width();
    h.biHeight = m_image.height();
    // Fifteen-bit surfaces are reported as 16 bits a pixel, and their scan lines are written in
    // the 5-5-5 layout.
    h.biBitCount = uint16_t(m_bits == 15 ? 16 : m_bits);
    h.biSizeImage = uint32_t(DibRowBytes(h.biWidth, h.biBitCount) * h.biHeight);
    h.biXPelsPerMeter = m_pelsX;
    h.biYPelsPerMeter = m_pelsY;
    return h;
}

std::vector<TRGBQuad> RasterBackend::DibColorTable() const {
    return m_table;
}

void RasterBackend::ReadScanLine(int32_t line, uint8_t* dest) const {
    const int32_t w = m_image.width();
    const int32_t y = m_image.height() - 1 - line;
    if (y < 0 || y >= m_image.height())
        return;
    const QRgb* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
    const int64_t rowBytes = DibRowBytes(w, m_bits == 15 ? 16 : m_bits);
    // Zeroing first clears the row padding, and it lets the 1- and 4-bit packing OR pixels in.
    std::fill(dest, dest + rowBytes, uint8_t(0));
    switch (m_bits) {
    case 1:
        for (int32_t x = 0; x < w; ++x)
            if (Quantize(src[x]))
                dest[x >> 3] |= uint8_t(0x80 >> (x & 7));
        break;
    case 4:
        for (int32_t x = 0; x < w; ++x)
            dest[x >> 1] |= uint8_t(Quantize(src[x]) << ((x & 1) ? 0 : 4));
        break;
    case 8:
        for (int32_t x = 0; x < w; ++x)
            dest[x] = uint8_t(Quantize(src[x]));
        break;
    case 15:
    case 16:
        for (int32_t x = 0; x < w; ++x) {
            // Five bits per channel, stored low byte first, with the top bit zero. (255,128,0)
            // gives 31<<10 | 16<<5 = 0x7E00, stored as 0x00 then 0x7E.
            const uint32_t v = ((uint32_t(qRed(src[x])) >> 3) << 10) |
                               ((uint32_t(qGreen(src[x])) >> 3) << 5) |
                               (uint32_t(qBlue(src[x])) >> 3);
            dest[2 * x] = uint8_t(v);
            dest[2 * x + 1] = uint8_t(v >> 8);
        }
        break;
    case 24:
        for (int32_t x = 0; x < w; ++x) {
            dest[3 * x] = uint8_t(qBlue(src[x]));
            dest[3 * x + 1] = uint8_t(qGreen(src[x]));
            dest[3 * x + 2] = uint8_t(qRed(src[x]));
        }
        break;
    default:
        for (int32_t x = 0; x < w; ++x) {
            dest[4 * x] = uint8_t(qBlue(src[x]));
            dest[4 * x + 1] = uint8_t(qGreen(src[x]));
            dest[4 * x + 2] = uint8_t(qRed(src[x]));
            dest[4 * x + 3] = 0;
        }
        break;
    }
}

// Converts to an image of the stored depth. Indexed depths go through Quantize against the same
// palettes that DibColorTable reports.
QImage RasterBackend::StoredImage() const {
    EndPainting();
    const int w = m_image.width(), h = m_image.height();
    QImage out;
    switch (m_bits) {
    case 1:
    case 4:
    case 8: {
        out = QImage(w, h, m_bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        out.setColorTable(TableFor(m_bits));
        for (int y = 0; y < h; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                out.setPixel(x, y, Quantize(src[x]));
        }
        break;
    }
    case 15:
    case 16:
        out = m_image.convertToFormat(QImage::Format_RGB555);
        break;
    case 24:
        out = m_image.convertToFormat(QImage::Format_RGB888);
        break;
    default:
        out = m_image.copy();
        break;
    }
    out.setDotsPerMeterX(m_pelsX);
    out.setDotsPerMeterY(m_pelsY);
    return out;
}

QByteArray RasterBackend::EncodePNG(int compressionLevel, const QString& copyright) const {
    QImage image = StoredImage();
    image.setText(QStringLiteral("Copyright"), copyright);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt reads the compression on a 0-100 scale, ten of its steps to a zlib level (0..10 stores,
    // 91..100 is level 9): the middle of the level's steps.
    writer.setCompression(std::clamp(compressionLevel, 0, 9) * 10 + 5);
    // A failed write gives an empty array rather than partial bytes.
    if (!writer.write(image))
        return {};
    return bytes;
}

QByteArray RasterBackend::EncodeJPEG(int quality) const {
    // Converted to 24-bit colour first, so mono and indexed surfaces are written as full colour.
    // Quality is clamped to 1–100, and the file is baseline JPEG without optimised coding.
    const QImage image = StoredImage().convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 1, 100));
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(image))
        return {};
    return bytes;
}

// Uses one dpi for both axes.
std::unique_ptr<TRasterSurface> CreateRasterSurface(int32_t width, int32_t height, int bitsPerPixel,
                                                    double dpi) {
    return std::make_unique<RasterBackend>(width, height, bitsPerPixel, dpi, dpi);
}

} // namespace corvane

// The font configuration library keeps its caches until the process ends; the leak checker of
// sanitizer builds is told so once, here, for every program that draws text.
extern "C" const char* __lsan_default_suppressions() {
    // Each line of the returned text is one suppression rule, matching the library by its file
    // name.
    return "leak:libfontconfig.so\n";
}
