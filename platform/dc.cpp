/*
 * Implements a device context that keeps a drawing state (mapping, pen, brush, colours, font,
 * clip) and forwards each drawing call, converted to device pixels, to a replaceable backend.
 * Logical points pass through ToDevice, which either offsets them (mmText) or scales them by
 * viewport over window extent (mmAnisotropic). Setters that affect drawing call Changed, and
 * DrawState rebuilds the cached backend state on the next draw. Between BeginPath and EndPath the
 * shape calls collect device-space figures instead of drawing, and SelectClipPath turns the closed
 * path into a clip item. SaveDC and RestoreDC keep a stack of whole states.
 */
#include "platform/dc.h"

#include "platform/font_faces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

// Device coordinates stay well inside 32 bits whatever the mapping.
constexpr double kDeviceLimit = 1073741824.0;

// NaN maps to 0 and other values are clamped to plus or minus 2^30 before rounding, so the cast
// cannot overflow; under the default rounding mode 3.5 gives 4 and 2.5 gives 2.
int32_t ToDeviceInt(double v) {
    if (std::isnan(v))
        return 0;
    return int32_t(std::nearbyint(std::clamp(v, -kDeviceLimit, kDeviceLimit)));
}

// Swaps edges so Left <= Right and Top <= Bottom, since a negative scale can flip mapped corners.
TRect Normalized(TRect r) {
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

// Overlap of two rectangles; no overlap, or only a shared edge, yields TRect{}.
TRect Intersect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return TRect{};
    return r;
}

// Right and bottom edges are exclusive, so a zero-width or inverted rectangle counts as empty.
bool IsEmpty(const TRect& r) {
    return r.Left >= r.Right || r.Top >= r.Bottom;
}

// Points of the ellipse inscribed in r, for paths and clip regions.
void AppendEllipseArc(std::vector<TPoint>& out, const TRect& r, double a0, double sweep) {
    // Centre and radii are computed in double so Left + Right cannot overflow.
    const double cx = (double(r.Left) + r.Right) / 2, cy = (double(r.Top) + r.Bottom) / 2;
    const double rx = (double(r.Right) - r.Left) / 2, ry = (double(r.Bottom) - r.Top) / 2;
    // The segment count follows the arc length, one segment per two units, held between 8 and 720;
    // e.g. a full circle of radius 50 gives about 314, so 157 segments and 158 points.
    const double perimeter = std::abs(sweep) * std::max(rx, ry);
    const int n = int(std::clamp(perimeter / 2, 8.0, 720.0));
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        // Device y grows downward, so the sine is subtracted to keep angles counterclockwise on
        // screen.
        out.push_back(
            TPoint{ToDeviceInt(cx + rx * std::cos(a)), ToDeviceInt(cy - ry * std::sin(a))});
    }
}

// Parametric angle (counterclockwise as seen on the device) of the ray from the centre of r
// towards p.
double RadialAngle(const TRect& r, TPoint p) {
    const double cx = (double(r.Left) + r.Right) / 2, cy = (double(r.Top) + r.Bottom) / 2;
    // Radii are floored at 1 so a degenerate rectangle does not divide by zero.
    const double rx = std::max(1.0, (double(r.Right) - r.Left) / 2);
    const double ry = std::max(1.0, (double(r.Bottom) - r.Top) / 2);
    // Dividing by the radii gives the parametric angle that AppendEllipseArc uses, so a pie's arc
    // ends on the rays through its two points.
    return std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx);
}

TRect PolygonBounds(const std::vector<std::vector<TPoint>>& polygons) {
    // Starts inverted so the first point replaces every edge; with no points it stays inverted and
    // TRect{} is returned.
    TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& poly : polygons)
        for (const TPoint& p : poly) {
            b.Left = std::min(b.Left, p.x);
            b.Top = std::min(b.Top, p.y);
            b.Right = std::max(b.Right, p.x);
            b.Bottom = std::max(b.Bottom, p.y);
        }
    if (b.Left > b.Right)
        return TRect{};
    return b;
}

