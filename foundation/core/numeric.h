#pragma once

#include <cstdint>
#include <utility>

namespace corvane {

// Modulus of the pseudo-random sequence of the drawing styles: 2^31 - 1.
inline constexpr int64_t LehmerModulus = 2147483647;

inline void SwapByteValues(uint8_t& a, uint8_t& b) {
    std::swap(a, b);
}
inline void SwapIntegers(int32_t& a, int32_t& b) {
    std::swap(a, b);
}
inline void SwapPointers(void*& a, void*& b) {
    std::swap(a, b);
}
inline void SwapSingles(float& a, float& b) {
    std::swap(a, b);
}
inline void SwapDoubles(double& a, double& b) {
    std::swap(a, b);
}
inline void SwapCoordValues(double& a, double& b) {
    std::swap(a, b);
}

// Every bit of mask set in flags.
inline bool AllFlagsSet(int32_t flags, int32_t mask) {
    return (flags & mask) == mask;
}
inline bool AnyFlagSet(int32_t flags, int32_t mask) {
    return (flags & mask) != 0;
}
inline void SetFlags(int32_t& flags, int32_t mask, bool value) {
    flags = value ? (flags | mask) : (flags & ~mask);
}

// Byte reversal for the big-endian fields of shapefile headers.
uint32_t SwapByteOrder32(uint32_t v);
int32_t SwapByteOrderInt(int32_t v);
uint16_t SwapByteOrder16(uint16_t v);

// Round((a + b) / 2), halves to even.
int32_t RoundedMidpoint(int32_t a, int32_t b);
// hi above hi, lo below lo, otherwise rounded; NaN raises EConvertError.
int32_t ClampRound(double x, int32_t lo, int32_t hi);

double DegToRad(double x);
double RadToDeg(double x);
// Typographic points to tenths of a millimetre.
double Pt2LM(double x);

// Direction of (dx, dy) clockwise from +y, in [0, 2*pi).
double Azimuth(double dx, double dy);
// Quadrant (clockwise from +y, 0..3) of the vector and the tangent ratio inside it.
void PointQuadrant(double x, double y, int32_t& q, double& t);
// Quadrant of an angle and the tangent of its remainder; a negative angle gives a negative
// quadrant.
void AngleQuadrant(double angle, int32_t& q, double& t);

// The four parameters of the logistic transition: from a to b with its midpoint at c, steepness d.
struct TLogit4Params {
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
};
double LogisticStep(double x);
double LogisticBlend(double x, double a, double b);
double Logit4(double x, const TLogit4Params& p);

} // namespace corvane
