/*
 * Gives drawing code one mapping between paper measures in tenths of a millimetre, logical units
 * and device pixels over any device context, and owners for that context: a metafile that Finish
 * writes to a file or the clipboard, a printer page ended when the viewport is freed, and a white
 * off-screen bitmap saved as PNG, JPEG, BMP or GeoTIFF. It also holds a not-xor rubber band for
 * mouse drags. Each subclass first builds its own Dc and then calls CreateFromDC, which derives
 * the pixel size. SetMapping and then SetZoom set the extents from that size, the zoom and the
 * resolution, and every conversion reads those same fields.
 */
#include "graphics/viewport.h"

#include "foundation/core/rounding.h"
#include "foundation/io/safe_file_stream.h"
#include "graphics/tiff.h"
#include "platform/clipboard.h"
#include "platform/gui/surface_factory.h"
#include "platform/recording_backend.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Paper measures: tenths of a millimetre per typographic point.
constexpr double kLmPerPoint = 3.527777778;

// What a context without a device reports: an A4 page at 600 dpi.
TDeviceCaps NoDeviceCaps() {
    TDeviceCaps c;
    // The pixel counts are the millimetre sizes at 600 dpi, rounded: 210 mm / 25.4 × 600 ≈ 4961.
    c.pxWidth = 4961;
    c.pxHeight = 7016;
    c.mmWidth = 210;
    c.mmHeight = 297;
    c.dpiX = c.dpiY = 600;
    return c;
}

// A context on the surface, or, when there is none (no printer, a metafile that cannot be
// created), on a recording that draws nothing.
template <typename TSurface>
std::unique_ptr<Dc> DcOnSurface(std::unique_ptr<TSurface> surface, TSurface*& raw) {
    // raw is taken before the move, so it points at the surface the Dc now owns, or is null when
    // none was made; subclasses test it to tell a real device from the empty recording.
    raw = surface.get();
    if (surface)
        return std::make_unique<Dc>(std::move(surface));
    return std::make_unique<Dc>(std::make_unique<RecordingBackend>(NoDeviceCaps()));
}

} // namespace

// The viewport does not own ADC, which must outlive it.
TViewport::TViewport(Dc& ADC) {
    CreateFromDC(ADC);
}

TViewport::~TViewport() = default;

// Resets every mapping field to text mode at zoom 1, so a viewport reused on another context keeps
// nothing of the old one; subclasses must call it once their own Dc exists, because the protected
// default constructor leaves DC null.
void TViewport::CreateFromDC(Dc& ADC) {
    DC = &ADC;
    fMapMode = mmText;
    fZoom = 1.0;
    fForcedResolution = 0;
    fResolution = 1.0;
    fCorelHint = false;
    const TDeviceCaps caps = ADC.DeviceCaps();
    // Pixel size in tenths of a millimetre: the physical width over the pixel count, or, when the
    // device reports no pixels, 254 tenths per inch over the dpi.
    lmPixelWidth = caps.pxWidth > 0 ? caps.mmWidth * 10 / caps.pxWidth : 254 / caps.dpiX;
    lmPixelHeight = caps.pxHeight > 0 ? caps.mmHeight * 10 / caps.pxHeight : 254 / caps.dpiY;
    // Kept for Pt2Logical, which in text mode turns points into pixels.
    fLogPixelsY = Round32(caps.dpiY);
    ADC.SetBkMode(bmTransparent);
}

void TViewport::SetMapping(int32_t MM, int32_t pxOrigX, int32_t pxOrigY) {
    fMapMode = MM;
    DC->SetMapMode(MM);
    DC->SetViewportOrg(TPoint{pxOrigX, pxOrigY});
    fLogPixelsY = Round32(DC->DeviceCaps().dpiY);
    // Only the anisotropic mode gets extents from SetZoom; the other modes keep zoom and
    // resolution 1, so the conversions use the mode's own units.
    if (MM == mmAnisotropic) {
        SetZoom(1.0);
    } else {
        fZoom = 1.0;
        fResolution = 1.0;
    }
}

