/*
 * Maps a face name designed for Windows to an installed family through a fixed table, ignoring
 * case; the table also sets weight and fixed pitch. Names not in the table fall back to DejaVu
 * Sans with default settings, and the pixel height is set last in every case.
 */
#include "app/fonts.h"

#include <array>

namespace corvane {

namespace {

struct TFaceMap {
    const char16_t* Designed;
    const char16_t* Family;
    QFont::Weight Weight;
    bool Fixed;
};

constexpr std::array<TFaceMap, 10> kFaces{{
    {u"Segoe UI", u"DejaVu Sans", QFont::Normal, false},
    {u"Segoe UI Semibold", u"DejaVu Sans", QFont::DemiBold, false},
    {u"Segoe UI Semilight", u"DejaVu Sans", QFont::Light, false},
    {u"Segoe UI Light", u"DejaVu Sans", QFont::ExtraLight, false},
    {u"Verdana", u"DejaVu Sans", QFont::Normal, false},
    {u"Tahoma", u"DejaVu Sans", QFont::Normal, false},
    {u"Lucida Sans", u"DejaVu Sans", QFont::Normal, false},
    {u"Lucida Console", u"DejaVu Sans Mono", QFont::Normal, true},
    {u"Arial", u"Liberation Sans", QFont::Normal, false},
    {u"Courier New", u"Liberation Mono", QFont::Normal, true},
}};

} // namespace

QFont UiFont(const QString& face, int pixelHeight) {
    QFont font;
    // The default for any face not in the table, e.g. "Calibri" gives DejaVu Sans at the default
    // weight.
    font.setFamily(QStringLiteral("DejaVu Sans"));
    for (const TFaceMap& f : kFaces) {
        // The first matching entry wins; the comparison ignores case, so "segoe ui" finds the
        // first row.
        if (face.compare(QString::fromUtf16(f.Designed), Qt::CaseInsensitive) == 0) {
            font.setFamily(QString::fromUtf16(f.Family));
            font.setWeight(f.Weight);
            font.setFixedPitch(f.Fixed);
            // The monospace hint lets Qt prefer a fixed-pitch substitute when the mapped family is
            // not installed.
            if (f.Fixed)
                font.setStyleHint(QFont::Monospace);
            break;
        }
    }
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace corvane