// Drops each '&' that has a following character and keeps that character, so "&&" becomes "&" and
// "&File" becomes "File"; a trailing '&' is kept.
QString StripPrefix(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

TFont SystemFont() {
    TFont f;
    f.Face = QStringLiteral("System");
    f.Weight = kFwBold;
    return f;
}

Dc::Dc(std::unique_ptr<DcBackend> backend) : m_backend(std::move(backend)) {}

Dc::~Dc() = default;

// A new backend invalidates the cached draw state.
void Dc::SetBackend(std::unique_ptr<DcBackend> backend) {
    m_backend = std::move(backend);
    Changed();
}

void Dc::Changed() {
    m_drawValid = false;
}

// Only mmText and mmAnisotropic are accepted; any other mode is ignored and the current mode
// returned.
int32_t Dc::SetMapMode(int32_t mode) {
    const int32_t old = m_s.MapMode;
    if (mode != mmText && mode != mmAnisotropic)
        return old;
    m_s.MapMode = mode;
    Changed();
    return old;
}

void Dc::SetWindowExt(double cx, double cy) {
    // Zero or non-finite extents are rejected, so ScaleX and ScaleY never divide by zero or yield
    // NaN.
    if (cx == 0 || cy == 0 || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    m_s.WindowExtX = cx;
    m_s.WindowExtY = cy;
    Changed();
}

void Dc::SetViewportExt(double cx, double cy) {
    if (cx == 0 || cy == 0 || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    m_s.ViewportExtX = cx;
    m_s.ViewportExtY = cy;
    Changed();
}

void Dc::SetWindowOrg(TPoint p) {
    // Origins do not feed DrawState, so no Changed call is needed.
    m_s.WindowOrg = p;
}

void Dc::SetViewportOrg(TPoint p) {
    m_s.ViewportOrg = p;
}

double Dc::ScaleX() const {
    // Viewport over window extent; e.g. window 1000 and viewport 250 give 0.25 device pixels per
    // logical unit, and opposite signs flip the axis.
    return m_s.MapMode == mmText ? 1.0 : m_s.ViewportExtX / m_s.WindowExtX;
}

double Dc::ScaleY() const {
    return m_s.MapMode == mmText ? 1.0 : m_s.ViewportExtY / m_s.WindowExtY;
}

TPoint Dc::ToDevice(TPoint p) const {
    if (m_s.MapMode == mmText)
        return TPoint{ToDeviceInt(double(p.x) - m_s.WindowOrg.x + m_s.ViewportOrg.x),
                      ToDeviceInt(double(p.y) - m_s.WindowOrg.y + m_s.ViewportOrg.y)};
    // E.g. with WindowOrg.x 100, ViewportOrg.x 10 and scale 0.25, logical x 500 maps to (500 -
    // 100) * 0.25 + 10 = 110.
    return TPoint{ToDeviceInt((double(p.x) - m_s.WindowOrg.x) * ScaleX() + m_s.ViewportOrg.x),
                  ToDeviceInt((double(p.y) - m_s.WindowOrg.y) * ScaleY() + m_s.ViewportOrg.y)};
}

TPoint Dc::LPtoDP(TPoint p) const {
    return ToDevice(p);
}

TPoint Dc::DPtoLP(TPoint p) const {
    if (m_s.MapMode == mmText)
        return TPoint{ToDeviceInt(double(p.x) - m_s.ViewportOrg.x + m_s.WindowOrg.x),
                      ToDeviceInt(double(p.y) - m_s.ViewportOrg.y + m_s.WindowOrg.y)};
    // Inverse of ToDevice with its own rounding, so a round trip can drift by a unit when the
    // scale is not 1.
    return TPoint{ToDeviceInt((double(p.x) - m_s.ViewportOrg.x) / ScaleX() + m_s.WindowOrg.x),
                  ToDeviceInt((double(p.y) - m_s.ViewportOrg.y) / ScaleY() + m_s.WindowOrg.y)};
}

TRect Dc::ToDeviceRect(int32_t l, int32_t t, int32_t r, int32_t b) const {
    // Corners are mapped separately and then normalised, since a negative scale swaps them.
    const TPoint p1 = ToDevice(TPoint{l, t}), p2 = ToDevice(TPoint{r, b});
    return Normalized(TRect{p1.x, p1.y, p2.x, p2.y});
}

const std::vector<TPoint>& Dc::ToDevice(std::span<const TPoint> points) {
    // Results go into the shared m_scratch buffer; the returned reference holds only until the
    // next batch conversion overwrites it.
    m_scratch.resize(points.size());
    if (m_s.MapMode == mmText) {
        const int32_t dx = m_s.ViewportOrg.x - m_s.WindowOrg.x;
        const int32_t dy = m_s.ViewportOrg.y - m_s.WindowOrg.y;
        for (size_t i = 0; i < points.size(); ++i)
            m_scratch[i] = TPoint{ToDeviceInt(double(points[i].x) + dx),
                                  ToDeviceInt(double(points[i].y) + dy)};
        return m_scratch;
    }
    const double sx = ScaleX(), sy = ScaleY();
    // Folds both origins into one offset per axis, so each point costs one multiply and one add.
    const double ox = m_s.ViewportOrg.x - m_s.WindowOrg.x * sx;
    const double oy = m_s.ViewportOrg.y - m_s.WindowOrg.y * sy;
    for (size_t i = 0; i < points.size(); ++i)
        m_scratch[i] =
            TPoint{ToDeviceInt(points[i].x * sx + ox), ToDeviceInt(points[i].y * sy + oy)};
    return m_scratch;
}

const TDrawState& Dc::DrawState() {
    // The cached state stays in use until a setter calls Changed.
    if (m_drawValid)
        return m_draw;
    TDevicePen pen;
    pen.Style = m_s.Pen.Style;
    pen.Color = m_s.Pen.Color;
    // A width of zero or less keeps the TDevicePen defaults; a positive width is scaled and never
    // drops below one pixel, e.g. width 1 at scale 0.25 rounds to 0 and is raised to 1.
    if (m_s.Pen.Width > 0) {
        pen.Cosmetic = false;
        pen.Width = std::max(1, ToDeviceInt(std::abs(m_s.Pen.Width * ScaleX())));
    }
    m_draw.Pen = pen;
    m_draw.Brush = m_s.Brush;
    m_draw.Rop2 = m_s.Rop2;
    m_draw.BkMode = m_s.BkMode;
    m_draw.BkColor = m_s.BkColor;
    m_draw.TextColor = m_s.TextColor;
    m_draw.Clip = m_s.Clip;
    m_drawValid = true;
    return m_draw;
}

int32_t Dc::SaveDC() {
    // Pushes a copy of the whole state and returns the new depth, which RestoreDC accepts as a
    // level.
    m_saved.push_back(m_s);
    return int32_t(m_saved.size());
}

bool Dc::RestoreDC(int32_t level) {
    const int32_t n = int32_t(m_saved.size());
    // A negative level counts from the top; e.g. with three saves, -1 becomes 3.
    if (level < 0)
        level = n + 1 + level;
    if (level < 1 || level > n)
        return false;
    m_s = m_saved[level - 1];
    // Restoring level k also discards saves k and above, so each saved level can be restored only
    // once.
    m_saved.resize(level - 1);
    Changed();
    return true;
}

int32_t Dc::SetBkMode(int32_t mode) {
    const int32_t old = m_s.BkMode;
    // Unknown modes leave the state unchanged; the old mode is returned either way.
    if (mode == bmTransparent || mode == bmOpaque) {
        m_s.BkMode = mode;
        Changed();
    }
    return old;
}

TColorRef Dc::SetBkColor(TColorRef c) {
    const TColorRef old = m_s.BkColor;
    // Only the low 24 bits of the colour are stored.
    m_s.BkColor = c & 0xFFFFFF;
    Changed();
    return old;
}

TColorRef Dc::SetTextColor(TColorRef c) {
    const TColorRef old = m_s.TextColor;
    m_s.TextColor = c & 0xFFFFFF;
    Changed();
    return old;
}

uint32_t Dc::SetTextAlign(uint32_t align) {
    const uint32_t old = m_s.TextAlign;
    // Alignment, character spacing and font are read at draw time rather than from DrawState, so
    // these setters skip Changed.
    m_s.TextAlign = align;
    return old;
}

int32_t Dc::SetROP2(int32_t rop) {
    const int32_t old = m_s.Rop2;
    // Values outside r2Black..r2White are ignored.
    if (rop >= r2Black && rop <= r2White) {
        m_s.Rop2 = rop;
        Changed();
    }
    return old;
}

int32_t Dc::SetTextCharacterExtra(int32_t extra) {
    const int32_t old = m_s.CharExtra;
    m_s.CharExtra = extra;
    return old;
}

TPen Dc::SelectPen(const TPen& pen) {
    TPen old = m_s.Pen;
    m_s.Pen = pen;
    m_s.Pen.Color &= 0xFFFFFF;
    Changed();
    return old;
}

TBrush Dc::SelectBrush(const TBrush& brush) {
    TBrush old = m_s.Brush;
    m_s.Brush = brush;
    m_s.Brush.Color &= 0xFFFFFF;
    Changed();
    return old;
}

TFont Dc::SelectFont(const TFont& font) {
    TFont old = m_s.Font;
    m_s.Font = font;
    return old;
}

void Dc::AddClipItem(TClipItem item, bool replace) {
    // Regions may be shared with saved states, so each change builds a new one: replace starts
    // empty, otherwise the current items are copied and the new item appended, and GetClipBox
    // intersects them all.
    auto region = std::make_shared<TClipRegion>();
    if (!replace && m_s.Clip)
        *region = *m_s.Clip;
    region->Items.push_back(std::move(item));
    m_s.Clip = std::move(region);
    Changed();
}

void Dc::SelectClipRect(const TRect& r) {
    TClipItem item;
    // The rectangle is mapped to device pixels now, so later mapping changes do not move the clip.
    item.Rect = ToDeviceRect(r.Left, r.Top, r.Right, r.Bottom);
    item.Bounds = item.Rect;
    AddClipItem(std::move(item), true);
}

void Dc::IntersectClipRect(const TRect& r) {
    TClipItem item;
    item.Rect = ToDeviceRect(r.Left, r.Top, r.Right, r.Bottom);
    item.Bounds = item.Rect;
    AddClipItem(std::move(item), false);
}

void Dc::RemoveClip() {
    m_s.Clip.reset();
    Changed();
}

void Dc::BeginPath() {
    // Starting a path discards any earlier path not yet used.
    m_inPath = true;
    m_pathClosed = false;
    m_path.clear();
}

void Dc::EndPath() {
    // EndPath without an open path changes nothing; only a closed path can become a clip.
    if (!m_inPath)
        return;
    m_inPath = false;
    m_pathClosed = true;
}

void Dc::AbortPath() {
    m_inPath = false;
    m_pathClosed = false;
    m_path.clear();
}

void Dc::AddPathFigure(std::vector<TPoint> figure) {
    // Figures of fewer than two points are dropped.
    if (figure.size() >= 2)
        m_path.push_back(std::move(figure));
}

bool Dc::SelectClipPath(int32_t mode) {
    if (!m_pathClosed)
        return false;
    TClipItem item;
    item.IsRect = false;
    item.Polygons = std::move(m_path);
    item.Bounds = PolygonBounds(item.Polygons);
    // Cleared after the move, since a moved-from vector's contents are unspecified.
    m_path.clear();
    m_pathClosed = false;
    // rgnAnd intersects with the current clip; every other mode replaces it.
    AddClipItem(std::move(item), mode != rgnAnd);
    return true;
}

int32_t Dc::GetClipBox(TRect& r) const {
    const TDeviceCaps caps = m_backend->Caps();
    // Starts from the whole device and intersects the bounds of each clip item; a single
    // rectangular item reports rkSimple, anything more rkComplex.
    TRect box{0, 0, caps.pxWidth, caps.pxHeight};
    int32_t kind = rkSimple;
    if (m_s.Clip) {
        for (const TClipItem& item : m_s.Clip->Items)
            box = Intersect(box, item.Bounds);
        if (m_s.Clip->Items.size() > 1 || !m_s.Clip->Items.front().IsRect)
            kind = rkComplex;
    }
    if (IsEmpty(box)) {
        r = TRect{};
        return rkNull;
    }
    // The device box is converted back to logical units for the caller.
    const TPoint p1 = DPtoLP(TPoint{box.Left, box.Top});
    const TPoint p2 = DPtoLP(TPoint{box.Right, box.Bottom});
    r = TRect{p1.x, p1.y, p2.x, p2.y};
    return kind;
}

void Dc::MoveTo(int32_t x, int32_t y) {
    m_s.CurrentPos = TPoint{x, y};
    // In a path, MoveTo starts a new figure holding just the start point.
    if (m_inPath)
        m_path.push_back({ToDevice(TPoint{x, y})});
}

void Dc::LineTo(int32_t x, int32_t y) {
    const TPoint from = ToDevice(m_s.CurrentPos), to = ToDevice(TPoint{x, y});
    m_s.CurrentPos = TPoint{x, y};
    if (m_inPath) {
        // A LineTo with no figure yet starts one at the current position.
        if (m_path.empty())
            m_path.push_back({from});
        m_path.back().push_back(to);
        return;
    }
    // A null pen or zero-length line draws nothing, but the current position has already moved.
    if (m_s.Pen.Style == psNull || from == to)
        return;
    const TPoint pts[2] = {from, to};
    m_backend->Polyline(pts, DrawState());
}

void Dc::Polyline(std::span<const TPoint> points) {
    if (points.size() < 2)
        return;
    const auto& dev = ToDevice(points);
    if (m_inPath) {
        // AddPathFigure takes its vector by value, so the scratch buffer is copied into the path.
        AddPathFigure(dev);
        return;
    }
    if (m_s.Pen.Style == psNull)
        return;
    m_backend->Polyline(dev, DrawState());
}

void Dc::Polygon(std::span<const TPoint> points) {
    if (points.size() < 2)
        return;
    const int32_t count = int32_t(points.size());
    // A single polygon is drawn as a PolyPolygon with one count.
    PolyPolygon(points, std::span<const int32_t>(&count, 1));
}

void Dc::PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts) {
    size_t total = 0;
    // Any ring of fewer than two points, no rings at all, or counts needing more points than given
    // cancel the whole call.
    for (int32_t c : counts) {
        if (c < 2)
            return;
        total += size_t(c);
    }
    if (counts.empty() || total > points.size())
        return;
    // Only the points the counts cover are converted; extra points are ignored.
    const auto& dev = ToDevice(points.first(total));
    if (m_inPath) {
        size_t at = 0;
        for (int32_t c : counts) {
            AddPathFigure(std::vector<TPoint>(dev.begin() + at, dev.begin() + at + c));
            at += size_t(c);
        }
        return;
    }
    // Drawn unless both pen and brush are null.
    if (m_s.Pen.Style == psNull && m_s.Brush.Style == bsNull)
        return;
    m_backend->PolyPolygon(dev, counts, DrawState());
}

void Dc::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const TRect r = ToDeviceRect(left, top, right, bottom);
    if (m_inPath) {
        // In a path the rectangle becomes a four-corner figure, even when it is empty.
        AddPathFigure({TPoint{r.Left, r.Top}, TPoint{r.Right, r.Top}, TPoint{r.Right, r.Bottom},
                       TPoint{r.Left, r.Bottom}});
        return;
    }
    if (IsEmpty(r))
        return;
    m_backend->Rectangle(r, DrawState());
}

void Dc::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const TRect r = ToDeviceRect(left, top, right, bottom);
    if (m_inPath) {
        std::vector<TPoint> figure;
        // A full sweep of two pi starting at the rightmost point.
        AppendEllipseArc(figure, r, 0, 2 * std::numbers::pi);
        AddPathFigure(std::move(figure));
        return;
    }
    if (IsEmpty(r))
        return;
    m_backend->Ellipse(r, DrawState());
}

