#pragma once

#include "platform/dc_backend.h"

#include <map>
#include <memory>
#include <vector>

namespace corvane {

enum class TDcCallKind {
    Polyline,
    PolyPolygon,
    Rectangle,
    Ellipse,
    Pie,
    SetPixel,
    TextOut,
    StretchDib
};

// A bitmap kept by a recording, so that it can be drawn again after its owner is gone.
struct TDibCopy {
    TBitmapInfoHeader Header;
    std::vector<TRGBQuad> Colors;
    std::vector<uint8_t> Bits;

    TDibView View() const { return TDibView{Header, Colors, Bits.data()}; }
};

// One primitive as the device received it, with the state it was drawn in (device pixels).
struct TDcCall {
    TDcCallKind Kind = TDcCallKind::Polyline;
    std::vector<TPoint> Points; // polyline and polygon points; the two radials of a pie
    std::vector<int32_t> Counts;
    TRect Rect; // rectangle, ellipse and pie box; the destination of a bitmap
    TRect Src;
    TColorRef Color = 0; // SetPixel
    QString Text;
    TDeviceFont Font;
    int32_t CharExtra = 0;
    uint32_t Rop = 0; // bitmap transfers
    std::shared_ptr<const TDibCopy> Dib;
    TDrawState State;
};

// A surface that draws nothing and keeps every call, for tests to read and for printing, which
// draws the recorded page again band by band. Without a measurer, text is measured by a fixed
// rule: ascent = the pixel size, descent = a quarter of it, each character half of it wide plus
// the character extra.
class RecordingBackend : public DcBackend {
public:
    explicit RecordingBackend(TDeviceCaps caps, DcBackend* measurer = nullptr);

    const std::vector<TDcCall>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // Draws every call on target, shifted by offset.
    void Replay(DcBackend& target, TPoint offset) const;

    TDeviceCaps Caps() const override { return m_caps; }
    void Polyline(std::span<const TPoint> points, const TDrawState& s) override;
    void PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts,
                     const TDrawState& s) override;
    void Rectangle(const TRect& r, const TDrawState& s) override;
    void Ellipse(const TRect& r, const TDrawState& s) override;
    void Pie(const TRect& r, TPoint radial1, TPoint radial2, const TDrawState& s) override;
    void SetPixel(TPoint p, TColorRef color, const TDrawState& s) override;
    TTextMetrics MeasureText(const TDeviceFont& font, const QString& text,
                             int32_t charExtra) override;
    void TextOut(TPoint origin, const TDeviceFont& font, const QString& text, int32_t charExtra,
                 const TDrawState& s) override;
    void StretchDib(const TRect& dest, const TRect& src, const TDibView& dib, uint32_t rop,
                    const TDrawState& s) override;

private:
    TDcCall& Add(TDcCallKind kind, const TDrawState& s);

    TDeviceCaps m_caps;
    DcBackend* m_measurer;
    std::vector<TDcCall> m_calls;
};

} // namespace corvane
