/*
 * Loads one BMP or JPEG image, named relative to the map's file, together with its pixel density,
 * and draws the whole pixels of it that meet the visible rectangle. Reading the record calls
 * Generate, which runs Load and turns its exceptions into an ErrorReport line. Load ends in
 * ApplyCorrection, which SetCorrection also reruns; it fills Colors, or MonoBlack and MonoWhite,
 * and StretchBltX draws with them. All geometry derives from logBitmapPixelSize and the
 * projection's false centre, which puts the image's centre at minus the false centre times the
 * resolution.
 */
#include "maps/raster_layer.h"

#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/polynomial_transform.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/paths.h"
#include "foundation/io/streamer.h"
#include "foundation/text/strings.h"
#include "graphics/bmp_reader.h"
#include "graphics/gdi_routines.h"
#include "graphics/jpeg_reader.h"
#include "graphics/viewport.h"
#include "maps/legend_group.h"
#include "platform/dc.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <new>

namespace corvane {

namespace {

// The version at which the record gained Transparent, IsDeviceIndependent and the correction.
constexpr int32_t kCorrectionVersion = 113;
// Given to ReadString with the file name; the reference layer's reader passes the same value.
constexpr int32_t kWideVersion = 220;

// Only the low 8 bits decide: 1 reads true, 0x100 reads false.
bool LowByte(int32_t v) {
    return (v & 0xFF) != 0;
}

// A correction value read from a file that is not a number changes nothing.
double Percent(float v) {
    // Infinities also give 0, since isfinite rejects them as well as NaN.
    return std::isfinite(v) ? double(v) : 0.0;
}

// A channel value clamped to 0..255; one that is not a number gives 0.
uint8_t ClampChannel(float v) {
    // For example 300 gives 255 and -4 gives 0. NaN fails both comparisons and also reaches 0
    // through the second test.
    if (v > 255)
        return 255;
    if (!(v >= 0))
        return 0;
    return uint8_t(Round(v));
}

// NaN gives 0, and every other value, infinities included, is first limited to plus or minus
// kMaxGDICoord before Round32.
int32_t ClampedRound(double v) {
    if (std::isnan(v))
        return 0;
    return Round32(std::clamp(v, -double(kMaxGDICoord), double(kMaxGDICoord)));
}

// A read that TDIB rejects raises its own text; otherwise only the first NoColors table entries
// are copied, and the pixels are moved rather than copied.
std::unique_ptr<TDibBitmap> ReadBMP(const QString& path) {
    TDIB dib(false, path);
    if (!dib.OK)
        throw EMapLayerError(dib.ErrorText);
    auto bitmap = std::make_unique<TDibBitmap>();
    bitmap->Header = dib.Header;
    bitmap->Colors.assign(dib.Colors.begin(), dib.Colors.begin() + dib.NoColors);
    bitmap->Bits = std::move(dib.Bitmap);
    return bitmap;
}

// The whole file is read into memory before decoding, and the decoded picture is bounded by
// kMaxRasterBytes; eightBit comes from fDeviceIndependent.
std::unique_ptr<TDibBitmap> ReadJPEG(const QString& path, bool eightBit) {
    TFileStream f(path, TFileMode::fmOpenRead);
    std::vector<uint8_t> bytes(size_t(f.Size()));
    f.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return std::make_unique<TDibBitmap>(
        DecodeJPEG(bytes, eightBit, TRasterMapLayer::kMaxRasterBytes));
}

} // namespace

TRasterMapLayer::TRasterMapLayer() = default;
TRasterMapLayer::~TRasterMapLayer() = default;

std::unique_ptr<TMapLayer> TRasterMapLayer::NewOfSameClass() const {
    return std::make_unique<TRasterMapLayer>();
}

QString TRasterMapLayer::GetDisplayName() const {
    return fName.isEmpty() ? QStringLiteral("Raster ") + fFileName : fName;
}

void TRasterMapLayer::SetImType(TLayerImType Value) {
    fImType = Value;
}

// The layer exposes no drawers; NoRows may be null.
void TRasterMapLayer::ExposeAutoDrawers(TArrayOfDrawer&, int* NoRows) {
    if (NoRows)
        *NoRows = 0;
}

std::unique_ptr<TLegendGroup> TRasterMapLayer::MakeLegendGroup(TViewport&, int32_t&, int32_t&) {
    return nullptr;
}

// The image file is added to whatever the base layer reports, so moving the map carries it along.
void TRasterMapLayer::GetDependentFiles(TArrayOfString& Dep) const {
    TMapLayer::GetDependentFiles(Dep);
    if (!fFileName.isEmpty())
        AddUniqueString(fFileName, Dep, true, true);
}

void TRasterMapLayer::SetDependentPaths(const TArrayOfString& OldPaths,
                                        const TArrayOfString& NewPaths) {
    TMapLayer::SetDependentPaths(OldPaths, NewPaths);
    // The image's name is redirected by the same old-to-new folder pairs as the base layer's
    // files.
    RedirectFolder(OldPaths, NewPaths, fFileName);
}

// ---- Record

void TRasterMapLayer::SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const {
    // The field order here must match LoadHeaderFromStreamer. The floats are written as legacy
    // doubles and are narrowed back to float on reading.
    TMapLayer::SaveHeaderToStreamer(S, SaveDrawers);
    S.WriteWidestring(fFileName);
    S.WriteInteger(Transparent);
    S.WriteInteger(fDeviceIndependent);
    const TColorCorrectionParams& c = fCorrection;
    for (float v : {c.Brightness, c.Contrast, c.CInt, c.MInt, c.YInt, c.KInt})
        S.WriteDoubleLegacy(v);
}

void TRasterMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) {
    TMapLayer::LoadHeaderFromStreamer(S, LoadDrawers);
    fFileName = NormalizeSeparators(S.ReadString(kWideVersion));
    // Older records leave Transparent, the device-independence flag and the correction at their
    // current values.
    if (S.Version >= kCorrectionVersion) {
        Transparent = LowByte(S.ReadInteger());
        fDeviceIndependent = LowByte(S.ReadInteger());
        TColorCorrectionParams& c = fCorrection;
        for (float* v : {&c.Brightness, &c.Contrast, &c.CInt, &c.MInt, &c.YInt, &c.KInt})
            *v = float(S.ReadDoubleLegacy());
    }
    // The image loads as part of reading the record; failures land in ErrorReport instead of
    // aborting the read.
    Generate();
}