double TViewport::WindowExtX() const {
    // With a viewport extent of 100, one device pixel spans lmPixelWidth × Resolution / Zoom
    // logical units: a pixel of 0.25 lm at zoom 2 and resolution 1 gives an extent of 12.5, or
    // 0.125 logical units a pixel.
    return lmPixelWidth * 100 / (fZoom / fResolution);
}

double TViewport::WindowExtY() const {
    return lmPixelHeight * 100 / (fZoom / fResolution);
}

void TViewport::SetZoom(double AZoom) {
    // NaN falls back to 1 and any smaller value is raised to 0.01, so the extents never divide by
    // zero.
    fZoom = std::isnan(AZoom) ? 1.0 : std::max(AZoom, 0.01);
    // Unless forced, the resolution grows with the zoom, so Zoom / Resolution, and with it the
    // window extent, is the same at every zoom; only the logical units in a tenth of a millimetre
    // change.
    fResolution = fForcedResolution != 0 ? fForcedResolution : lmPixelWidth * 2 * fZoom;
    DC->SetWindowExt(WindowExtX(), WindowExtY());
    // The negative y extent makes logical y point up.
    DC->SetViewportExt(100, -100);
}

void TViewport::FlipY() {
    // Logical y then points down like device pixels, until UnFlipY restores SetZoom's extent.
    DC->SetViewportExt(100, 100);
}

void TViewport::UnFlipY() {
    DC->SetViewportExt(100, -100);
}

void TViewport::CopySettings(Dc& ADC) const {
    ADC.SetMapMode(fMapMode);
    // Only the origin is read from DC; the extents are recomputed, so ADC gets the unrounded
    // scale.
    ADC.SetViewportOrg(DC->ViewportOrg());
    ADC.SetWindowExt(WindowExtX(), WindowExtY());
    ADC.SetViewportExt(100, -100);
}

void TViewport::Save() {
    // One slot only: a second Save overwrites the first, so Save and Restore pair one to one.
    fSavedDC = DC->SaveDC();
}

void TViewport::Restore() {
    DC->RestoreDC(fSavedDC);
}

void TViewport::SetClipRect(const TRect& Rect) {
    DC->SelectClipRect(Rect);
}

void TViewport::ClearClipRect() {
    DC->RemoveClip();
}

int32_t TViewport::Pt2Logical(double ptSize) const {
    if (fMapMode == mmText)
        return Round32(ptSize * fResolution * fLogPixelsY / 72);
    // Points to tenths of a millimetre, then times the resolution: 12 pt gives 42.33, rounded to
    // 42.
    return Round32(ptSize * kLmPerPoint * fResolution);
}

int32_t TViewport::LM2Logical(double LMSize) const {
    // In device pixels the size is divided by the mean pixel size.
    if (fMapMode == mmText)
        return Round32(LMSize * fResolution / ((lmPixelWidth + lmPixelHeight) / 2));
    // Every mode but text takes tenths of a millimetre times the resolution.
    return Round32(LMSize * fResolution);
}

int32_t TViewport::Px2LMWidth(int32_t Px) const {
    // In text mode a pixel is already the unit, so the count passes through.
    return fMapMode == mmText ? Px : Round32(Px * lmPixelWidth);
}

int32_t TViewport::Px2LMHeight(int32_t Px) const {
    return fMapMode == mmText ? Px : Round32(Px * lmPixelHeight);
}

