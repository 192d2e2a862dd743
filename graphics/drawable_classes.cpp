#include "graphics/drawable_classes.h"

#include "graphics/drawable_group.h"

#include <typeinfo>

namespace corvane {

namespace {

std::unique_ptr<TAbstractDrawable> NewDrawableGroup() {
    return std::make_unique<TDrawableGroup>();
}

} // namespace

TAbstractDrawableClass DrawableClassOf(uint8_t signature) {
    switch (signature) {
    case ddsDrawableGroup:
        return &NewDrawableGroup;
    default:
        throw EDrawableSignatureError(
            QStringLiteral("Unknown drawable signature %1").arg(signature));
    }
}

uint8_t DrawableSignatureOf(const TAbstractDrawable& d) {
    if (typeid(d) == typeid(TDrawableGroup))
        return ddsDrawableGroup;
    throw EDrawableSignatureError(
        QStringLiteral("No drawable signature for %1").arg(QLatin1String(typeid(d).name())));
}

} // namespace corvane
