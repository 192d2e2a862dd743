#pragma once

#include "foundation/geo/projections/projection.h"

#include <QString>

#include <array>
#include <memory>

namespace corvane {

class TStreamer;

using TProjectionFactory = std::unique_ptr<TProjection> (*)();

// One row of the projection table.
struct TProjectionClassInfo {
    const char16_t* ShortName;
    TProjectionFactory Create;
    const char16_t* LongName;
    int GeoTIFFCode; // the GeoTIFF coordinate-transformation code, 0 for none
    int NoParams;
    int CentralXParamIndex; // the parameter holding the central meridian
    int CentralYParamIndex; // the parameter holding the central parallel
    bool IsEllipsoidal;
};

inline constexpr int kProjectionCount = 14;

const std::array<TProjectionClassInfo, kProjectionCount>& ProjectionTable();
// The class whose short name equals name without its extension, ignoring case; the equidistant
// cylindrical projection for a name not in the table.
TProjectionClass ProjectionClassByName(const QString& name);
std::unique_ptr<TProjection> CreateProjection(const QString& name);
// Reads a projection record in the layout of the stream's version and sets the projection up.
std::unique_ptr<TProjection> LoadProjectionFromStreamer(TStreamer& s);

} // namespace corvane
