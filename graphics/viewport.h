#pragma once

#include "foundation/core/errors.h"
#include "platform/dc.h"
#include "platform/point.h"
#include "platform/rect.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>

namespace corvane {

class TGeoTIFF;
class TMetafileSurface;
class TPrinterSurface;
class TRasterSurface;
class TSafeFileStream;
class TStream;

// An image that cannot be made or written.
CORVANE_DECLARE_EXCEPTION(EImageError, Exception);

// The drawing surface of every drawable and drawer: a device context and its mapping between
// paper measures (tenths of a millimetre, "lm"), logical units (what drawing calls take) and
// device pixels. Mapping mode 8 (the map's) puts the origin at a chosen pixel, logical y up and
// Resolution logical units in a tenth of a millimetre at zoom 1; the extents are kept unrounded,
// so the scale is exact at any resolution.
class TViewport {
public:
    // A viewport on a context that another owner keeps (a window's image, a canvas).
    explicit TViewport(Dc& ADC);
    TViewport(const TViewport&) = delete;
    TViewport& operator=(const TViewport&) = delete;
    virtual ~TViewport();

    Dc* DC = nullptr;
    double lmPixelWidth = 0;
    double lmPixelHeight = 0;

    int32_t MapMode() const { return fMapMode; }
    double Zoom() const { return fZoom; }
    double Resolution() const { return fResolution; }
    bool CorelHint() const { return fCorelHint; }

    void SetMapping(int32_t MM, int32_t pxOrigX, int32_t pxOrigY);
    void ForceResolution(double R) { fForcedResolution = R; }
    void SetZoom(double AZoom);
    void FlipY();
    void UnFlipY();
    // Gives ADC this viewport's mapping.
    void CopySettings(Dc& ADC) const;
    void Save();
    void Restore();
    void SetClipRect(const TRect& Rect);
    void ClearClipRect();

    double LM2PxWidth(double LMSize) const { return LMSize / lmPixelWidth; }
    double LM2PxHeight(double LMSize) const { return LMSize / lmPixelHeight; }
    int32_t Pt2Logical(double ptSize) const;
    int32_t LM2Logical(double LMSize) const;
    int32_t Px2LMWidth(int32_t Px) const;
    int32_t Px2LMHeight(int32_t Px) const;
    TRect Px2LogicalRect(const TRect& Rect) const;
    TRect LM2LogicalRect(const TRect& Rect) const;
    double Logical2DeviceWidth(double Size) const;
    double Device2LogicalWidth(double Size) const;
    // A node mark's logical half size, never under about one pixel.
    double GetNodeLgHalfSize(double lmSize) const;
    void EnterICMPreview() {}
    void QuitICMPreview() {}

protected:
    TViewport() = default;
    void CreateFromDC(Dc& ADC);
    // The window extent of SetZoom.
    double WindowExtX() const;
    double WindowExtY() const;

    int32_t fMapMode = mmText;
    int32_t fSavedDC = 0;
    int32_t fLogPixelsY = 96;
    double fZoom = 1;
    double fResolution = 1;
    double fForcedResolution = 0;
    bool fCorelHint = false;
};

// A viewport on an enhanced metafile that Finish writes to MetafileName or, when the name is
// empty, puts on the clipboard. A viewport freed unfinished writes nothing and leaves any file of
// that name as it was.
class TMetafileViewport : public TViewport {
public:
    // EFCreateError when nothing can be written in the file's folder.
    TMetafileViewport(const QString& AName, bool ACorelHint);
    ~TMetafileViewport() override;

    // Completes the metafile and puts it in place of the file, only when all of it was written;
    // EWriteError naming the file and the reason otherwise.
    void Finish();

    QString MetafileName;

private:
    std::unique_ptr<TSafeFileStream> m_file;
    QByteArray m_bytes;
    std::exception_ptr m_sinkFailure;
    bool m_finished = false;
    std::unique_ptr<Dc> m_dc;
    TMetafileSurface* m_surface = nullptr;
};

// A viewport on a page of the current printer, printed when the viewport is freed unless
// aborted; with no printer it draws nothing.
class TPrinterViewport : public TViewport {
public:
    explicit TPrinterViewport(bool ACorelHint);
    ~TPrinterViewport() override;

    void Abort();
    bool HasPrinter() const { return m_surface != nullptr; }

private:
    std::unique_ptr<Dc> m_dc;
    TPrinterSurface* m_surface = nullptr;
};

// A viewport on an off-screen bitmap that starts white, saved as PNG, JPEG, BMP or (Geo)TIFF or
// copied to the clipboard.
class TBitmapViewport : public TViewport {
public:
    // Paper size in tenths of a millimetre, or pixels; bits per pixel 1, 4, 8, 15, 16, 24 or 32
    // (any other gives 8).
    static std::unique_ptr<TBitmapViewport> CreateLm(int32_t AlmWidth, int32_t AlmHeight,
                                                     int32_t ADPI, int32_t ABitsPerPixel);
    static std::unique_ptr<TBitmapViewport> CreatePx(int32_t AWidth, int32_t AHeight, int32_t ADPI,
                                                     int32_t ABitsPerPixel);
    ~TBitmapViewport() override;

    TRasterSurface* Bitmap = nullptr;
    int32_t DPI = 0;
    int32_t lmWidth = 0;
    int32_t lmHeight = 0;

    TPoint pxSize() const;
    void SetPxSize(TPoint size);
    TRect lgBoundsRect() const;
    // zlib's level, 0 (stored) to 9, for the PNG files of map exports and the clipboard's PNG;
    // the encoder turns it into Qt's scale. A busy map comes out some 6 % larger than at zlib's
    // default of 6, in an eighth less time.
    static constexpr int kPNGCompressionLevel = 5;

    // The bitmap on the clipboard as PNG.
    void CopyToClipboard();
    std::unique_ptr<TGeoTIFF> MakeGeoTIFF();
    // Encoded PNG (with a "Copyright" text chunk) and baseline JPEG (quality clamped to 1..100).
    QByteArray MakePNG(int CompressionLevel);
    QByteArray MakeJPG(int Quality);
    // TypeExt ".PNG", ".JPG" or ".BMP", compared exactly; EImageError for any other.
    void SaveToStream(TStream& S, const QString& TypeExt, int JPGQuality, int PNGCompressionLevel);
    // The format by the upper-cased extension; nothing is created for an unknown one.
    void SaveToFile(const QString& FileName, int JPGQuality, int PNGCompressionLevel);

    // The maker's mark in the PNG text chunk.
    static QString CopyrightText();

private:
    TBitmapViewport(int32_t width, int32_t height, int32_t ADPI, int32_t ABitsPerPixel);
    void WriteBMP(TStream& S);

    std::unique_ptr<Dc> m_dc;
};

// The rubber band the map view draws while the user drags: a dotted rectangle in not-xor mode,
// so drawing it again erases it. Rect holds the anchor in Left/Top and the free corner in
// Right/Bottom, in device pixels.
class TMouseMarker {
public:
    TMouseMarker(Dc& AWindowDC, TPoint pxPoint);
    ~TMouseMarker();

    void Extend(TPoint pxPoint, bool Redraw);
    void Move(TPoint pxPoint, bool Redraw);
    void ReInit(int32_t XOff, int32_t YOff);
    TRect pxRectUnNormalized() const { return Rect; }
    TRect pxRectNormalized() const;

    TPen Pen;
    TRect Rect;
    bool LastRedraw = false;
    std::unique_ptr<TViewport> VP;

private:
    void Draw();
};

} // namespace corvane
