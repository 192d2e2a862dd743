#include "graphics/drawable_classes.h"

#include "graphics/drawable_group.h"
#include "graphics/drawable_points.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace corvane {

namespace {

template <typename T> std::unique_ptr<TAbstractDrawable> Make() {
    return std::make_unique<T>();
}

// Kinds register during static initialisation of every library, in no set order, so the
// registry is made on first use. The kinds of this library are in it from the start: a static
// library's registration objects are linked only into programs that use their files.
struct TRegistry {
    TRegistry() {
        Add<TDrawableGroup>(ddsDrawableGroup);
        Add<TDrawablePoly>(ddsDrawablePoly);
        Add<TDrawableText>(ddsDrawableText);
        Add<TDrawableBar>(ddsDrawableBar);
        Add<TDrawablePie>(ddsDrawablePie);
        Add<TDrawableShape>(ddsDrawableShape);
        Add<TDrawableSymbol>(ddsDrawableSymbol);
    }
    template <typename T> void Add(uint8_t signature) {
        Classes[signature] = &Make<T>;
        Signatures.emplace(typeid(T), signature);
    }

    std::shared_mutex Lock;
    std::array<TAbstractDrawableClass, 256> Classes{};
    std::unordered_map<std::type_index, uint8_t> Signatures;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

} // namespace

void RegisterDrawableClass(uint8_t signature, const std::type_info& type,
                           TAbstractDrawableClass make) {
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    const auto known = r.Signatures.find(type);
    if (known != r.Signatures.end() && known->second == signature)
        return;
    if (known != r.Signatures.end() || r.Classes[signature])
        throw EDrawableSignatureError(
            QStringLiteral("Drawable signature %1 registered twice").arg(signature));
    r.Classes[signature] = make;
    r.Signatures.emplace(type, signature);
}

TAbstractDrawableClass DrawableClassOf(uint8_t signature) {
    TRegistry& r = Registry();
    std::shared_lock lock(r.Lock);
    if (const TAbstractDrawableClass make = r.Classes[signature])
        return make;
    throw EDrawableSignatureError(QStringLiteral("Unknown drawable signature %1").arg(signature));
}

uint8_t DrawableSignatureOf(const TAbstractDrawable& d) {
    TRegistry& r = Registry();
    std::shared_lock lock(r.Lock);
    const auto known = r.Signatures.find(typeid(d));
    if (known != r.Signatures.end())
        return known->second;
    throw EDrawableSignatureError(
        QStringLiteral("No drawable signature for %1").arg(QLatin1String(typeid(d).name())));
}

} // namespace corvane
