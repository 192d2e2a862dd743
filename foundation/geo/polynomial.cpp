#include "foundation/geo/polynomial.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kMaxTerms = 25;
// The terms of degree 1, the ones a set of collinear points cannot tell apart.
constexpr int kAffineTerms = 3;
// A column of the triangular factor whose diagonal falls below this share of the column's own
// length depends on the columns before it.
constexpr double kRankTolerance = 1e-10;

// Terms 1..25 of p up to the degree (at most 4); the rest 0.
void Terms(const TDoublePoint& p, int degree, std::array<double, kMaxTerms>& t) {
    t.fill(0);
    const double x = p.x, y = p.y;
    t[0] = 1;
    if (degree < 1)
        return;
    t[1] = x;
    t[2] = y;
    if (degree < 2)
        return;
    t[3] = x * x;
    t[4] = x * y;
    t[5] = y * y;
    if (degree < 3)
        return;
    t[6] = t[3] * x;
    t[7] = t[3] * y;
    t[8] = x * t[5];
    t[9] = t[5] * y;
    if (degree < 4)
        return;
    t[10] = t[3] * t[3];
    t[11] = t[6] * y;
    t[12] = t[3] * t[5];
    t[13] = x * t[9];
    t[14] = t[5] * t[5];
}

} // namespace

int PolyTermCount(int degree) {
    switch (degree) {
    case 1:
        return 3;
    case 2:
        return 6;
    case 3:
        return 10;
    case 4:
        return 15;
    default:
        return 0;
    }
}

void PolyEval(const TDoublePoint& p, TDoublePoint& r, int degree, int nTerms,
              const TPolynomial& coefX, const TPolynomial& coefY) {
    r = {0, 0};
    if (nTerms < 1)
        return;
    nTerms = std::min(nTerms, kMaxTerms);
    std::array<double, kMaxTerms> t;
    Terms(p, degree, t);
    for (int i = 0; i < nTerms; ++i) {
        r.x += coefX[i] * t[i];
        r.y += coefY[i] * t[i];
    }
}

// The least-squares problem is solved by an orthogonal (Givens) triangularisation of the
// equations taken one point at a time, which needs no more than the fixed 25 × 25 triangle and
// keeps the accuracy that forming the normal equations would square away.
void PolyFit(int n, const TDoublePoint* src, const double* values, int degree, int nTerms,
             TPolynomial& coef, QString& errorText) {
    errorText.clear();
    if (n < nTerms) {
        errorText = QStringLiteral("Dla wielomianu %1 stopnia potrzeba co najmniej %2 punktów")
                        .arg(degree)
                        .arg(nTerms);
        return;
    }
    coef.fill(0);
    nTerms = std::min(nTerms, kMaxTerms);
    if (nTerms < 1)
        return;

    double r[kMaxTerms][kMaxTerms] = {};
    double rhs[kMaxTerms] = {};
    double columnNorm2[kMaxTerms] = {};
    std::array<double, kMaxTerms> t;
    for (int k = 0; k < n; ++k) {
        Terms(src[k], degree, t);
        double v = values[k];
        for (int i = 0; i < nTerms; ++i)
            columnNorm2[i] += t[i] * t[i];
        for (int i = 0; i < nTerms; ++i) {
            if (t[i] == 0)
                continue;
            const double h = std::hypot(r[i][i], t[i]);
            const double c = r[i][i] / h, s = t[i] / h;
            r[i][i] = h;
            for (int j = i + 1; j < nTerms; ++j) {
                const double a = r[i][j], b = t[j];
                r[i][j] = c * a + s * b;
                t[j] = c * b - s * a;
            }
            const double a = rhs[i];
            rhs[i] = c * a + s * v;
            v = c * v - s * a;
        }
    }

    for (int i = 0; i < nTerms; ++i) {
        if (std::abs(r[i][i]) <= kRankTolerance * std::sqrt(columnNorm2[i])) {
            errorText = i < kAffineTerms
                            ? QStringLiteral("Współliniowe współrzędne płaskie punktów")
                            : QStringLiteral("Za mało punktów dla wielomianu zadanego stopnia");
            return;
        }
    }
    for (int i = nTerms - 1; i >= 0; --i) {
        double sum = rhs[i];
        for (int j = i + 1; j < nTerms; ++j)
            sum -= r[i][j] * coef[j];
        coef[i] = sum / r[i][i];
    }
}

} // namespace corvane
