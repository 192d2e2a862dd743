#pragma once

#include "foundation/core/points.h"

#include <QString>

#include <array>

namespace corvane {

// Coefficients of one two-dimensional polynomial; entry i - 1 belongs to term i of the order
// 1, x, y, x², xy, y², x³, x²y, xy², y³, x⁴, x³y, x²y², xy³, y⁴. A fit fills the first NTerms
// entries and leaves the rest 0.
using TPolynomial = std::array<double, 25>;

// 3, 6, 10 or 15 for degrees 1 to 4; 0 for any other degree.
int PolyTermCount(int degree);

// r = the two polynomials at p, over the first nTerms terms; (0, 0) when nTerms < 1.
void PolyEval(const TDoublePoint& p, TDoublePoint& r, int degree, int nTerms,
              const TPolynomial& coefX, const TPolynomial& coefY);

// Least squares: values[k] ≈ Σ coef[i] term_i(src[k]). errorText is empty on success; on failure
// it says why in the user's words and coef is not to be used.
void PolyFit(int n, const TDoublePoint* src, const double* values, int degree, int nTerms,
             TPolynomial& coef, QString& errorText);

} // namespace corvane
