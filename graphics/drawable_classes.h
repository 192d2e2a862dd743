#pragma once

#include "foundation/io/stream.h"
#include "graphics/abstract_drawable.h"

#include <cstdint>
#include <memory>

namespace corvane {

// A stream signature that names no drawable class, or a class that has no signature.
CORVANE_DECLARE_EXCEPTION(EDrawableSignatureError, EStreamError);

// The class reference of the drawable family: makes a plain object of its class.
using TAbstractDrawableClass = std::unique_ptr<TAbstractDrawable> (*)();

TAbstractDrawableClass DrawableClassOf(uint8_t signature);
// By exact class.
uint8_t DrawableSignatureOf(const TAbstractDrawable& d);

} // namespace corvane
