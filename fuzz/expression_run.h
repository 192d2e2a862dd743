#pragma once

#include "data/expression.h"
#include "foundation/core/errors.h"

#include <QString>

namespace corvane::fuzz {

// Compiles the text and evaluates it both ways; what the language raises for a bad text is caught.
inline void ParseAndRun(TExpression& e, const QString& text, bool logical) {
    try {
        e.Parse(text, logical);
        e.AsVariant();
        e.AsText();
    } catch (const Exception&) {
    }
}

} // namespace corvane::fuzz