void Dc::Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1,
             int32_t x2, int32_t y2) {
    const TRect r = ToDeviceRect(left, top, right, bottom);
    const TPoint p1 = ToDevice(TPoint{x1, y1}), p2 = ToDevice(TPoint{x2, y2});
    if (m_inPath) {
        const double a1 = RadialAngle(r, p1), a2 = RadialAngle(r, p2);
        // A zero or negative sweep wraps round, so the arc always runs counterclockwise from p1 to
        // p2 and equal points give a full circle.
        double sweep = a2 - a1;
        if (sweep <= 0)
            sweep += 2 * std::numbers::pi;
        // The figure starts at the centre so the closed path forms a wedge; 64-bit sums avoid
        // overflow.
        std::vector<TPoint> figure{TPoint{int32_t((int64_t(r.Left) + r.Right) / 2),
                                          int32_t((int64_t(r.Top) + r.Bottom) / 2)}};
        AppendEllipseArc(figure, r, a1, sweep);
        AddPathFigure(std::move(figure));
        return;
    }
    if (IsEmpty(r))
        return;
    m_backend->Pie(r, p1, p2, DrawState());
}

void Dc::SetPixel(int32_t x, int32_t y, TColorRef color) {
    if (m_inPath)
        return;
    m_backend->SetPixel(ToDevice(TPoint{x, y}), color & 0xFFFFFF, DrawState());
}

