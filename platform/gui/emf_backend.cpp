/*
 * Records drawing as an enhanced metafile through the emf wrapper, behind the TMetafileSurface
 * interface. Each drawing call first checks that the writer is still open. It then trims or drops
 * the shape against the draw state's clip region, working on the geometry itself, brings the pen
 * and brush records in line with the state, and writes the shape. Pen and brush are cached, so a
 * record is written only when one of them changes. Finish completes the metafile once, and
 * destroying an unfinished surface discards it. Text is measured by a raster surface attached at
 * creation, with a rough estimate when none is attached.
 */
#include "platform/gui/emf_writer.h"
#include "platform/gui/polygon_clip.h"
#include "platform/gui/surface_factory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

// Metafile coordinates are kept in sixteenths of a pixel of the reference screen.
constexpr int kSubdivision = 16;

// Half-open test: a point on the right or bottom edge counts as outside, so two rectangles that
// share an edge never both claim a point on it.
bool InRect(double x, double y, const TRect& r) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Even-odd ray casting over the edges of all rings together, so a ring lying inside another ring
// makes a hole.
bool InPolygons(double x, double y, const std::vector<std::vector<TPoint>>& polygons) {
    bool inside = false;
    for (const auto& poly : polygons)
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const TPoint& a = poly[i];
            const TPoint& b = poly[j];
            // An edge counts when it straddles the horizontal line through y and meets that line
            // to the right of x; the wrap index j joins the last point to the first.
            if ((a.y > y) != (b.y > y) &&
                x < (double(b.x) - a.x) * (y - a.y) / (double(b.y) - a.y) + a.x)
                inside = !inside;
        }
    return inside;
}

// A clip region is the intersection of its items: the point must lie in every rectangle and in
// every polygon set. An empty item list admits every point.
bool InClip(double x, double y, const TClipRegion& clip) {
    for (const TClipItem& item : clip.Items)
        if (item.IsRect ? !InRect(x, y, item.Rect) : !InPolygons(x, y, item.Polygons))
            return false;
    return true;
}

