/*
 * Builds the result map template: a default map placed by its true centre, with the whole globe as
 * its limits and a fixed frame, and six empty range layers added in drawing order. Small helpers
 * give every layer the same base settings (name, image type, automatic sync, shown in the legend)
 * and then attach its look. The coverage layer gets a cartogram over transit density classes. Each
 * of the other layers gets a single drawer copied in at row 0, column 0.
 */
#include "maps/result_map_template.h"

#include "foundation/geo/map_transform.h"
#include "graphics/area_drawers.h"
#include "graphics/line_drawer.h"
#include "maps/map.h"
#include "maps/range_layer.h"

namespace corvane {

namespace {

constexpr TColorRef kLowDensityColor = 0xC8F5FF;  // pale yellow
constexpr TColorRef kHighDensityColor = 0x1E1EA0; // dark red
constexpr TColorRef kTerminalColor = 0x209020;
constexpr TColorRef kBorderColor = 0x2020E0;
constexpr TColorRef kPathColor = 0xA05010;
constexpr TColorRef kNodeColor = 0x202020;
constexpr TColorRef kOrphanColor = 0xC000C0;
constexpr int32_t kSolidPattern = 15;
constexpr int32_t kHatchPattern = -2;

// Each layer in this file starts here, so the sync mode and legend visibility are the same for all
// six.
std::unique_ptr<TRangeMapLayer> NewRangeLayer(const char* name, TLayerImType imType) {
    auto l = std::make_unique<TRangeMapLayer>();
    l->SetName(QString::fromLatin1(name));
    l->SetImType(imType);
    l->SyncMode = lsmAUTO;
    l->SetVisibleInLegend(true);
    return l;
}

std::unique_ptr<TRangeMapLayer> CoverageLayer() {
    auto l = NewRangeLayer("#shp", litAREA);
    TArrayOfString breaks;
    TArrayOfString labels;
    // With kTransitDensityClasses = 8 this gives breaks 1..7 and labels 0..6, and the label after
    // the loop adds "7 or more": eight labels, one more than the breaks, one per class.
    for (int density = 1; density < kTransitDensityClasses; ++density) {
        breaks.push_back(QString::number(density));
        labels.push_back(QString::number(density - 1));
    }
    labels.push_back(QStringLiteral("%1 or more").arg(kTransitDensityClasses - 1));
    l->Range1LegendHeader = QStringLiteral("Transit density");
    // The low- and high-density drawers are the two ends of the cartogram, and both share the
    // solid pattern and the node-coloured outline.
    l->QuickAddCartogram(breaks,
                         std::make_unique<TAreaDrawer>(kLowDensityColor, false, kSolidPattern,
                                                       QString(), kNodeColor, 0, 0.1),
                         std::make_unique<TAreaDrawer>(kHighDensityColor, false, kSolidPattern,
                                                       QString(), kNodeColor, 0, 0.1),
                         labels);
    return l;
}

std::unique_ptr<TRangeMapLayer> TerminalLayer() {
    auto l = NewRangeLayer("#aset", litAREA);
    // The terminal areas are hatched in the terminal colour, and both line drawers get that colour
    // too, so the outline matches the fill.
    TAreaDrawer d(kTerminalColor, true, kHatchPattern, QString(), kTerminalColor, 0, 0.5);
    d.LineDrawer1().SetLineColor(kTerminalColor);
    d.LineDrawer2().SetLineColor(kTerminalColor);
    l->AutoDrawerCopyFrom(0, 0, d);
    return l;
}

std::unique_ptr<TRangeMapLayer> LineLayer(const char* name, TColorRef color, double mmWidth) {
    auto l = NewRangeLayer(name, litLINE);
    l->AutoDrawerCopyFrom(0, 0, TLineDrawer(color, false, 0, mmWidth));
    return l;
}

std::unique_ptr<TRangeMapLayer> PointLayer(const char* name, TColorRef color, double mmSize) {
    auto l = NewRangeLayer(name, litSHAPE);
    l->AutoDrawerCopyFrom(0, 0,
                          TShapeDrawer(color, false, sdsCIRCLE, mmSize, mmSize, kSolidPattern,
                                       QString(), color, 0, 0.0));
    return l;
}

} // namespace

std::unique_ptr<TMap> MakeResultMapTemplate() {
    auto map = std::make_unique<TMap>();
    map->OpenDefault();
    map->Projection().AutoLoadCP = false;
    // A coverage may lie anywhere on the globe: the view must be able to reach it.
    map->SetGeoLimits({{-180.0, -90.0}, {180.0, 90.0}});
    // With the frame fixed and its auto mode off, RefreshPageInfo in the map control leaves this
    // -1000..1000 frame as it is instead of fitting it to the printer page.
    map->SetScrollMode(smTRUECENTER);
    map->SetFrameRect(-1000, -1000, 1000, 1000);
    map->SetFrameRectAuto(false);
    map->BackColor = kWhite;
    map->SetTitle(QStringLiteral("Corvane results"));
    // The order of these calls is the order of kResultLayerNames in the header.
    map->AddLayer(CoverageLayer());
    map->AddLayer(TerminalLayer());
    map->AddLayer(LineLayer("#borders", kBorderColor, 0.5));
    map->AddLayer(LineLayer("#paths", kPathColor, 0.7));
    map->AddLayer(PointLayer("#nodes", kNodeColor, 1.5));
    map->AddLayer(PointLayer("#orphan points", kOrphanColor, 2.0));
    return map;
}

} // namespace corvane
