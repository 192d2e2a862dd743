#pragma once

#include <QString>

#include <memory>

namespace corvane {

class TMap;

// The file the result map opens from the program's folder.
inline constexpr char kResultMapTemplateName[] = "corvane.tlw";
// The result map's range layers, in drawing order.
inline constexpr const char* kResultLayerNames[] = {"#shp",   "#aset",  "#borders",
                                                    "#paths", "#nodes", "#orphan points"};
// Rows of the "#shp" layer: transit densities 0, 1, ... and the last row for that many paths
// and more.
inline constexpr int kTransitDensityClasses = 8;

// The result map as the template stores it: empty range layers with their looks, the default
// projection placed by its true centre, the whole globe as limits.
std::unique_ptr<TMap> MakeResultMapTemplate();

} // namespace corvane