TDeviceFont Dc::DeviceFont() const {
    TDeviceFont f;
    const TFont& lf = m_s.Font;
    f.Face = lf.Face;
    f.Family = InstalledFamilyFor(lf.Face);
    // Height 0 gets 16 pixels; otherwise the magnitude is scaled by ScaleY, e.g. height 40 at
    // scale 0.5 gives 20 * 0.87 = 17.4, so 17 pixels, while -40 gives 20.
    if (lf.Height == 0)
        f.PixelSize = 16;
    else {
        double px = std::abs(lf.Height * ScaleY());
        // A positive height is the cell; the em of the substitute faces is about 0.87 of it.
        if (lf.Height > 0)
            px *= 0.87;
        f.PixelSize = std::max(1, ToDeviceInt(px));
    }
    f.Weight = lf.Weight;
    f.Italic = lf.Italic;
    f.Underline = lf.Underline;
    f.StrikeOut = lf.StrikeOut;
    f.Charset = lf.Charset;
    f.Escapement = lf.Escapement;
    return f;
}

QString Dc::MapText(const QString& text) const {
    return SymbolTextToUnicode(m_s.Font.Face, text);
}

TSize Dc::GetTextExtent(const QString& text) {
    // Spacing is scaled to device units and the measured size scaled back; e.g. at scale 0.5 a
    // 100-pixel width reports 200.
    const int32_t extra = ToDeviceInt(m_s.CharExtra * std::abs(ScaleX()));
    const TTextMetrics m = m_backend->MeasureText(DeviceFont(), MapText(text), extra);
    return TSize{ToDeviceInt(m.Width / std::abs(ScaleX())),
                 ToDeviceInt((m.Ascent + m.Descent) / std::abs(ScaleY()))};
}

