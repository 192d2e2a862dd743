/*
 * Renders the map's layers onto a bitmap, a metafile or a printer, and draws the sheet frame used
 * by vector export. Each output path follows the same order: build a viewport, set an anisotropic
 * mapping and unit zoom, push the viewport's resolution into the shared projection, convert
 * fFrameRect to logical units, then draw layers from 1 up to NoLayers. The projection's resolution
 * is therefore left at whatever the last export or print set. GeoTIFF export additionally requires
 * the transform to be a projection that supports GeoTIFF, and fills georeferencing tags from it.
 */
#include "maps/map.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/polynomial_transform.h"
#include "foundation/geo/projections/projection.h"
#include "graphics/tiff.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

#include <QFileInfo>

#include <cmath>

namespace corvane {

namespace {

constexpr TColorRef kSheetFrameColor = 0x7F00FF;

enum TGeoKeyType : int32_t { gkSHORT = 3, gkDOUBLE = 12 };

// The upper-cased extension with its dot; empty without one.
QString UpperExtension(const QString& FileName) {
    const QString suffix = QFileInfo(FileName).suffix();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix.toUpper();
}

// One flag per layer, or none at all.
void CheckSelection(const TArrayOfBoolean& SelectedLayers, int NoLayers) {
    // An empty selection means every layer; otherwise the sizes must match exactly, because Chosen
    // indexes the array by layer number minus one.
    if (!SelectedLayers.empty() && int(SelectedLayers.size()) != NoLayers)
        throw Exception(QStringLiteral("Wybór warstw ma %1 pozycji, a mapa %2 warstw")
                            .arg(SelectedLayers.size())
                            .arg(NoLayers));
}

bool Chosen(const TArrayOfBoolean& SelectedLayers, int n) {
    return SelectedLayers.empty() || SelectedLayers[size_t(n - 1)];
}

// The projection the GeoTIFF keys describe; the two messages for a map they cannot.
const TProjection& GeoTIFFProjection(const TGeneralTransform& T) {
    // Only a TProjection can be described by GeoTIFF keys; any other transform throws before
    // anything is drawn or saved.
    const auto* p = dynamic_cast<const TProjection*>(&T);
    if (!p)
        throw Exception(QStringLiteral("Mapa w transformacji wielomianowej - nie mogę zapisać w "
                                       "formacie GeoTIFF. Nadaj odwzorowanie lub użyj zwykłego "
                                       "formatu TIFF"));
    if (!p->IsGeoTIFFEnabled())
        throw Exception(QStringLiteral("Odwzorowanie nieznane w formacie GeoTIFF. Zmień "
                                       "odwzorowanie lub użyj zwykłego formatu TIFF"));
    return *p;
}

} // namespace

// The unnamed bool is ignored. The pen, brush, background mode and colour are restored in reverse
// order of selection, so the caller's DC state is unchanged afterwards.
void TMap::DrawSheetFrame(TViewport& VP, bool, double cmBigSize) const {
    Dc& dc = *VP.DC;
    const TPen oldPen = dc.SelectPen({psDot, 0, kSheetFrameColor});
    const TBrush oldBrush = dc.SelectBrush(NullBrush());
    const int32_t oldMode = dc.SetBkMode(bmOpaque);
    const TColorRef oldBack = dc.SetBkColor(kWhite);
    TRect r;
    // A size of zero draws the map's own frame; any other value draws a square centred on the
    // logical origin. For example, cmBigSize 10 at a resolution of 2 gives half = 10/2*100*2 =
    // 1000, so the rectangle is {-1000, 1000, 1000, -1000}.
    if (cmBigSize == 0) {
        r = VP.LM2LogicalRect({fFrameRect.P1.x, fFrameRect.P1.y, fFrameRect.P2.x, fFrameRect.P2.y});
    } else {
        const int32_t half = Round32(cmBigSize / 2 * 100 * VP.Resolution());
        r = {-half, half, half, -half};
    }
    dc.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    dc.SetBkColor(oldBack);
    dc.SetBkMode(oldMode);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void TMap::RasterExport(const QString& FileName, const TArrayOfBoolean& SelectedLayers, int DPI,
                        int BitsPerPixel, int JPGQuality, bool GeoTIFFOption) {
    CheckSelection(SelectedLayers, NoLayers());
    const QString ext = UpperExtension(FileName);
    // An empty file name selects the clipboard, so the format check applies only when a name is
    // given.
    const bool tiff = !FileName.isEmpty() && ext == u".TIF";
    if (!FileName.isEmpty() && !tiff && ext != u".PNG" && ext != u".JPG" && ext != u".BMP")
        throw EImageError(QStringLiteral("Unknown image format: \"%1\"").arg(ext));
    // The GeoTIFF preconditions are checked up front so that an unsuitable projection throws
    // before the bitmap is allocated and rendered.
    if (tiff && GeoTIFFOption)
        GeoTIFFProjection(*fProjection);

    const int32_t w = std::abs(fFrameRect.P2.x - fFrameRect.P1.x);
    const int32_t h = std::abs(fFrameRect.P2.y - fFrameRect.P1.y);
    std::unique_ptr<TBitmapViewport> vp = TBitmapViewport::CreateLm(w, h, DPI, BitsPerPixel);
    const TPoint px = vp->pxSize();
    // The background is painted only for a non-white colour, and the rectangle reaches one pixel
    // past the bitmap size on each axis.
    if (BackColor != kWhite) {
        const TPen oldPen = vp->DC->SelectPen(NullPen());
        const TBrush oldBrush = vp->DC->SelectBrush(SolidBrush(BackColor));
        vp->DC->Rectangle(0, 0, px.x + 1, px.y + 1);
        vp->DC->SelectBrush(oldBrush);
        vp->DC->SelectPen(oldPen);
    }
    // The logical origin is placed at the bitmap centre, so the frame rectangle is laid out around
    // it.
    vp->SetMapping(mmAnisotropic, px.x / 2, px.y / 2);
    vp->SetZoom(1.0);
    // The projection must take the bitmap's resolution before the frame is converted and the
    // layers are drawn, because both depend on it.
    fProjection->SetResolution(vp->Resolution());
    const TRect frame =
        vp->LM2LogicalRect({fFrameRect.P1.x, fFrameRect.P1.y, fFrameRect.P2.x, fFrameRect.P2.y});
    // Layers are drawn in ascending order, so a higher-numbered layer paints over a lower one;
    // missing layers and unselected ones are skipped.
    for (int n = 1; n <= NoLayers(); ++n)
        if (TMapLayer* l = GetLayer(n); l && Chosen(SelectedLayers, n))
            l->Draw(*vp, *fProjection, frame, nullptr, false, true);

    if (FileName.isEmpty()) {
        vp->CopyToClipboard();
        return;
    }
    if (!tiff) {
        vp->SaveToFile(FileName, JPGQuality, TBitmapViewport::kPNGCompressionLevel);
        return;
    }
    std::unique_ptr<TGeoTIFF> t = vp->MakeGeoTIFF();
    // Without the option a plain TIFF is saved from the same image. GeoTIFFProjection cannot throw
    // here, because it already passed at the top of the method.
    if (GeoTIFFOption) {
        const TProjection& p = GeoTIFFProjection(*fProjection);
        double tx = 0, ty = 0;
        p.GetTrueCenter(tx, ty);
        // The ground size of one pixel is the pixel's physical size in metres multiplied by
        // Scale(), applied equally to X and Y.
        const double s = t->PixelSizeInMeters() * Scale();
        t->PixelScale = {s, s, 0};
        // The image centre is the false centre on the plane; model coordinates are metres on
        // the plane of the projection about its true centre.
        double fx = 0, fy = 0;
        p.GetFalseCenterCart(fx, fy);
        // This converts plane units, which are logical units at the projection's resolution, into
        // ground metres at the map's scale.
        const double metresPerPlaneUnit = p.LogEarthRadius() / p.Resolution() * 1e-4 * Scale();
        // The tiepoint links the pixel at half the width and length, using integer division, to
        // the false centre expressed in metres.
        t->Tiepoints = {double(t->pxImageWidth / 2), double(t->pxImageLength / 2), 0,
                        fx * metresPerPlaneUnit,     fy * metresPerPlaneUnit,      0};
        t->AddGeoKey(1024, gkSHORT, TVariant(int32_t(1)));
        t->AddGeoKey(1025, gkSHORT, TVariant(int32_t(1)));
        t->AddGeoKey(2048, gkSHORT, TVariant(int32_t(p.IsEllipsoidal() ? 4326 : 4035)));
        t->AddGeoKey(3072, gkSHORT, TVariant(int32_t(32767)));
        t->AddGeoKey(3074, gkSHORT, TVariant(int32_t(32767)));
        t->AddGeoKey(3075, gkSHORT, TVariant(int32_t(p.GetGeoTIFFCode())));
        t->AddGeoKey(3076, gkSHORT, TVariant(int32_t(9001)));
        // The true centre is converted from radians to degrees and written twice, under keys
        // 3080/3081 and again under 3088/3089.
        t->AddGeoKey(3080, gkDOUBLE, TVariant(RadToDeg(tx)));
        t->AddGeoKey(3081, gkDOUBLE, TVariant(RadToDeg(ty)));
        t->AddGeoKey(3090, gkDOUBLE, TVariant(0.0));
        t->AddGeoKey(3091, gkDOUBLE, TVariant(0.0));
        // The projection's centre is its true centre whatever part of the plane the image shows.
        t->AddGeoKey(3088, gkDOUBLE, TVariant(RadToDeg(tx)));
        t->AddGeoKey(3089, gkDOUBLE, TVariant(RadToDeg(ty)));
        // The projection's KFactor is stored under both 3092 and 3093.
        t->AddGeoKey(3092, gkDOUBLE, TVariant(p.KFactor()));
        t->AddGeoKey(3093, gkDOUBLE, TVariant(p.KFactor()));
    }
    t->Save(FileName);
}

void TMap::VectorExport(const QString& FileName, const TArrayOfBoolean& SelectedLayers,
                        double Resolution, bool NormalFrame, double cmBigFrameSize) {
    CheckSelection(SelectedLayers, NoLayers());
    // Resolution is forced before the mapping and zoom are set, so the frame conversion and the
    // drawing both use it.
    TMetafileViewport vp(FileName, true);
    vp.ForceResolution(Resolution);
    vp.SetMapping(mmAnisotropic, 0, 0);
    vp.SetZoom(1.0);
    fProjection->SetResolution(vp.Resolution());
    const TRect frame =
        vp.LM2LogicalRect({fFrameRect.P1.x, fFrameRect.P1.y, fFrameRect.P2.x, fFrameRect.P2.y});
    for (int n = 1; n <= NoLayers(); ++n)
        if (TMapLayer* l = GetLayer(n); l && Chosen(SelectedLayers, n))
            l->Draw(vp, *fProjection, frame, nullptr, false, true);
    // The frames are drawn after the layers so that they sit on top. Both may be drawn, and a zero
    // size skips the second one.
    if (NormalFrame)
        DrawSheetFrame(vp, false, 0.0);
    if (cmBigFrameSize != 0)
        DrawSheetFrame(vp, false, cmBigFrameSize);
    // Finish must run after all drawing for the metafile to be completed.
    vp.Finish();
}

void TMap::Print(const TLayerDrawBreakFunc& BreakFunc) {
    TPrinterViewport vp(true);
    // When no printer is available the method returns without printing and without changing the
    // projection.
    if (!vp.HasPrinter())
        return;
    const TDeviceCaps caps = vp.DC->DeviceCaps();
    vp.SetMapping(mmAnisotropic, caps.pxWidth / 2, caps.pxHeight / 2);
    vp.SetZoom(1.0);
    fProjection->SetResolution(vp.Resolution());
    const TRect frame =
        vp.LM2LogicalRect({fFrameRect.P1.x, fFrameRect.P1.y, fFrameRect.P2.x, fFrameRect.P2.y});
    // Clipping to the frame keeps layer drawing inside the sheet on the page.
    vp.SetClipRect(frame);
    for (int n = 1; n <= NoLayers(); ++n) {
        if (!IsLayerVisible(n, true))
            continue;
        GetLayer(n)->Draw(vp, *fProjection, frame, BreakFunc, false, true);
        // The break function is polled after each layer, and Abort discards the job instead of
        // finishing the page.
        if (BreakFunc && BreakFunc()) {
            vp.Abort();
            return;
        }
    }
}

} // namespace corvane
