#pragma once

#include "foundation/variant/variant.h"
#include "graphics/geom_object.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace corvane::testing {

// The same type and value, floating-point values bit for bit.
inline bool SameVariant(const TVariant& a, const TVariant& b) {
    if (a.VarType() != b.VarType())
        return false;
    if (a.VarType() == varDouble || a.VarType() == varDate)
        return std::bit_cast<uint64_t>(a.DoubleValue()) == std::bit_cast<uint64_t>(b.DoubleValue());
    return a == b;
}

// Every byte of the geometry, the parts, the false borders, the keys and the flags.
inline bool SameObject(const TGeomObject& a, const TGeomObject& b) {
    if (std::memcmp(&a.Header(), &b.Header(), sizeof(TNewMultipolyHeader)) != 0 ||
        a.NoSub() != b.NoSub() || a.FalseBorder() != b.FalseBorder() || a.Flags != b.Flags ||
        a.Id().size() != b.Id().size())
        return false;
    if (a.NoSub() > 0 && !std::equal(a.Sub(), a.Sub() + a.NoSub(), b.Sub()))
        return false;
    if (a.NP() >= 2 && std::memcmp(a.cPoint(), b.cPoint(), sizeof(TDoublePoint) * a.NP()) != 0)
        return false;
    for (size_t k = 0; k < a.Id().size(); ++k)
        if (!SameVariant(a.Id()[k], b.Id()[k]))
            return false;
    return true;
}

} // namespace corvane::testing
