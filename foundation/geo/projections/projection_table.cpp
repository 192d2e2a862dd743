/*
 * The projection table has one row per class, holding a short name, a factory, a long display
 * name, and the numbers and flag read by TProjection's getters. ProjectionClassByName matches a
 * name case-insensitively after stripping its extension, and CreateProjection builds the class of
 * the matched row. Names that match no row fall back to the CylEqD row.
 */
#include "foundation/geo/projections/projection_table.h"

#include "foundation/io/paths.h"
#include "foundation/geo/projections/projections.h"

namespace corvane {

namespace {

template <class T> std::unique_ptr<TProjection> Make() {
    // Each class becomes a factory of the same signature, so every row can hold one.
    return std::make_unique<T>();
}

// TProjection::Class picks a row by ProjectionIndex, so each class's index must equal its row's
// position here.
const std::array<TProjectionClassInfo, kProjectionCount> kTable = {{
    {u"CylEqD", Make<TCylEqDProjection>, u"Odwzorowanie walcowe wiernoodległościowe", 17, 2, 2, 1,
     false},
    {u"Stereo", Make<TStereoProjection>, u"Odwzorowanie stereograficzne", 14, 2, 2, 1, false},
    {u"AzimEqALambert", Make<TAzimEqALambertProjection>,
     u"Odwzorowanie azymutalne wiernopowierzchniowe Lamberta", 10, 2, 2, 1, false},
    {u"AzimEqD", Make<TAzimEqDProjection>, u"Odwzorowanie azymutalne wiernoodległościowe", 12, 2, 2,
     1, false},
    {u"ConEqAAlbers", Make<TConEqAAlbersProjection>,
     u"Odwzorowanie stożkowe wiernopowierzchniowe Albersa", 11, 3, 2, 1, false},
    {u"GaussKruger", Make<TGaussKrugerProjection>, u"Odwzorowanie Gaussa-Krugera dla elipsoidy", 1,
     2, 2, 1, true},
    {u"Hammer", Make<THammerProjection>,
     u"Odwzorowanie pseudoazymutalne wiernopowierzchniowe Hammera", 0, 2, 2, 1, false},
    {u"Mercator", Make<TMercatorProjection>, u"Odwzorowanie Merkatora", 7, 2, 2, 1, false},
    {u"MercatorOblique", Make<TMercatorObliqueProjection>, u"Odwzorowanie ukośne Merkatora", 6, 2,
     2, 1, false},
    {u"MercatorTrans", Make<TMercatorTransProjection>, u"Odwzorowanie poprzeczne Merkatora", 1, 2,
     2, 1, false},
    {u"Miller", Make<TMillerProjection>, u"Odwzorowanie Millera", 20, 2, 2, 1, false},
    {u"Mollweide", Make<TMollweideProjection>, u"Odwzorowanie Mollweidego", 0, 2, 2, 1, false},
    {u"Ortho", Make<TOrthoProjection>, u"Odwzorowanie ortograficzne", 21, 2, 2, 1, false},
    {u"Sinusoidal", Make<TSinusoidalProjection>, u"Odwzorowanie sinusoidalne", 24, 2, 2, 1, false},
}};

} // namespace

const std::array<TProjectionClassInfo, kProjectionCount>& ProjectionTable() {
    return kTable;
}

TProjectionClass ProjectionClassByName(const QString& name) {
    const QString shortName = StripExtension(name);
    for (const TProjectionClassInfo& row : kTable)
        if (shortName.compare(QString::fromUtf16(row.ShortName), Qt::CaseInsensitive) == 0)
            return &row;
    // Unknown names do not fail; they give the CylEqD row, so CreateProjection always builds a
    // projection.
    return &kTable[TCylEqDProjection::kIndex];
}

std::unique_ptr<TProjection> CreateProjection(const QString& name) {
    return ProjectionClassByName(name)->Create();
}

} // namespace corvane