void Dc::TextOut(int32_t x, int32_t y, const QString& text) {
    if (text.isEmpty() || m_inPath)
        return;
    const TDeviceFont font = DeviceFont();
    const QString mapped = MapText(text);
    const int32_t extra = ToDeviceInt(m_s.CharExtra * std::abs(ScaleX()));
    const TTextMetrics m = m_backend->MeasureText(font, mapped, extra);
    TPoint at = ToDevice(TPoint{x, y});
    // Moves the anchor by the measured text so left-aligned baseline text passes unchanged: centre
    // and right shift left, top moves down by the ascent, bottom up by the descent.
    const uint32_t horizontal = m_s.TextAlign & taCenter;
    if (horizontal == taCenter)
        at.x -= m.Width / 2;
    else if (horizontal == taRight)
        at.x -= m.Width;
    const uint32_t vertical = m_s.TextAlign & taBaseline;
    if (vertical == taTop)
        at.y += m.Ascent;
    else if (vertical == taBottom)
        at.y -= m.Descent;
    m_backend->TextOut(at, font, mapped, extra, DrawState());
}

void Dc::DrawText(const TRect& r, const QString& text, uint32_t flags) {
    if (m_inPath)
        return;
    // Unless dtNoPrefix is set, '&' markers are removed as StripPrefix does.
    const QString shown = (flags & dtNoPrefix) ? text : StripPrefix(text);
    if (shown.isEmpty())
        return;
    const TDeviceFont font = DeviceFont();
    const QString mapped = MapText(shown);
    const int32_t extra = ToDeviceInt(m_s.CharExtra * std::abs(ScaleX()));
    const TTextMetrics m = m_backend->MeasureText(font, mapped, extra);
    const TRect d = ToDeviceRect(r.Left, r.Top, r.Right, r.Bottom);
    int32_t x = d.Left;
    // Right or centred placement uses the measured width; the centre sum is taken in 64 bits.
    if (flags & dtRight)
        x = d.Right - m.Width;
    else if (flags & dtCenter)
        x = int32_t((int64_t(d.Left) + d.Right - m.Width) / 2);
    int32_t top = d.Top;
    const int32_t height = m.Ascent + m.Descent;
    // dtBottom and dtVCenter apply only together with dtSingleLine; otherwise the text starts at
    // the top edge.
    if ((flags & dtSingleLine) && (flags & dtBottom))
        top = d.Bottom - height;
    else if ((flags & dtSingleLine) && (flags & dtVCenter))
        top = int32_t((int64_t(d.Top) + d.Bottom - height) / 2);
    TDrawState state = DrawState();
    // Without dtNoClip the text is clipped to the rectangle through a copy of the region, leaving
    // the context's own clip untouched.
    if (!(flags & dtNoClip)) {
        auto region = std::make_shared<TClipRegion>();
        if (state.Clip)
            *region = *state.Clip;
        TClipItem item;
        item.Rect = d;
        item.Bounds = d;
        region->Items.push_back(item);
        state.Clip = std::move(region);
    }
    // The text goes out as one run whose baseline lies one ascent below the chosen top.
    m_backend->TextOut(TPoint{x, top + m.Ascent}, font, mapped, extra, state);
}

void Dc::StretchBlt(int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, const TDibView& dib,
                    int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc, uint32_t rop) {
    // Nothing is drawn inside a path, without bits, or from an empty source.
    if (m_inPath || dib.Bits == nullptr || wSrc == 0 || hSrc == 0)
        return;
    const TPoint p1 = ToDevice(TPoint{xDest, yDest});
    // The far corner is summed in 64 bits and clamped, so xDest + wDest cannot overflow before
    // mapping.
    const TPoint p2 = ToDevice(
        TPoint{int32_t(std::clamp<int64_t>(int64_t(xDest) + wDest, INT32_MIN, INT32_MAX)),
               int32_t(std::clamp<int64_t>(int64_t(yDest) + hDest, INT32_MIN, INT32_MAX))});
    // The corners are not normalised, so a negative size or scale reaches the backend as a
    // reversed rectangle; a zero-size destination draws nothing.
    if (p1.x == p2.x || p1.y == p2.y)
        return;
    m_backend->StretchDib(TRect{p1.x, p1.y, p2.x, p2.y},
                          TRect{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc}, dib, rop, DrawState());
}

} // namespace corvane
