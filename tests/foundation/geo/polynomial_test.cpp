/*
 * Checks the polynomial helpers behind control-point fitting. PolyTermCount gives the number of
 * terms for a degree. PolyEval sums coefficient-weighted terms into the x and y of a point.
 * PolyFit solves a least-squares fit of one value per point and reports failure as text. The
 * fitting tests build points with RasterPoints, make exact values by evaluating a known polynomial
 * with PolyEval, fit them back and compare coefficient by coefficient. TPolynomial is indexed up
 * to 24 here, and the tests expect PolyFit to set every slot past the fitted terms to zero.
 */
#include "foundation/geo/polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace corvane {
namespace {

// Expected error texts, compared as exact strings: one for points whose plane coordinates cannot
// separate the linear terms, one for points too dependent to fix a polynomial of the asked degree.
const QString kCollinear = QStringLiteral("Współliniowe współrzędne płaskie punktów");
const QString kTooFewForDegree = QStringLiteral("Za mało punktów dla wielomianu zadanego stopnia");

// Degrees 1 to 4 have (d + 1)(d + 2) / 2 terms, so degree 2 has 6. Degree 0, degree 5 and negative
// degrees all give 0.
TEST(Polynomial, TermCounts) {
    const int expected[] = {0, 3, 6, 10, 15, 0};
    for (int degree = 0; degree <= 5; ++degree)
        EXPECT_EQ(PolyTermCount(degree), expected[degree]) << degree;
    EXPECT_EQ(PolyTermCount(-1), 0);
}

TEST(Polynomial, EvaluatesTheTermsInTheirOrder) {
    // One coefficient per term, each a power of two, so the sum shows which term took which.
    TPolynomial cx{}, cy{};
    for (int i = 0; i < 15; ++i)
        cx[i] = std::ldexp(1.0, i);
    cy[13] = 1; // x y³
    TDoublePoint r;
    // Terms run by rising degree and, within a degree, from the highest power of x down: 1, x, y,
    // x², xy, y², and so on up to y⁴.
    PolyEval({2, 3}, r, 4, 15, cx, cy);
    const double x = 2, y = 3;
    const double terms[15] = {1,
                              x,
                              y,
                              x * x,
                              x * y,
                              y * y,
                              x * x * x,
                              x * x * y,
                              x * y * y,
                              y * y * y,
                              x * x * x * x,
                              x * x * x * y,
                              x * x * y * y,
                              x * y * y * y,
                              y * y * y * y};
    double sum = 0;
    for (int i = 0; i < 15; ++i)
        sum += std::ldexp(1.0, i) * terms[i];
    // Every product here is a small integer times a power of two, so the sum is exact in doubles
    // and plain equality holds.
    EXPECT_EQ(r.x, sum);
    // Only cy[13] is set, so r.y is x·y³ = 2 · 27 = 54.
    EXPECT_EQ(r.y, 54);
    // With degree 1 and 3 terms only the first three coefficients 1, 2 and 4 are used: 1 + 4 + 12
    // = 17.
    PolyEval({2, 3}, r, 1, 3, cx, cy);
    EXPECT_EQ(r.x, 1 + 2 * x + 4 * y);
    // A term count of 0 yields the origin whatever the degree and coefficients.
    PolyEval({2, 3}, r, 4, 0, cx, cy);
    EXPECT_EQ(r, (TDoublePoint{0, 0}));
}

// Points of a square raster in pixel units, jittered so that no three lie on a line and no six on
// a conic.
std::vector<TDoublePoint> RasterPoints(int n, double size, unsigned seed) {
    // A fixed seed gives the same points on every run, so a failure repeats.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, size);
    std::vector<TDoublePoint> pts(n);
    for (TDoublePoint& p : pts)
        p = {u(rng), u(rng)};
    return pts;
}

// The degree of term i + 1.
int TermDegree(int i) {
    // The thresholds 1, 3, 6 and 10 are the running term counts through degrees 0 to 3; for
    // example index 5, the y² term, is degree 2.
    return i < 1 ? 0 : i < 3 ? 1 : i < 6 ? 2 : i < 10 ? 3 : 4;
}

TEST(Polynomial, ExactPolynomialsOfEveryDegreeAreRecovered) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coefficient(-1, 1);
    for (int degree = 1; degree <= 4; ++degree) {
        const int nTerms = PolyTermCount(degree);
        // Coefficients scaled so that every term contributes alike over a 4000-pixel raster.
        TPolynomial truth{}, zero{};
        for (int i = 0; i < nTerms; ++i) {
            truth[i] = coefficient(rng) / std::pow(4000.0, TermDegree(i));
        }
        // Each degree is fitted once with exactly as many points as terms and once with three
        // times as many. Both data sets are exact, so both must give back the truth.
        for (int n : {nTerms, 3 * nTerms}) {
            const std::vector<TDoublePoint> src = RasterPoints(n, 4000, 11 + degree);
            std::vector<double> values(n);
            for (int k = 0; k < n; ++k) {
                TDoublePoint r;
                // Only cx carries the polynomial, so r.x is the exact value at the point.
                PolyEval(src[k], r, degree, nTerms, truth, zero);
                values[k] = r.x;
            }
            TPolynomial fitted;
            // Slots filled with 99 beforehand mean the check below passes only if PolyFit
            // overwrites every slot, zeroing those past nTerms.
            fitted.fill(99);
            QString error;
            PolyFit(n, src.data(), values.data(), degree, nTerms, fitted, error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            // Compared in the units of a term's share of the value.
            for (int i = 0; i < 25; ++i)
                EXPECT_NEAR(fitted[i] * std::pow(4000.0, TermDegree(i)),
                            i < nTerms ? truth[i] * std::pow(4000.0, TermDegree(i)) : 0, 1e-9)
                    << "degree " << degree << " n " << n << " term " << i + 1;
        }
    }
}

// With normal noise no fit is exact, so instead of coefficients the test checks the defining
// property of a least-squares solution.
TEST(Polynomial, LeastSquaresResidualsAreOrthogonalToTheTerms) {
    const int n = 40, degree = 2, nTerms = 6;
    const std::vector<TDoublePoint> src = RasterPoints(n, 1000, 3);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> values(n);
    for (int k = 0; k < n; ++k)
        values[k] = 3 + 0.01 * src[k].x - 0.02 * src[k].y + 1e-5 * src[k].x * src[k].y + noise(rng);
    TPolynomial coef;
    QString error;
    PolyFit(n, src.data(), values.data(), degree, nTerms, coef, error);
    ASSERT_TRUE(error.isEmpty());
    // The normal equations: Σ t_i(p_k) · residual_k = 0 for every term i.
    TPolynomial unit{}, zero{};
    for (int i = 0; i < nTerms; ++i) {
        // A coefficient vector holding a single 1 makes PolyEval return the value of term i alone
        // at each point.
        unit.fill(0);
        unit[i] = 1;
        double dot = 0, scale = 0;
        for (int k = 0; k < n; ++k) {
            TDoublePoint fit, term;
            PolyEval(src[k], fit, degree, nTerms, coef, zero);
            PolyEval(src[k], term, degree, nTerms, unit, zero);
            dot += term.x * (values[k] - fit.x);
            // Terms such as x·y reach about 1e6 on this 1000-pixel raster, so the dot product is
            // divided by the summed term sizes to make the 1e-10 tolerance relative.
            scale += std::abs(term.x);
        }
        EXPECT_NEAR(dot / scale, 0, 1e-10) << "term " << i + 1;
    }
}

TEST(Polynomial, FailuresAreReportedAsText) {
    struct TCase {
        const char* what;
        std::vector<TDoublePoint> src;
        int degree;
        QString error;
    };
    // Every case is fitted with all values 1. The degree-2 message names the degree and the six
    // points it needs, and the other cases share the fixed texts. The many collinear points lie on
    // x = 3y − 3, and one place repeated also counts as collinear.
    const std::vector<TCase> cases = {
        {"five points for six terms", RasterPoints(5, 100, 1), 2,
         QStringLiteral("Dla wielomianu 2 stopnia potrzeba co najmniej 6 punktów")},
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, 1, kCollinear},
        {"many collinear points",
         {{0, 1}, {3, 2}, {6, 3}, {9, 4}, {-3, 0}, {12, 5}, {15, 6}},
         2,
         kCollinear},
        {"one place repeated", {{5, 5}, {5, 5}, {5, 5}}, 1, kCollinear},
        // x² + y² = 1 ties the terms 1, x² and y² together.
        {"six points on a circle",
         {{1, 0}, {0.5, std::sqrt(0.75)}, {-0.5, std::sqrt(0.75)}, {-1, 0}, {0, -1}, {0.6, -0.8}},
         2,
         kTooFewForDegree},
    };
    for (const TCase& c : cases) {
        const int n = static_cast<int>(c.src.size());
        std::vector<double> values(n, 1.0);
        TPolynomial coef;
        // The fill with 42 lets the too-few case show that PolyFit returns before writing any
        // coefficient; for the other failures nothing is claimed about the coefficients.
        coef.fill(42);
        QString error;
        PolyFit(n, c.src.data(), values.data(), c.degree, PolyTermCount(c.degree), coef, error);
        EXPECT_EQ(error, c.error) << c.what;
        if (n < PolyTermCount(c.degree)) {
            EXPECT_EQ(coef[0], 42) << c.what << ": the coefficients stay untouched";
        }
    }
}