// ---- Loading

void TRasterMapLayer::Generate() {
    // Cleared first, so the report holds only this attempt's line.
    ErrorReport.clear();
    try {
        Load();
    } catch (const Exception& e) {
        ErrorReport << QStringLiteral("Warstwa ") + GetDisplayName() + QStringLiteral(": ") +
                           e.Message();
    } catch (const std::bad_alloc&) {
        ErrorReport << QStringLiteral("Warstwa ") + GetDisplayName() +
                           QStringLiteral(": brak pamięci na raster");
    }
}

void TRasterMapLayer::Load() {
    // The old image and density are cleared before anything can throw, so any failure leaves no
    // image and zero density.
    fBitmap.reset();
    XPelsPerMeter = 0;
    YPelsPerMeter = 0;
    if (fFileName.isEmpty())
        return;
    const QString path =
        ResolveRelativePath(fFileName, refParentMap ? refParentMap->MapFileName() : QString());
    // The message gives the limit in MB: 2^30 shifted right by 20 is 1024.
    if (FileSizeByName(path) > kMaxRasterBytes)
        throw EMapLayerError(QStringLiteral("Plik rastra przekracza dopuszczalny rozmiar %1 MB")
                                 .arg(kMaxRasterBytes >> 20));
    int32_t xppm = 0, yppm = 0;
    int64_t fileSize = 0;
    std::unique_ptr<TDibBitmap> bitmap;
    // The suffix test ignores case, so both map.jpg and MAP.JPG decode as JPEG; any other suffix,
    // .jpeg included, goes through the BMP reader.
    if (QFileInfo(path).suffix().toUpper() == QStringLiteral("JPG")) {
        ReadJPEGDensity(path, xppm, yppm, fileSize);
        bitmap = ReadJPEG(path, fDeviceIndependent);
    } else {
        // Opened first so that a missing file is told by the file's own error.
        { TFileStream probe(path, TFileMode::fmOpenRead); }
        bitmap = ReadBMP(path);
        TBitmapInfoHeader header;
        // The header is read a second time, for its density and the file size.
        ReadBMPHeader(path, header, fileSize);
        xppm = header.biXPelsPerMeter;
        yppm = header.biYPelsPerMeter;
    }
    FileSizeAsRead = fileSize;
    // The density must be positive, because logBitmapPixelSize divides by it.
    if (xppm <= 0 || yppm <= 0)
        throw EMapLayerError(QStringLiteral("Raster nie zawiera informacji o rozdzielczości"));

    const int bits = bitmap->Header.biBitCount;
    fIsMono = bits == 1;
    // Table entries beyond the image's own table stay zero.
    OrigColors.fill(TRGBQuad{});
    if (fIsMono) {
        OrigColors[0] = TRGBQuad{0, 0, 0, 0};
        OrigColors[1] = TRGBQuad{255, 255, 255, 0};
    } else {
        // At most 256 entries are copied, the size of OrigColors.
        std::copy_n(bitmap->Colors.begin(), std::min<size_t>(bitmap->Colors.size(), 256),
                    OrigColors.begin());
    }
    // Colors starts as the original table; ApplyCorrection then rewrites it.
    Colors = OrigColors;
    CanCorrect = fDeviceIndependent && bits == 8;
    XPelsPerMeter = xppm;
    YPelsPerMeter = yppm;
    // The image is kept only after every check has passed.
    fBitmap = std::move(bitmap);
    ApplyCorrection();
}

