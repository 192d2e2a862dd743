#pragma once

#include "foundation/core/points.h"
#include "maps/map_layer.h"
#include "platform/dib.h"

#include <array>
#include <memory>

namespace corvane {

struct TDibBitmap;

// Changes of an image's colours, each in percent; 0 changes nothing.
struct TColorCorrectionParams {
    float Brightness = 0;
    float Contrast = 0;
    float CInt = 0;
    float MInt = 0;
    float YInt = 0;
    float KInt = 0;

    friend bool operator==(const TColorCorrectionParams&, const TColorCorrectionParams&) = default;
};

// One image file (a BMP file, or a JPEG file named *.JPG) as the backdrop of the map: its size on
// paper follows from the pixel density the file stores, its centre sits on the origin of the
// map's plane coordinates, and a colour correction works through its colour table. It holds no
// map objects. Failures of reading end in ErrorReport, never in the caller.
class TRasterMapLayer : public TMapLayer {
public:
    // The largest image file read, and the most memory a decoded picture may take.
    static constexpr int64_t kMaxRasterBytes = int64_t(1) << 30;

    TRasterMapLayer();
    ~TRasterMapLayer() override;

    // As stored, possibly relative to the folder of the map's file.
    const QString& RasterFileName() const { return fFileName; }
    void SetRasterFileName(const QString& v) { fFileName = v; }
    // Null without an image.
    const TDibBitmap* Bitmap() const { return fBitmap.get(); }
    // Takes effect at the next load: keep the image's colour table (JPEG files decode to 8 bits)
    // so that the correction can change it.
    bool IsDeviceIndependent() const { return fDeviceIndependent; }
    void SetIsDeviceIndependent(bool v) { fDeviceIndependent = v; }
    const TColorCorrectionParams& Correction() const { return fCorrection; }
    // Stores the values and recomputes the colours.
    void SetCorrection(const TColorCorrectionParams& v);
    // The image has one bit a pixel.
    bool IsMono() const { return fIsMono; }

    // An 8-bit image kept device-independent: its colour table is replaced when drawing.
    bool CanCorrect = false;
    // The colours of the 0 and 1 bits of a one-bit image.
    TColorRef MonoBlack = 0;
    TColorRef MonoWhite = 0xFFFFFF;
    // Pixels per metre on paper; 0 when unknown.
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    int64_t FileSizeAsRead = 0;
    // The colour table as read, and after the correction (used for drawing).
    std::array<TRGBQuad, 256> OrigColors{};
    std::array<TRGBQuad, 256> Colors{};
    // Combined with what lies beneath by a bitwise AND, so that its white lets the map through.
    bool Transparent = false;

    // "Raster " + RasterFileName when Name is empty.
    QString GetDisplayName() const override;
    // The base record, the file name, Transparent, IsDeviceIndependent and the correction.
    void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const override;
    // Reading the header loads the image.
    void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) override;
    // Only the value changes: the layer has no drawers or objects.
    void SetImType(TLayerImType Value) override;
    // The image's whole pixels that meet VisiRect, in the transform Proj.
    void Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
              const TLayerDrawBreakFunc& BreakFunc, bool PanHideForChildren,
              bool ForPrint) override;
    // Loads the image again; a failure leaves no image and the line
    // "Warstwa " + DisplayName + ": " + the message as the ErrorReport.
    void Generate() override;
    void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) override;
    void GetDependentFiles(TArrayOfString& Dep) const override;
    void SetDependentPaths(const TArrayOfString& OldPaths, const TArrayOfString& NewPaths) override;
    std::unique_ptr<TLegendGroup> MakeLegendGroup(TViewport& VP, int32_t& lmWidth,
                                                  int32_t& lmHeight) override;

    // Reads the image named by RasterFileName, relative to the map's file; raises on failure,
    // leaving no image. An empty name leaves no image and no failure.
    void Load();
    // Colors (for a one-bit image MonoBlack, MonoWhite and Colors 0 and 1) from OrigColors and
    // the correction.
    void ApplyCorrection();
    // The image's part at SrcOrg of SrcSize pixels onto DestRect (logical; P1 the left top,
    // P2 the right bottom corner) of VP's surface.
    void StretchBltX(TViewport& DestVP, const TDoubleBox& DestRect, TDoublePoint SrcOrg,
                     TDoublePoint SrcSize) const;

    // Geometry of the image in the logical units of Proj. One pixel's width and height.
    TDoublePoint logBitmapPixelSize(const TGeneralTransform& Proj) const;
    // The upper-left corner (logical y grows upwards, so it has the greatest y).
    TDoublePoint ScrBitmapOrg(const TGeneralTransform& Proj) const;
    // The pixel under a logical point; (0, 0) without an image.
    TPoint Scr2Bitmap(const TGeneralTransform& Proj, TPoint P) const;
    // The logical centres of the pixels; zeros without an image.
    TArrayOfPoint Bitmap2Scr(const TGeneralTransform& Proj, const TArrayOfDoublePoint& B) const;
    // The geographic distance (radians) one pixel spans from the logical origin; 0 when it does
    // not convert.
    double GeoBitmapPixelSize(const TGeneralTransform& Proj) const;
    // Width and height in pixels; (0, 0) without an image.
    TPoint pxSize() const;

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;

private:
    QString fFileName;
    std::unique_ptr<TDibBitmap> fBitmap;
    bool fDeviceIndependent = false;
    TColorCorrectionParams fCorrection;
    bool fIsMono = false;
};

} // namespace corvane
