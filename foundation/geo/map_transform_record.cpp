/*
 * Writes and reads the general record of a map transform, with its control-point block, and loads
 * control points from the file CPFileName names. SaveToStreamer writes the fields in the order
 * xLoadFromStreamer reads them for the newest versions. Older streams lack KFactor (before 204)
 * and the control-point fields (before 112).
 */
#include "foundation/io/file_stream.h"
#include "foundation/geo/map_transform.h"
#include "foundation/io/paths.h"
#include "foundation/io/streamer.h"

namespace corvane {

void TGeneralTransform::SaveToStreamer(TStreamer& s) {
    s.WriteDoubleLegacy(fScale);
    s.WriteDoubleLegacy(fKFactor);
    s.WriteDoubleLegacy(XOff);
    s.WriteDoubleLegacy(YOff);
    s.WriteWidestring(CPFileName);
    s.WriteInteger(AutoLoadCP ? 1 : 0);
    s.WriteInteger(ShowCP ? 1 : 0);
    WriteControlPoints(s);
}

void TGeneralTransform::WriteControlPoints(TStreamer& s) const {
    WriteControlPointBlock(s, fOrder, fCP);
}

void TGeneralTransform::ReadControlPoints(TStreamer& s) {
    int32_t order = fOrder;
    ReadControlPointBlock(s, order, fCP);
    fOrder = order;
}

void TGeneralTransform::LoadControlPoints() {
    // Names come from stored maps, written on systems whose paths may carry drive letters.
    const QString name = NormalizeSeparators(CPFileName);
    // A name that still carries a drive letter after normalising is reported as a missing file.
    if (HasDrive(name))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(CPFileName));
    TStreamer s(std::make_unique<TFileStream>(name, TFileMode::fmOpenRead));
    // Control-point files are read as version 0, whatever the map's stream version is.
    s.Version = 0;
    ReadControlPoints(s);
}

void TGeneralTransform::xLoadFromStreamer(TStreamer& s) {
    const int32_t v = s.Version;
    const double scale = s.ReadDoubleLegacy();
    fKFactor = v >= 204 ? s.ReadDoubleLegacy() : 1.0;
    XOff = s.ReadDoubleLegacy();
    YOff = s.ReadDoubleLegacy();
    if (v >= 112) {
        CPFileName = s.ReadString(220);
        AutoLoadCP = s.ReadInteger() != 0;
        ShowCP = s.ReadInteger() != 0;
        ReadControlPoints(s);
    }
    // Set before SetScale, so anything derived from the resolution uses 1 rather than the initial
    // -1.
    fResolution = 1.0;
    SetScale(scale);
    // Loaded last, so the file's points and order replace any read from the stream.
    if (AutoLoadCP && !CPFileName.isEmpty())
        LoadControlPoints();
}

} // namespace corvane
