/*
 * Records each drawing primitive as a TDcCall instead of drawing it, then replays the list on
 * another DcBackend shifted by an offset. Add appends a call with a copy of its draw state, and
 * each primitive fills only the fields its kind uses; Replay reads those same fields back by kind.
 * Points, counts, text and bitmap bits are copied, so a call can be replayed after the caller's
 * buffers are gone. Text is measured by the measurer when there is one, otherwise by a fixed rule.
 * During a replay, each distinct clip region is shifted only once.
 */
#include "platform/recording_backend.h"

#include <cstring>

namespace corvane {

namespace {

TPoint Shift(TPoint p, TPoint d) {
    return TPoint{p.x + d.x, p.y + d.y};
}

TRect Shift(const TRect& r, TPoint d) {
    return TRect{r.Left + d.x, r.Top + d.y, r.Right + d.x, r.Bottom + d.y};
}

// The recorded region is held as const and may be shared by several calls, so a shifted copy is
// made rather than moving it in place. The copy moves every item's rectangle, bounds and polygon
// points.
std::shared_ptr<const TClipRegion> ShiftClip(const TClipRegion& clip, TPoint d) {
    auto out = std::make_shared<TClipRegion>(clip);
    for (TClipItem& item : out->Items) {
        item.Rect = Shift(item.Rect, d);
        item.Bounds = Shift(item.Bounds, d);
        for (auto& poly : item.Polygons)
            for (TPoint& p : poly)
                p = Shift(p, d);
    }
    return out;
}

} // namespace

RecordingBackend::RecordingBackend(TDeviceCaps caps, DcBackend* measurer)
    : m_caps(caps), m_measurer(measurer) {}

// The reference returned for the caller to fill is valid only until the next Add, because
// emplace_back may reallocate m_calls.
TDcCall& RecordingBackend::Add(TDcCallKind kind, const TDrawState& s) {
    TDcCall& call = m_calls.emplace_back();
    call.Kind = kind;
    call.State = s;
    return call;
}

void RecordingBackend::Polyline(std::span<const TPoint> points, const TDrawState& s) {
    Add(TDcCallKind::Polyline, s).Points.assign(points.begin(), points.end());
}

void RecordingBackend::PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts,
                                   const TDrawState& s) {
    TDcCall& call = Add(TDcCallKind::PolyPolygon, s);
    call.Points.assign(points.begin(), points.end());
    call.Counts.assign(counts.begin(), counts.end());
}

void RecordingBackend::Rectangle(const TRect& r, const TDrawState& s) {
    Add(TDcCallKind::Rectangle, s).Rect = r;
}

void RecordingBackend::Ellipse(const TRect& r, const TDrawState& s) {
    Add(TDcCallKind::Ellipse, s).Rect = r;
}

void RecordingBackend::Pie(const TRect& r, TPoint radial1, TPoint radial2, const TDrawState& s) {
    TDcCall& call = Add(TDcCallKind::Pie, s);
    call.Rect = r;
    // The radials are kept in order, and Replay reads them back as points[0] and points[1].
    call.Points = {radial1, radial2};
}

void RecordingBackend::SetPixel(TPoint p, TColorRef color, const TDrawState& s) {
    TDcCall& call = Add(TDcCallKind::SetPixel, s);
    call.Points = {p};
    call.Color = color;
}

TTextMetrics RecordingBackend::MeasureText(const TDeviceFont& font, const QString& text,
                                           int32_t charExtra) {
    if (m_measurer)
        return m_measurer->MeasureText(font, text, charExtra);
    // For 5 characters at pixel size 20 with char extra 1, the fixed rule gives width 5 * (10 + 1)
    // = 55, ascent 20 and descent 20 / 4 = 5.
    const int32_t n = int32_t(text.size());
    return TTextMetrics{n * (font.PixelSize / 2 + charExtra), font.PixelSize, font.PixelSize / 4};
}

void RecordingBackend::TextOut(TPoint origin, const TDeviceFont& font, const QString& text,
                               int32_t charExtra, const TDrawState& s) {
    TDcCall& call = Add(TDcCallKind::TextOut, s);
    call.Points = {origin};
    call.Font = font;
    call.Text = text;
    call.CharExtra = charExtra;
}

void RecordingBackend::StretchDib(const TRect& dest, const TRect& src, const TDibView& dib,
                                  uint32_t rop, const TDrawState& s) {
    TDcCall& call = Add(TDcCallKind::StretchDib, s);
    call.Rect = dest;
    call.Src = src;
    call.Rop = rop;
    auto copy = std::make_shared<TDibCopy>();
    copy->Header = dib.Header;
    copy->Colors.assign(dib.Colors.begin(), dib.Colors.end());
    // Height rows of DibRowBytes each are copied, so the recording keeps the picture after the
    // caller's bitmap is gone; an empty bitmap copies nothing.
    const size_t bytes =
        size_t(DibRowBytes(dib.Width(), dib.Header.biBitCount)) * size_t(dib.Height());
    copy->Bits.resize(bytes);
    if (bytes)
        std::memcpy(copy->Bits.data(), dib.Bits, bytes);
    call.Dib = std::move(copy);
}

void RecordingBackend::Replay(DcBackend& target, TPoint d) const {
    // Maps each recorded region to its shifted copy, so a region shared by many calls is shifted
    // once and stays shared in the replay.
    std::map<const TClipRegion*, std::shared_ptr<const TClipRegion>> shifted;
    for (const TDcCall& call : m_calls) {
        TDrawState s = call.State;
        // With a zero offset the recorded region is passed on as it is.
        if (s.Clip && (d.x != 0 || d.y != 0)) {
            auto& clip = shifted[s.Clip.get()];
            if (!clip)
                clip = ShiftClip(*s.Clip, d);
            s.Clip = clip;
        }
        // Points are shifted on a copy, leaving the recording unchanged so it can be replayed
        // again at other offsets.
        std::vector<TPoint> points = call.Points;
        for (TPoint& p : points)
            p = Shift(p, d);
        switch (call.Kind) {
        case TDcCallKind::Polyline:
            target.Polyline(points, s);
            break;
        case TDcCallKind::PolyPolygon:
            target.PolyPolygon(points, call.Counts, s);
            break;
        case TDcCallKind::Rectangle:
            target.Rectangle(Shift(call.Rect, d), s);
            break;
        case TDcCallKind::Ellipse:
            target.Ellipse(Shift(call.Rect, d), s);
            break;
        case TDcCallKind::Pie:
            target.Pie(Shift(call.Rect, d), points[0], points[1], s);
            break;
        case TDcCallKind::SetPixel:
            target.SetPixel(points[0], call.Color, s);
            break;
        case TDcCallKind::TextOut:
            target.TextOut(points[0], call.Font, call.Text, call.CharExtra, s);
            break;
        case TDcCallKind::StretchDib:
            // Only the destination is shifted; the source rectangle addresses the bitmap itself.
            target.StretchDib(Shift(call.Rect, d), call.Src, call.Dib->View(), call.Rop, s);
            break;
        }
    }
}

} // namespace corvane