// ---- Colours

void TRasterMapLayer::SetCorrection(const TColorCorrectionParams& v) {
    fCorrection = v;
    ApplyCorrection();
}

void TRasterMapLayer::ApplyCorrection() {
    const double brightness = Percent(fCorrection.Brightness);
    const double contrast = Percent(fCorrection.Contrast);
    const double cInt = Percent(fCorrection.CInt), mInt = Percent(fCorrection.MInt),
                 yInt = Percent(fCorrection.YInt), kInt = Percent(fCorrection.KInt);
    // The one-bit path depends only on the C, M and Y percents and the contrast; brightness and K
    // do not enter it.
    if (fIsMono) {
        // Below -100 % an ink is simply absent.
        MonoBlack = CMYKToColor(std::max(0.0, cInt + 100), std::max(0.0, mInt + 100),
                                std::max(0.0, yInt + 100), 0);
        // The blend factor is (contrast + 100) / 100, so a contrast of 0 gives 1 and a contrast of
        // -100 gives 0.
        MonoWhite = BlendColors(MonoBlack, 0xFFFFFF, (contrast + 100) / 100);
        for (int i = 0; i < 2; ++i) {
            const TColorRef c = i == 0 ? MonoBlack : MonoWhite;
            Colors[size_t(i)].rgbRed = uint8_t(GetRValue(c));
            Colors[size_t(i)].rgbGreen = uint8_t(GetGValue(c));
            Colors[size_t(i)].rgbBlue = uint8_t(GetBValue(c));
        }
        return;
    }
    Colors = OrigColors;
    // All 256 entries are transformed, including the zero-filled ones past the image's table.
    for (TRGBQuad& q : Colors) {
        uint8_t C, M, Y, K;
        RGBToCMY(q.rgbRed, q.rgbGreen, q.rgbBlue, C, M, Y);
        ExtractBlack(C, M, Y, K, true);
        // The black taken out by ExtractBlack, scaled by the K percent, is added back to each of
        // the three inks below.
        const float k = float(K * (kInt + 100) / 100);
        float inks[3] = {float(C * (cInt + 100) / 100), float(M * (mInt + 100) / 100),
                         float(Y * (yInt + 100) / 100)};
        uint8_t out[3];
        for (int i = 0; i < 3; ++i) {
            float v = float(inks[i] + k);
            // Ink moves away from mid-level 128 by the contrast and is reduced by 2.56 per
            // brightness percent. Example: ink 100 with contrast 50 gives 100 + (100 - 128) * 0.5
            // = 86, and brightness 10 then gives 86 - 25.6 = 60.4.
            v = float(v + (v - 128) * contrast / 100);
            v = float(v - brightness * 2.56);
            // Ink turns back into a channel as 255 minus the clamped ink, so ink 100 gives 155.
            out[i] = uint8_t(255 - ClampChannel(v));
        }
        q.rgbRed = out[0];
        q.rgbGreen = out[1];
        q.rgbBlue = out[2];
    }
}

