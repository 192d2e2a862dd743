#pragma once

#include "platform/surfaces.h"

#include <QImage>

#include <map>
#include <memory>

class QPainter;

namespace corvane {

// The raster surface: QPainter on a 32-bit QImage, without antialiasing, following the pixel
// rules of DcBackend. Origin is the device point of the image's top-left pixel, so a page can be
// drawn in bands; patterns stay anchored at device (0, 0).
class RasterBackend : public TRasterSurface {
public:
    RasterBackend(int32_t width, int32_t height, int bitsPerPixel, double dpiX, double dpiY,
                  TPoint origin = {});
    ~RasterBackend() override;

    // The picture; drawing resumes after the image is read or changed.
    QImage& Image();

    TDeviceCaps Caps() const override;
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

    int32_t BitsPerPixel() const override { return m_bits; }
    int32_t Width() const override { return m_image.width(); }
    int32_t Height() const override { return m_image.height(); }
    void Resize(int32_t width, int32_t height) override;
    void SetPelsPerMeter(int32_t x, int32_t y) override;
    TColorRef Pixel(int32_t x, int32_t y) const override;
    QByteArray EncodePNG(int compressionLevel, const QString& copyright) const override;
    QByteArray EncodeJPEG(int quality) const override;

    TBitmapInfoHeader DibHeader() const override;
    std::vector<TRGBQuad> DibColorTable() const override;
    void ReadScanLine(int32_t line, uint8_t* dest) const override;

    // The picture reduced to the stored format (the palette of 1, 4 and 8 bits), for encoders.
    QImage StoredImage() const;

private:
    QPainter& Painter();
    void EndPainting() const;
    // False when nothing is to be drawn (raster operation "no operation").
    bool Prepare(const TDrawState& s, bool usePen, bool useBrush);
    void ApplyClip(const TDrawState& s);
    void StrokePolyline(std::span<const TPoint> points, bool closed, const TDrawState& s);
    uint32_t Quantize(uint32_t rgb) const;

    QImage m_image;
    int m_bits;
    double m_dpiX;
    double m_dpiY;
    TPoint m_origin;
    int32_t m_pelsX = 0;
    int32_t m_pelsY = 0;
    std::vector<TRGBQuad> m_table;
    mutable std::unique_ptr<QPainter> m_painter;
    std::shared_ptr<const TClipRegion> m_clip;
    bool m_clipSet = false;
    mutable std::map<uint32_t, uint8_t> m_nearest;
};

} // namespace corvane