TRect TViewport::Px2LogicalRect(const TRect& Rect) const {
    const TPoint p1 = DC->DPtoLP(TPoint{Rect.Left, Rect.Top});
    const TPoint p2 = DC->DPtoLP(TPoint{Rect.Right, Rect.Bottom});
    TRect r{p1.x, p1.y, p2.x, p2.y};
    // With logical y up the device top maps below the bottom, so the y values are swapped to keep
    // Top ≤ Bottom; x is left as mapped.
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

TRect TViewport::LM2LogicalRect(const TRect& Rect) const {
    // Scales each edge alone; the origin is not added, so the rectangle stays relative to the
    // viewport origin.
    return TRect{Round32(Rect.Left * fResolution), Round32(Rect.Top * fResolution),
                 Round32(Rect.Right * fResolution), Round32(Rect.Bottom * fResolution)};
}

double TViewport::Logical2DeviceWidth(double Size) const {
    return Size * DC->ScaleX();
}

double TViewport::Device2LogicalWidth(double Size) const {
    return Size / DC->ScaleX();
}

double TViewport::GetNodeLgHalfSize(double lmSize) const {
    // If the whole mark, 2v − 1 logical units, would cover less than one device pixel, half a
    // pixel plus one logical unit is used instead.
    const double v = lmSize * fResolution;
    if (Logical2DeviceWidth(2 * v - 1) < 1.0)
        return Device2LogicalWidth(0.5) + 1.0;
    return v;
}

TMetafileViewport::TMetafileViewport(const QString& AName, bool ACorelHint) : MetafileName(AName) {
    // Opened before the surface, since the sink the surface calls writes into it; with an empty
    // name the bytes are buffered for the clipboard.
    if (!AName.isEmpty())
        m_file = std::make_unique<TSafeFileStream>(AName);
    m_dc = DcOnSurface(CreateMetafileSurface([this](const char* data, size_t size) {
                           try {
                               if (m_file)
                                   m_file->WriteBuffer(data, int64_t(size));
                               else
                                   m_bytes.append(data, qsizetype(size));
                               return true;
                           } catch (...) {
                               // The sink cannot throw through the surface, so the exception is
                               // kept for Finish and false is returned.
                               m_sinkFailure = std::current_exception();
                               return false;
                           }
                       }),
                       m_surface);
    CreateFromDC(*m_dc);
    // Set after CreateFromDC, which resets it to false.
    fCorelHint = ACorelHint;
}

TMetafileViewport::~TMetafileViewport() = default;

void TMetafileViewport::Finish() {
    if (m_finished)
        return;
    // Marked before anything can throw, so a second call after a failure does nothing.
    m_finished = true;
    const QString failure =
        m_surface ? m_surface->Finish() : QStringLiteral("The metafile could not be begun");
    // A failure in writing the bytes is reported before the surface's own reason.
    if (m_sinkFailure)
        std::rethrow_exception(m_sinkFailure);
    if (!failure.isEmpty())
        throw EWriteError(
            MetafileName.isEmpty()
                ? QStringLiteral("Cannot put the metafile on the clipboard. %1").arg(failure)
                : QStringLiteral("Cannot write file \"%1\". %2").arg(MetafileName, failure));
    if (m_file) {
        // The file is committed only after every check passed; a throw above skips it.
        m_file->Commit();
        return;
    }
    // Without a clipboard the buffered bytes are dropped silently.
    if (IClipboard* clipboard = Clipboard())
        clipboard->SetData(clipboard->RegisterFormat(QStringLiteral("image/emf")), m_bytes);
}

TPrinterViewport::TPrinterViewport(bool ACorelHint) {
    m_dc = DcOnSurface(BeginPrintDocument(QStringLiteral("Corvane")), m_surface);
    CreateFromDC(*m_dc);
    // Set after CreateFromDC, which resets it to false.
    fCorelHint = ACorelHint;
}

TPrinterViewport::~TPrinterViewport() {
    if (m_surface)
        m_surface->EndDocument();
}

void TPrinterViewport::Abort() {
    if (m_surface)
        m_surface->Abort();
}

TBitmapViewport::TBitmapViewport(int32_t width, int32_t height, int32_t ADPI,
                                 int32_t ABitsPerPixel) {
    if (width < 1 || height < 1 || ADPI < 1)
        throw EImageError(QStringLiteral("Cannot create a bitmap of %1 x %2 pixels at %3 dpi")
                              .arg(width)
                              .arg(height)
                              .arg(ADPI));
    std::unique_ptr<TRasterSurface> surface =
        CreateRasterSurface(width, height, ABitsPerPixel, ADPI);
    // The surface may come out smaller than asked, as when memory runs out; only an exact size is
    // accepted.
    if (surface->Width() != width || surface->Height() != height)
        throw EImageError(
            QStringLiteral("Cannot create a bitmap of %1 x %2 pixels").arg(width).arg(height));
    Bitmap = surface.get();
    DPI = ADPI;
    m_dc = std::make_unique<Dc>(std::move(surface));
    CreateFromDC(*m_dc);
    // Replaces what CreateFromDC took from the device caps, so paper measures follow the requested
    // DPI: 300 dpi gives 0.8467 lm a pixel.
    lmPixelWidth = lmPixelHeight = 254.0 / DPI;
    // A white pen and brush fill the whole bitmap; the old ones are put back afterwards.
    const TBrush oldBrush = m_dc->SelectBrush(WhiteBrush());
    const TPen oldPen = m_dc->SelectPen(WhitePen());
    m_dc->Rectangle(0, 0, width, height);
    m_dc->SelectBrush(oldBrush);
    m_dc->SelectPen(oldPen);
    m_dc->SetBkMode(bmTransparent);
}

TBitmapViewport::~TBitmapViewport() = default;

std::unique_ptr<TBitmapViewport> TBitmapViewport::CreateLm(int32_t AlmWidth, int32_t AlmHeight,
                                                           int32_t ADPI, int32_t ABitsPerPixel) {
    // Paper to pixels at the DPI: 2540 lm (254 mm) at 300 dpi gives 3000 pixels. The paper size is
    // kept exactly as asked, not recomputed from the rounded pixels.
    const int32_t w = Round32(AlmWidth / 254.0 * ADPI), h = Round32(AlmHeight / 254.0 * ADPI);
    std::unique_ptr<TBitmapViewport> vp(new TBitmapViewport(w, h, ADPI, ABitsPerPixel));
    vp->lmWidth = AlmWidth;
    vp->lmHeight = AlmHeight;
    return vp;
}

std::unique_ptr<TBitmapViewport> TBitmapViewport::CreatePx(int32_t AWidth, int32_t AHeight,
                                                           int32_t ADPI, int32_t ABitsPerPixel) {
    std::unique_ptr<TBitmapViewport> vp(new TBitmapViewport(AWidth, AHeight, ADPI, ABitsPerPixel));
    // The paper size follows from the pixels: 3000 pixels at 300 dpi gives 2540 lm.
    vp->lmWidth = Round32(AWidth * vp->lmPixelWidth);
    vp->lmHeight = Round32(AHeight * vp->lmPixelHeight);
    return vp;
}

TPoint TBitmapViewport::pxSize() const {
    return TPoint{Bitmap->Width(), Bitmap->Height()};
}

void TBitmapViewport::SetPxSize(TPoint size) {
    if (size.x < 1 || size.y < 1)
        throw EImageError(
            QStringLiteral("Cannot create a bitmap of %1 x %2 pixels").arg(size.x).arg(size.y));
    Bitmap->Resize(size.x, size.y);
    // The DPI stays, so the paper size follows the new pixel count.
    lmWidth = Round32(size.x * lmPixelWidth);
    lmHeight = Round32(size.y * lmPixelHeight);
}

TRect TBitmapViewport::lgBoundsRect() const {
    // Centred on the origin; odd sizes lose half a tenth to integer division, so 2541 gives −1270
    // to 1270.
    return LM2LogicalRect(TRect{-lmWidth / 2, -lmHeight / 2, lmWidth / 2, lmHeight / 2});
}

QString TBitmapViewport::CopyrightText() {
    return QStringLiteral("Corvane");
}

void TBitmapViewport::CopyToClipboard() {
    IClipboard* clipboard = Clipboard();
    if (!clipboard)
        return;
    clipboard->SetData(clipboard->RegisterFormat(QStringLiteral("image/png")),
                       MakePNG(kPNGCompressionLevel));
}

std::unique_ptr<TGeoTIFF> TBitmapViewport::MakeGeoTIFF() {
    if (Bitmap->DibHeader().biCompression != 0)
        throw EImageError(QStringLiteral("DIB internally compressed"));
    // Dots per inch to per metre: 300 dpi gives 11811.
    const int32_t pels = Round32(DPI / 0.0254);
    Bitmap->SetPelsPerMeter(pels, pels);
    auto tiff = std::make_unique<TGeoTIFF>();
    tiff->AssignDIBSection(*Bitmap);
    return tiff;
}

QByteArray TBitmapViewport::MakePNG(int CompressionLevel) {
    const QByteArray bytes = Bitmap->EncodePNG(CompressionLevel, CopyrightText());
    if (bytes.isEmpty())
        throw EImageError(QStringLiteral("Cannot encode the bitmap as PNG"));
    return bytes;
}

QByteArray TBitmapViewport::MakeJPG(int Quality) {
    const QByteArray bytes = Bitmap->EncodeJPEG(std::clamp(Quality, 1, 100));
    if (bytes.isEmpty())
        throw EImageError(QStringLiteral("Cannot encode the bitmap as JPEG"));
    return bytes;
}

void TBitmapViewport::SaveToStream(TStream& S, const QString& TypeExt, int JPGQuality,
                                   int PNGCompressionLevel) {
    // The extension is compared case-sensitively, so ".png" is rejected here; SaveToFile
    // upper-cases it.
    if (TypeExt == u".PNG") {
        const QByteArray bytes = MakePNG(PNGCompressionLevel);
        S.WriteBuffer(bytes.constData(), bytes.size());
    } else if (TypeExt == u".JPG") {
        const QByteArray bytes = MakeJPG(JPGQuality);
        S.WriteBuffer(bytes.constData(), bytes.size());
    } else if (TypeExt == u".BMP") {
        WriteBMP(S);
    } else {
        throw EImageError(QStringLiteral("Unknown image format: \"%1\"").arg(TypeExt));
    }
}

void TBitmapViewport::SaveToFile(const QString& FileName, int JPGQuality, int PNGCompressionLevel) {
    const QString suffix = QFileInfo(FileName).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix.toUpper();
    // Checked before the stream is made, so an unknown extension creates no file.
    if (ext != u".PNG" && ext != u".JPG" && ext != u".BMP")
        throw EImageError(QStringLiteral("Unknown image format: \"%1\"").arg(ext));
    TSafeFileStream file(FileName);
    SaveToStream(file, ext, JPGQuality, PNGCompressionLevel);
    // Commit is reached only when the whole image was written; any throw skips it.
    file.Commit();
}

void TBitmapViewport::WriteBMP(TStream& S) {
    const int32_t pels = Round32(DPI / 0.0254);
    Bitmap->SetPelsPerMeter(pels, pels);
    TBitmapInfoHeader h = Bitmap->DibHeader();
    if (h.biCompression != 0)
        throw EImageError(QStringLiteral("DIB internally compressed"));
    int64_t n = h.biClrUsed;
    // With no count in the header, the palette is full for 1, 4 and 8 bits and absent above.
    if (n == 0)
        n = h.biBitCount == 1 ? 2 : h.biBitCount == 4 ? 16 : h.biBitCount == 8 ? 256 : 0;
    std::vector<TRGBQuad> table = Bitmap->DibColorTable();
    // A surface without a colour table writes none, whatever the header says; otherwise the table
    // is padded or cut to n entries.
    if (table.empty())
        n = 0;
    table.resize(size_t(n));
    const int64_t rowBytes = DibRowBytes(h.biWidth, h.biBitCount);
    const int64_t imageSize = rowBytes * h.biHeight;
    // 14 bytes of file header and 40 of info header, then 4 bytes per palette entry: 8 bits with
    // 256 entries gives 1078.
    const int64_t offBits = 54 + 4 * n;
    // BMP stores sizes in 32 bits.
    if (offBits + imageSize > 0xFFFFFFFFLL)
        throw EImageError(QStringLiteral("The image is too large for BMP"));
    h.biSizeImage = uint32_t(imageSize);
    uint8_t head[54] = {'B', 'M'};
    const uint32_t fileSize = uint32_t(offBits + imageSize);
    // File size at byte 2 and pixel-data offset at byte 10, little-endian.
    for (int i = 0; i < 4; ++i) {
        head[2 + i] = uint8_t(fileSize >> (8 * i));
        head[10 + i] = uint8_t(uint32_t(offBits) >> (8 * i));
    }
    h.WriteTo(head + 14);
    S.WriteBuffer(head, sizeof head);
    if (n > 0)
        S.WriteBuffer(table.data(), 4 * n);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    // Lines go out in the surface's own order, so the row order of the DIB header holds.
    for (int32_t line = 0; line < h.biHeight; ++line) {
        Bitmap->ReadScanLine(line, row.data());
        S.WriteBuffer(row.data(), rowBytes);
    }
}

TMouseMarker::TMouseMarker(Dc& AWindowDC, TPoint pxPoint)
    : Pen{psDot, 0, 0x6400FF}, Rect{pxPoint.x, pxPoint.y, pxPoint.x, pxPoint.y},
      VP(std::make_unique<TViewport>(AWindowDC)) {}

TMouseMarker::~TMouseMarker() {
    // Erases the band if it was left drawn.
    if (LastRedraw)
        Draw();
}

void TMouseMarker::Draw() {
    Dc& dc = *VP->DC;
    // The rectangle is in device pixels whatever mapping the window's context has.
    const int32_t saved = dc.SaveDC();
    dc.SetMapMode(mmText);
    dc.SetWindowOrg(TPoint{});
    dc.SetViewportOrg(TPoint{});
    dc.RemoveClip();
    dc.SetROP2(r2NotXorPen);
    dc.SetBkMode(bmTransparent);
    dc.SelectBrush(NullBrush());
    dc.SelectPen(Pen);
    dc.Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    // Restoring the saved state gives the window back its mapping, clip, pen and brush.
    dc.RestoreDC(saved);
}

void TMouseMarker::Extend(TPoint pxPoint, bool Redraw) {
    // Drawing the same rectangle again erases it, so the old band must go before the corner moves;
    // Redraw has to match whether the band is shown.
    if (Redraw)
        Draw();
    Rect.Right = pxPoint.x;
    Rect.Bottom = pxPoint.y;
    if (Redraw)
        Draw();
    LastRedraw = Redraw;
}

void TMouseMarker::Move(TPoint pxPoint, bool Redraw) {
    if (Redraw)
        Draw();
    // The old free corner becomes the anchor, so the band spans only the last step.
    Rect.Left = Rect.Right;
    Rect.Top = Rect.Bottom;
    Rect.Right = pxPoint.x;
    Rect.Bottom = pxPoint.y;
    if (Redraw)
        Draw();
    LastRedraw = Redraw;
}

void TMouseMarker::ReInit(int32_t XOff, int32_t YOff) {
    if (LastRedraw)
        Draw();
    // Both corners shift, with the band erased and redrawn around the move when it is shown.
    Rect = TRect{Rect.Left + XOff, Rect.Top + YOff, Rect.Right + XOff, Rect.Bottom + YOff};
    if (LastRedraw)
        Draw();
}

TRect TMouseMarker::pxRectNormalized() const {
    // Orders the corners, whichever way the drag went.
    return TRect{std::min(Rect.Left, Rect.Right), std::min(Rect.Top, Rect.Bottom),
                 std::max(Rect.Left, Rect.Right), std::max(Rect.Top, Rect.Bottom)};
}

} // namespace corvane
