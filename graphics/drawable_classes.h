#pragma once

#include "foundation/io/stream.h"
#include "graphics/abstract_drawable.h"

#include <cstdint>
#include <memory>
#include <typeinfo>

namespace corvane {

// A stream signature that names no drawable class, or a class that has no signature.
CORVANE_DECLARE_EXCEPTION(EDrawableSignatureError, EStreamError);

// The class reference of the drawable family: makes a plain object of its class.
using TAbstractDrawableClass = std::unique_ptr<TAbstractDrawable> (*)();

// The registry of stored drawable kinds, by exact class. The kinds of this library (group,
// poly, text, bar, pie, shape, symbol) are always there; a higher layer registers its own once,
// before any stream is read, with CORVANE_REGISTER_DRAWABLE in the source file that defines its
// members. Registering a signature or a class a second time for another partner raises
// EDrawableSignatureError.
void RegisterDrawableClass(uint8_t signature, const std::type_info& type,
                           TAbstractDrawableClass make);

TAbstractDrawableClass DrawableClassOf(uint8_t signature);
// By exact class.
uint8_t DrawableSignatureOf(const TAbstractDrawable& d);

template <typename T> struct TDrawableClassRegistration {
    explicit TDrawableClassRegistration(uint8_t signature) {
        RegisterDrawableClass(signature, typeid(T), []() -> std::unique_ptr<TAbstractDrawable> {
            return std::make_unique<T>();
        });
    }
};

// At namespace scope, in the kind's own source file.
#define CORVANE_REGISTER_DRAWABLE(Class, signature)                                                \
    static const ::corvane::TDrawableClassRegistration<Class> Class##Registration_ {               \
        signature                                                                                  \
    }

} // namespace corvane