// Three points not on a line fix the three degree-1 coefficients, so the fit reproduces both value
// sets to 1e-15.
TEST(Polynomial, ThreePointsFixAnAffineMapExactly) {
    const TDoublePoint src[3] = {{0, 0}, {1000, 0}, {0, 800}};
    double vx[3], vy[3];
    for (int k = 0; k < 3; ++k) {
        vx[k] = 0.25 + 1e-4 * src[k].x - 2e-5 * src[k].y;
        vy[k] = 0.9 + 3e-5 * src[k].x + 7e-5 * src[k].y;
    }
    TPolynomial cx, cy;
    QString error;
    PolyFit(3, src, vx, 1, 3, cx, error);
    ASSERT_TRUE(error.isEmpty());
    PolyFit(3, src, vy, 1, 3, cy, error);
    ASSERT_TRUE(error.isEmpty());
    for (int k = 0; k < 3; ++k) {
        TDoublePoint r;
        PolyEval(src[k], r, 1, 3, cx, cy);
        EXPECT_NEAR(r.x, vx[k], 1e-15);
        EXPECT_NEAR(r.y, vy[k], 1e-15);
    }
    // The degree-1 fit leaves the first quadratic slot and the last slot, index 24, at zero.
    EXPECT_EQ(cx[3], 0);
    EXPECT_EQ(cx[24], 0);
}

} // namespace
} // namespace corvane
