#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace corvane {

// The general float format: 15 significant digits without trailing zeros, fixed-point for decimal
// exponents -5..14 and otherwise d.dddE[-]x (1E19, 1.5E-10); "NAN", "INF" and "-INF".
QString FloatToStrGeneral(double x, QChar decimalSeparator);
// The same with precision significant digits (fixed-point for decimal exponents -5 up to
// precision - 1) and at least exponentDigits digits in an exponent.
QString FloatToStrGeneral(double x, QChar decimalSeparator, int precision, int exponentDigits);
// A finite x with precision significant digits in fixed-point and in exponent form (at least
// exponentDigits digits after 'E'); the general format is one of the two.
struct TFloatForms {
    QString Fixed;
    QString Exponent;
    int DecimalExponent = 0;
};
TFloatForms FloatToStrForms(double x, QChar decimalSeparator, int precision, int exponentDigits);
constexpr int kGeneralPrecision = 15;
// The general format with '.', whatever the locale: the form numbers are stored in.
QString FloatToStrDot(double x);

// The whole of s (spaces around it allowed) as a number: optional sign, digits with at most one
// decimalSeparator, optional exponent.
bool TryStrToFloatSep(QStringView s, QChar decimalSeparator, double& x);
bool TryStrToFloatDot(QStringView s, double& x);
// With the locale's decimal separator; false for anything that is not a number.
bool TryStrToFloatLocale(const QString& s, double& x);
// The whole of s (spaces around it allowed) as a decimal integer with an optional sign.
bool TryStrToIntStrict(QStringView s, int32_t& x);
bool TryStrToInt64Strict(QStringView s, int64_t& x);

// Under a locale whose decimal separator is '.', the first ',' becomes '.'; under ',' the first
// '.' becomes ','; other separators leave s alone.
QString FixDecimalSeparator(const QString& s);

} // namespace corvane