// ---- Geometry

TPoint TRasterMapLayer::pxSize() const {
    if (!fBitmap)
        return TPoint{0, 0};
    const TDibView v = fBitmap->View();
    return TPoint{v.Width(), v.Height()};
}

TDoublePoint TRasterMapLayer::logBitmapPixelSize(const TGeneralTransform& Proj) const {
    // One pixel spans Resolution * 10000 / density logical units. Example: resolution 1 at 10000
    // pixels per metre gives 1 unit per pixel.
    TDoublePoint p{Proj.Resolution() * 10000 / XPelsPerMeter,
                   Proj.Resolution() * 10000 / YPelsPerMeter};
    // A polynomial transform further scales both sides by its ScaleFactor.
    if (const auto* poly = dynamic_cast<const TPolynomialTransform*>(&Proj)) {
        p.x *= poly->ScaleFactor();
        p.y *= poly->ScaleFactor();
    }
    return p;
}

TDoublePoint TRasterMapLayer::ScrBitmapOrg(const TGeneralTransform& Proj) const {
    const TDoublePoint px = logBitmapPixelSize(Proj);
    const TPoint size = pxSize();
    double fx, fy;
    Proj.GetFalseCenterLM(fx, fy);
    // Half the image lies on each side of the centre, and y grows upward. Example: 200 by 100
    // pixels of 1 unit with a zero false centre gives (-100, 50).
    return TDoublePoint{-fx * Proj.Resolution() - size.x * px.x / 2,
                        -fy * Proj.Resolution() + size.y * px.y / 2};
}

TPoint TRasterMapLayer::Scr2Bitmap(const TGeneralTransform& Proj, TPoint P) const {
    if (!fBitmap)
        return TPoint{0, 0};
    const TDoublePoint org = ScrBitmapOrg(Proj);
    const TDoublePoint px = logBitmapPixelSize(Proj);
    // floor makes points left of or above the image give negative indices, so P.x = org.x - 0.5
    // gives -1. Rows count downward from the top.
    return TPoint{ClampedRound(std::floor((P.x - org.x) / px.x)),
                  ClampedRound(std::floor((org.y - P.y) / px.y))};
}

TArrayOfPoint TRasterMapLayer::Bitmap2Scr(const TGeneralTransform& Proj,
                                          const TArrayOfDoublePoint& B) const {
    TArrayOfPoint out(B.size(), TPoint{0, 0});
    if (!fBitmap)
        return out;
    const TDoublePoint org = ScrBitmapOrg(Proj);
    const TDoublePoint px = logBitmapPixelSize(Proj);
    for (size_t i = 0; i < B.size(); ++i)
        out[i] = TPoint{ClampedRound(org.x + (B[i].x + 0.5) * px.x),
                        ClampedRound(org.y - (B[i].y + 0.5) * px.y)};
    return out;
}

double TRasterMapLayer::GeoBitmapPixelSize(const TGeneralTransform& Proj) const {
    if (!fBitmap)
        return 0;
    const TDoublePoint px = logBitmapPixelSize(Proj);
    TDoublePoint a, b;
    // The span is measured from logical (0, 0) to one pixel away diagonally. If either point fails
    // to convert, the result is 0.
    if (!Proj.Scr2Geo(a, TPoint{0, 0}) ||
        !Proj.Scr2Geo(b, TPoint{ClampedRound(px.x), ClampedRound(px.y)}))
        return 0;
    return std::hypot(b.x - a.x, b.y - a.y);
}