// Parameters along a -> b where the segment may cross the clip region's boundary.
void Crossings(TPoint a, TPoint b, const TClipRegion& clip, std::vector<double>& ts) {
    // Solves a + t(b - a) = p + u(q - p) for one clip edge. Requiring t strictly inside (0, 1)
    // leaves out the segment's own ends, which the caller adds as 0 and 1 itself. Parallel edges
    // (den 0) give no crossing.
    auto crossEdge = [&](TPoint p, TPoint q) {
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double ex = double(q.x) - p.x, ey = double(q.y) - p.y;
        const double den = dx * ey - dy * ex;
        if (den == 0)
            return;
        const double t = ((double(p.x) - a.x) * ey - (double(p.y) - a.y) * ex) / den;
        const double u = ((double(p.x) - a.x) * dy - (double(p.y) - a.y) * dx) / den;
        if (t > 0 && t < 1 && u >= 0 && u <= 1)
            ts.push_back(t);
    };
    for (const TClipItem& item : clip.Items) {
        if (item.IsRect) {
            const TRect& r = item.Rect;
            const TPoint c[4] = {
                {r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
            for (int i = 0; i < 4; ++i)
                crossEdge(c[i], c[(i + 1) % 4]);
        } else {
            for (const auto& poly : item.Polygons)
                for (size_t i = 0; i < poly.size(); ++i)
                    crossEdge(poly[i], poly[(i + 1) % poly.size()]);
        }
    }
}

// Point traits for ClipPolygonToBox; each new crossing point is rounded to the nearest integer
// coordinate.
struct TIntPointTraits {
    static double x(const TPoint& p) { return p.x; }
    static double y(const TPoint& p) { return p.y; }
    static TPoint make(double x, double y) {
        return TPoint{int32_t(std::lround(x)), int32_t(std::lround(y))};
    }
};

// Intersection of all items' bounding boxes. With no items it spans the whole int32 range, so
// every shape overlaps it.
TRect Bounds(const TClipRegion& clip) {
    TRect b{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (const TClipItem& item : clip.Items) {
        b.Left = std::max(b.Left, item.Bounds.Left);
        b.Top = std::max(b.Top, item.Bounds.Top);
        b.Right = std::min(b.Right, item.Bounds.Right);
        b.Bottom = std::min(b.Bottom, item.Bounds.Bottom);
    }
    return b;
}

// Strict test: rectangles that only share an edge do not overlap.
bool Overlaps(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The metafile writer. It has no raster operations, pattern brushes or clip regions: patterns
// become solid fills of their mean colour, and clipping is done here on the geometry (lines
// exactly, fills against clip rectangles; a fill that covers a clip path becomes the path).
class EmfBackend : public TMetafileSurface {
public:
    // Device size is reported in metafile units, sixteen per reference pixel, and the resolution
    // follows from the physical size. For example, 1024 pixels over 320 mm give 16384 units, and
    // 16384 * 25.4 / 320 = 1300.48 per inch. A zero size falls back to 96.
    explicit EmfBackend(TMetafileSink sink) : m_writer(emf::Open(std::move(sink))) {
        if (m_writer) {
            emf::SetSubdivision(m_writer, kSubdivision);
            const emf::TCaps c = emf::Caps(m_writer);
            m_caps.pxWidth = c.HorzRes * kSubdivision;
            m_caps.pxHeight = c.VertRes * kSubdivision;
            m_caps.mmWidth = c.HorzSize;
            m_caps.mmHeight = c.VertSize;
            m_caps.dpiX = c.HorzSize > 0 ? m_caps.pxWidth * 25.4 / c.HorzSize : 96;
            m_caps.dpiY = c.VertSize > 0 ? m_caps.pxHeight * 25.4 / c.VertSize : 96;
        }
    }
    // An unfinished metafile is thrown away rather than completed.
    ~EmfBackend() override {
        if (m_writer)
            emf::Discard(m_writer);
    }

    bool Ok() const { return m_writer != nullptr; }

    // Returns an empty text on success, or the writer's reason for failing. The exchange clears
    // m_writer first, so a second call and the destructor both see the surface as closed.
    QString Finish() override {
        if (!m_writer)
            return QStringLiteral("The metafile is already complete");
        emf::TWriter* w = std::exchange(m_writer, nullptr);
        return QString::fromLocal8Bit(emf::Close(w));
    }

    TDeviceCaps Caps() const override { return m_caps; }

    void Polyline(std::span<const TPoint> points, const TDrawState& s) override {
        if (!m_writer || points.size() < 2)
            return;
        UsePen(s);
        if (!s.Clip) {
            WritePolyline(points);
            return;
        }
        // Each segment is split at every crossing with the clip boundary. Each piece then lies
        // wholly inside or wholly outside, so its midpoint decides it. Inside pieces that join end
        // to start are gathered into one run, which is written as a single polyline when it
        // breaks. Example: (0,0) to (100,0) against a clip rectangle from (20,-10) to (60,10)
        // gives ts {0, 0.2, 0.6, 1}. Only the middle piece's midpoint (40, 0) is inside, so the
        // run is (20,0)-(60,0).
        std::vector<TPoint> run;
        for (size_t i = 1; i < points.size(); ++i) {
            std::vector<double> ts{0.0, 1.0};
            Crossings(points[i - 1], points[i], *s.Clip, ts);
            std::sort(ts.begin(), ts.end());
            const TPoint a = points[i - 1], b = points[i];
            auto at = [&](double t) {
                return TPoint{int32_t(std::lround(a.x + (double(b.x) - a.x) * t)),
                              int32_t(std::lround(a.y + (double(b.y) - a.y) * t))};
            };
            for (size_t k = 1; k < ts.size(); ++k) {
                const double mid = (ts[k - 1] + ts[k]) / 2;
                const bool inside = InClip(a.x + (double(b.x) - a.x) * mid,
                                           a.y + (double(b.y) - a.y) * mid, *s.Clip);
                if (!inside) {
                    Flush(run);
                    continue;
                }
                const TPoint p = at(ts[k - 1]), q = at(ts[k]);
                // A piece that does not start where the run ends begins a new run, and the old run
                // is written first.
                if (run.empty() || !(run.back() == p)) {
                    Flush(run);
                    run.push_back(p);
                }
                run.push_back(q);
            }
        }
        // Writes whatever run is still open after the last segment.
        Flush(run);
    }

    void PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts,
                     const TDrawState& s) override {
        if (!m_writer)
            return;
        // The inputs are copied because ClipFill rewrites points and counts in place.
        std::vector<TPoint> pts(points.begin(), points.end());
        std::vector<int32_t> cs(counts.begin(), counts.end());
        // When clipping leaves no ring, nothing is written, not even the pen and brush records.
        if (s.Clip && !ClipFill(pts, cs, *s.Clip))
            return;
        UsePen(s);
        UseBrush(s);
        std::vector<int32_t> xy;
        for (const TPoint& p : pts) {
            xy.push_back(p.x);
            xy.push_back(p.y);
        }
        emf::PolyPolygon(m_writer, xy.data(), cs.data(), int(cs.size()));
    }

    void Rectangle(const TRect& r, const TDrawState& s) override {
        if (!m_writer)
            return;
        // The clip's bounds quickly reject a rectangle wholly outside the clip.
        if (s.Clip) {
            const TRect b = Bounds(*s.Clip);
            if (!Overlaps(r, b))
                return;
            // A fill over the whole of a clip path (hatch backgrounds) becomes that path.
            for (const TClipItem& item : s.Clip->Items)
                if (!item.IsRect && r.Left <= item.Bounds.Left && r.Top <= item.Bounds.Top &&
                    r.Right >= item.Bounds.Right && r.Bottom >= item.Bounds.Bottom) {
                    std::vector<TPoint> pts;
                    std::vector<int32_t> cs;
                    for (const auto& poly : item.Polygons) {
                        pts.insert(pts.end(), poly.begin(), poly.end());
                        cs.push_back(int32_t(poly.size()));
                    }
                    // The path is written unclipped and with a null pen, so only its interior is
                    // filled with the current brush; that call cannot come back to this branch.
                    TDrawState fill = s;
                    fill.Clip.reset();
                    fill.Pen.Style = psNull;
                    PolyPolygon(pts, cs, fill);
                    return;
                }
        }
        // Otherwise the rectangle is written whole, once it overlaps the clip's bounds.
        UsePen(s);
        UseBrush(s);
        emf::Rectangle(m_writer, r.Left, r.Top, r.Right, r.Bottom);
    }

    // Ellipses, like pies below, are only culled against the clip's bounds, never cut.
    void Ellipse(const TRect& r, const TDrawState& s) override {
        if (!m_writer || (s.Clip && !Overlaps(r, Bounds(*s.Clip))))
            return;
        UsePen(s);
        UseBrush(s);
        emf::Ellipse(m_writer, r.Left, r.Top, r.Right, r.Bottom);
    }

    void Pie(const TRect& r, TPoint radial1, TPoint radial2, const TDrawState& s) override {
        if (!m_writer || (s.Clip && !Overlaps(r, Bounds(*s.Clip))))
            return;
        UsePen(s);
        UseBrush(s);
        emf::Pie(m_writer, r.Left, r.Top, r.Right, r.Bottom, radial1.x, radial1.y, radial2.x,
                 radial2.y);
    }

    void SetPixel(TPoint p, TColorRef color, const TDrawState& s) override {
        // The pixel's centre, half a unit in from its corner, is the point tested against the
        // clip.
        if (!m_writer || (s.Clip && !InClip(p.x + 0.5, p.y + 0.5, *s.Clip)))
            return;
        emf::SetPixel(m_writer, p.x, p.y, color);
    }

    TTextMetrics MeasureText(const TDeviceFont& font, const QString& text,
                             int32_t charExtra) override {
        // Without a measurer, the width is estimated as half the pixel size plus the extra
        // spacing, per character; the other two values are the pixel size and a quarter of it. For
        // example, 10 characters at size 16 with no extra spacing give 80.
        return m_measurer ? m_measurer->MeasureText(font, text, charExtra)
                          : TTextMetrics{int32_t(text.size()) * (font.PixelSize / 2 + charExtra),
                                         font.PixelSize, font.PixelSize / 4};
    }

    void TextOut(TPoint origin, const TDeviceFont& font, const QString& text, int32_t charExtra,
                 const TDrawState& s) override {
        // Text is kept or dropped whole, according to whether its origin lies in the clip.
        if (!m_writer || (s.Clip && !InClip(origin.x, origin.y, *s.Clip)))
            return;
        emf::TTextSpec spec;
        // The face and text pointers borrow the QStrings' storage, which stays alive through the
        // emf::Text call.
        spec.Face = reinterpret_cast<const char16_t*>(font.Face.utf16());
        spec.Height = font.PixelSize;
        spec.Weight = font.Weight;
        spec.Italic = font.Italic;
        spec.Underline = font.Underline;
        spec.StrikeOut = font.StrikeOut;
        spec.Charset = font.Charset;
        spec.Escapement = font.Escapement;
        spec.Color = s.TextColor;
        spec.Opaque = s.BkMode == bmOpaque;
        spec.BkColor = s.BkColor;
        spec.CharExtra = charExtra;
        emf::Text(m_writer, origin.x, origin.y, reinterpret_cast<const char16_t*>(text.utf16()),
                  int(text.size()), spec);
    }

    void StretchDib(const TRect& dest, const TRect& src, const TDibView& dib, uint32_t rop,
                    const TDrawState&) override {
        if (!m_writer)
            return;
        uint8_t header[40];
        dib.Header.WriteTo(header);
        // Example: in a bottom-up bitmap 100 rows high, source rows 10 to 30 from the top start at
        // 100 - 10 - 20 = 70 from the bottom.
        const int32_t sh = src.Bottom - src.Top;
        // The metafile counts source rows of a bottom-up bitmap from its bottom.
        const int32_t sy = dib.Header.biHeight > 0 ? dib.Height() - src.Top - sh : src.Top;
        emf::StretchDib(m_writer, dest.Left, dest.Top, dest.Right - dest.Left,
                        dest.Bottom - dest.Top, src.Left, sy, src.Right - src.Left, sh, header,
                        reinterpret_cast<const uint8_t*>(dib.Colors.data()), int(dib.Colors.size()),
                        dib.Bits, rop);
    }

    void SetMeasurer(std::unique_ptr<DcBackend> measurer) { m_measurer = std::move(measurer); }

private:
    void UsePen(const TDrawState& s) {
        // Skips the record when the same pen was the last one written.
        if (m_penSet && s.Pen == m_pen)
            return;
        m_pen = s.Pen;
        m_penSet = true;
        emf::SetPen(m_writer, s.Pen.Style, s.Pen.Width, s.Pen.Cosmetic, s.Pen.Color);
    }
    void UseBrush(const TDrawState& s) {
        // Pattern brushes become solid fills. Each channel mixes the text colour and the
        // background colour in the proportion of 0 bits to 1 bits among the 64 pattern bits.
        // Example: with 16 set bits, a text channel of 0 and a background channel of 255 give (0 *
        // 48 + 255 * 16) / 64 = 63.
        int kind = s.Brush.Style == bsNull ? 1 : 0;
        TColorRef color = s.Brush.Color;
        if (s.Brush.Style == bsPattern) {
            int ones = 0;
            for (uint8_t row : s.Brush.Pattern)
                ones += std::popcount(row);
            auto mix = [&](int shift) {
                const int fore = int((s.TextColor >> shift) & 255),
                          back = int((s.BkColor >> shift) & 255);
                return uint32_t((fore * (64 - ones) + back * ones) / 64) << shift;
            };
            color = mix(0) | mix(8) | mix(16);
        }
        // The cache compares the reduced kind and colour, so patterns with the same mean colour
        // share one record.
        if (m_brushSet && kind == m_brushKind && color == m_brushColor)
            return;
        m_brushSet = true;
        m_brushKind = kind;
        m_brushColor = color;
        emf::SetBrush(m_writer, kind, color);
    }
    void WritePolyline(std::span<const TPoint> points) {
        std::vector<int32_t> xy;
        for (const TPoint& p : points) {
            xy.push_back(p.x);
            xy.push_back(p.y);
        }
        emf::Polyline(m_writer, xy.data(), int(points.size()));
    }
    // Runs of fewer than two points are dropped without a record.
    void Flush(std::vector<TPoint>& run) {
        if (run.size() >= 2)
            WritePolyline(run);
        run.clear();
    }
    // Cuts the rings by the clip rectangles; false when nothing is left.
    bool ClipFill(std::vector<TPoint>& pts, std::vector<int32_t>& counts, const TClipRegion& clip) {
        std::vector<TPoint> outPts;
        std::vector<int32_t> outCounts;
        size_t at = 0;
        for (int32_t c : counts) {
            // Each ring is cut against every clip rectangle in turn; polygon clip items are not
            // applied here. Rings left with fewer than three points are dropped.
            std::vector<TPoint> ring(pts.begin() + at, pts.begin() + at + c);
            at += size_t(c);
            for (const TClipItem& item : clip.Items)
                if (item.IsRect)
                    ring = ClipPolygonToBox<TIntPointTraits>(std::move(ring), item.Rect.Left,
                                                             item.Rect.Top, item.Rect.Right,
                                                             item.Rect.Bottom);
            if (ring.size() >= 3) {
                outPts.insert(outPts.end(), ring.begin(), ring.end());
                outCounts.push_back(int32_t(ring.size()));
            }
        }
        pts = std::move(outPts);
        counts = std::move(outCounts);
        return !counts.empty();
    }

    emf::TWriter* m_writer = nullptr;
    TDeviceCaps m_caps;
    std::unique_ptr<DcBackend> m_measurer;
    TDevicePen m_pen;
    bool m_penSet = false;
    int m_brushKind = 0;
    TColorRef m_brushColor = 0;
    bool m_brushSet = false;
};

} // namespace

// Returns null when the library cannot begin a metafile. The 1x1, 24-bit raster surface at the
// metafile's horizontal resolution serves only to measure text.
std::unique_ptr<TMetafileSurface> CreateMetafileSurface(TMetafileSink sink) {
    auto backend = std::make_unique<EmfBackend>(std::move(sink));
    if (!backend->Ok())
        return nullptr;
    backend->SetMeasurer(CreateRasterSurface(1, 1, 24, backend->Caps().dpiX));
    return backend;
}

} // namespace corvane
