#include "widgets/fonts.h"

#include "platform/font_faces.h"

#include <array>

namespace corvane {

namespace {

// Faces named with their weight draw the family of the plain face at that weight.
struct TWeightSuffix {
    const char* Suffix;
    QFont::Weight Weight;
};

constexpr std::array<TWeightSuffix, 3> kWeights{{
    {" Semibold", QFont::DemiBold},
    {" Semilight", QFont::Light},
    {" Light", QFont::ExtraLight},
}};

} // namespace

QFont UiFont(const QString& face, int pixelHeight) {
    QString plain = face;
    QFont::Weight weight = QFont::Normal;
    for (const TWeightSuffix& w : kWeights) {
        const QString suffix = QString::fromLatin1(w.Suffix);
        if (face.endsWith(suffix, Qt::CaseInsensitive)) {
            plain.chop(suffix.size());
            weight = w.Weight;
            break;
        }
    }
    QFont font(InstalledFamilyFor(plain));
    font.setWeight(weight);
    if (font.family().contains(QStringLiteral("Mono"))) {
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace corvane
