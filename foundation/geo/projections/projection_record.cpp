/*
 * Writes a projection record to a map stream and reads one back into a newly created projection.
 * Loading reads the general transform fields, whose layout depends on the stream version. It then
 * creates the class by short name and applies scale, false centre, KFactor and control points.
 * After that it reads the parameter texts and, from version 206, the ellipsoid. It ends with
 * SetEllipsParams, Setup and a second SetScale, so the cached values reflect everything read.
 */
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projection.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/io/streamer.h"

namespace corvane {

namespace {

// Map files store strings as wide strings from this version on.
constexpr int32_t kWideStringVersion = 220;

} // namespace

void TProjection::SaveToStreamer(TStreamer& s) {
    TGeneralTransform::SaveToStreamer(s);
    // After the general record, the short name, the parameter count and texts, and the ellipsoid
    // follow in the order the loader expects.
    s.WriteWidestring(GetShortName());
    const int n = GetNoParams();
    s.WriteInteger(n);
    for (int i = 1; i <= n; ++i)
        s.WriteWidestring(GetParam(i));
    s.WriteWidestring(fEllipsParams.Name);
    s.WriteDoubleLegacy(fEllipsParams.a);
    s.WriteDoubleLegacy(fEllipsParams.UserF);
}

std::unique_ptr<TProjection> LoadProjectionFromStreamer(TStreamer& s) {
    const int32_t v = s.Version;
    double scale = 0, kFactor = 1.0, xOff = 0, yOff = 0;
    QString shortName, cpFileName;
    bool autoLoadCP = true, showCP = false;
    int32_t order = 2;
    TArrayOfControlPoint cps;
    // Version 0 or 111 and above use the newer layout; versions 1 to 110 start with an ANSI name
    // and carry one extra double.
    if (v == 0 || v >= 111) {
        scale = s.ReadDoubleLegacy();
        if (v >= 204)
            kFactor = s.ReadDoubleLegacy();
        xOff = s.ReadDoubleLegacy();
        yOff = s.ReadDoubleLegacy();
        if (v >= 112) {
            cpFileName = s.ReadString(kWideStringVersion);
            autoLoadCP = s.ReadInteger() != 0;
            showCP = s.ReadInteger() != 0;
            ReadControlPointBlock(s, order, cps);
        }
        shortName = s.ReadString(kWideStringVersion);
        // Anything from the last dot on is dropped, so "name.ext" becomes "name".
        const int dot = shortName.lastIndexOf(u'.');
        if (dot >= 0)
            shortName.truncate(dot);
    } else {
        shortName = s.ReadANSIString();
        scale = s.ReadDoubleLegacy();
        // This value is read only to keep the stream position and is discarded.
        s.ReadDoubleLegacy();
        xOff = s.ReadDoubleLegacy();
        yOff = s.ReadDoubleLegacy();
    }

    std::unique_ptr<TProjection> p = CreateProjection(shortName);
    // KFactor is set only after this call, so the SetScale at the end is what applies it to the
    // radius.
    p->SetScale(scale);
    p->SetResolution(1.0);
    p->SetFalseCenterCart(xOff, yOff);
    p->SetKFactor(kFactor);
    p->CPFileName = cpFileName;
    p->AutoLoadCP = autoLoadCP;
    p->ShowCP = showCP;
    p->SetControlPoints(cps);
    p->SetOrder(order);
    if (autoLoadCP && !cpFileName.isEmpty())
        p->LoadControlPoints();

    const int32_t noParams = s.ReadInteger();
    // Each text takes at least its four-byte length.
    if (noParams < 0 || noParams > (s.Size() - s.Position()) / 4)
        throw EReadError(
            QStringLiteral("Projection record: %1 parameters cannot fit the data").arg(noParams));
    for (int i = 1; i <= noParams; ++i) {
        const QString text = s.ReadString(kWideStringVersion);
        if (i <= p->GetNoParams())
            p->SetParam(i, text);
    }
    if (v >= 206) {
        const QString name = s.ReadString(kWideStringVersion);
        const double a = s.ReadDoubleLegacy();
        const double userF = s.ReadDoubleLegacy();
        // The EPSG code is kept only when the stored name matches the ellipsoid already held;
        // otherwise it becomes 0.
        const int epsg = name == p->EllipsParams().Name ? p->EllipsParams().EPSGCode : 0;
        MakeEllipsoid(p->EllipsParams(), name, a, userF, epsg);
    }
    if (p->IsEllipsoidal())
        p->SetEllipsParams(p->EllipsParams().a / kEarthRadiusKm, p->EllipsParams().UserF);
    p->Setup();
    p->SetScale(scale);
    return p;
}

} // namespace corvane