// ---- Drawing

void TRasterMapLayer::Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
                           const TLayerDrawBreakFunc&, bool, bool) {
    if (!fAct.Visible || !fBitmap)
        return;
    try {
        const TDoublePoint p = logBitmapPixelSize(Proj);
        double fx, fy;
        Proj.GetFalseCenterLM(fx, fy);
        const TPoint size = pxSize();
        const double R = VP.Resolution();
        // L, T, Rt and B are the image's edges in logical units, with T above B.
        const double L = -fx * R - p.x * size.x / 2;
        const double T = -fy * R + p.y * size.y / 2;
        const double Rt = L + p.x * size.x;
        const double B = T - p.y * size.y;
        // VisiRect's Top is its least y.
        if (L > VisiRect.Right || VisiRect.Left > Rt || VisiRect.Top > T || B > VisiRect.Bottom)
            return;
        // Cut to the whole pixels that meet the visible rectangle.
        const double DL = VisiRect.Left > L ? L + p.x * std::floor((VisiRect.Left - L) / p.x) : L;
        // Example: T 10, pixel 2, Bottom 5 gives floor(-1.5) = -2, so DT is 6, the first boundary
        // at or above 5.
        const double DT =
            T > VisiRect.Bottom ? T + p.y * std::floor((VisiRect.Bottom - T) / p.y + 1) : T;
        // Example: Rt 20, pixel 2, Right 15 gives floor(-1.5) = -2, so DR is 16.
        const double DR =
            Rt > VisiRect.Right ? Rt + p.x * std::floor((VisiRect.Right - Rt) / p.x + 1) : Rt;
        // Example: B 0, pixel 2, Top 3 gives floor(1.5) = 1, so DB is 2.
        const double DB = VisiRect.Top > B ? B + p.y * std::floor((VisiRect.Top - B) / p.y) : B;
        // The source part is counted in pixels, columns from the left and rows from the top. With
        // the numbers above it starts at column 2 and is (16 - 4) / 2 = 6 pixels wide.
        const TDoublePoint origin{(DL - L) / p.x, std::abs(DT - T) / p.y};
        const TDoublePoint part{(DR - DL) / p.x, (DT - DB) / p.y};
        // A one-bit image also takes its two colours from the DC's text and background colours.
        if (fIsMono) {
            VP.DC->SetTextColor(MonoBlack);
            VP.DC->SetBkColor(MonoWhite);
        }
        StretchBltX(VP, TDoubleBox{{DL, DT}, {DR, DB}}, origin, part);
    } catch (...) {
        DrawErrorMessage(VP, VisiRect);
    }
}

void TRasterMapLayer::StretchBltX(TViewport& DestVP, const TDoubleBox& DestRect,
                                  TDoublePoint SrcOrg, TDoublePoint SrcSize) const {
    if (!fBitmap)
        return;
    TDibView view = fBitmap->View();
    // The corrected table stands for the image's own; a one-bit image draws in its two colours.
    const size_t tableSize = view.Colors.size();
    // Otherwise the image's own table is used unchanged.
    if (CanCorrect)
        view.Colors = std::span<const TRGBQuad>(Colors.data(), std::min<size_t>(tableSize, 256));
    else if (fIsMono)
        view.Colors = std::span<const TRGBQuad>(Colors.data(), 2);
    // The height P2.y - P1.y comes out negative from Draw, since P1 is the top and logical y grows
    // upward. Transparent chooses kSrcAnd over kSrcCopy.
    DestVP.DC->StretchBlt(ClampedRound(DestRect.P1.x), ClampedRound(DestRect.P1.y),
                          ClampedRound(DestRect.P2.x - DestRect.P1.x),
                          ClampedRound(DestRect.P2.y - DestRect.P1.y), view, ClampedRound(SrcOrg.x),
                          ClampedRound(SrcOrg.y), ClampedRound(SrcSize.x), ClampedRound(SrcSize.y),
                          Transparent ? kSrcAnd : kSrcCopy);
}

} // namespace corvane
