/*
 * Formats doubles in a general format and strictly parses floats and integers from text.
 * FloatToStrGeneral deals with NaN, infinities and zero itself. For other values it asks
 * FloatToStrForms for a fixed-point and an exponent rendering of the same rounded digits, and
 * chooses one by the decimal exponent. The parsers trim spaces and check the whole text by hand.
 * The float parser passes a rebuilt ASCII string with '.' to std::from_chars, and the integer
 * parser accumulates digits with an overflow check.
 */
#include "foundation/text/number_text.h"

#include "foundation/text/locale_service.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace corvane {

namespace {} // namespace

QString FloatToStrGeneral(double x, QChar decimalSeparator) {
    // Uses 15 significant digits and no minimum exponent width.
    return FloatToStrGeneral(x, decimalSeparator, kGeneralPrecision, 0);
}

TFloatForms FloatToStrForms(double x, QChar decimalSeparator, int precision, int exponentDigits) {
    // d.ddd…e±x, rounded to the significant digits by the exact binary value.
    char buf[64];
    // Asking for precision - 1 digits after the point gives precision significant digits: 1234.5
    // with precision 3 fills buf with "1.23e+03".
    const auto res =
        std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision - 1);
    const std::string sci(buf, res.ptr);
    const size_t ePos = sci.find('e');
    // Reads the signed exponent after 'e', so "e+03" gives 3; stoi accepts the leading '+'.
    const int e = std::stoi(sci.substr(ePos + 1));
    const bool negative = sci[0] == '-';
    std::string ascii;
    for (size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.')
            ascii += sci[i];
    // Drops trailing zeros of the mantissa but always keeps one digit, so "1.00e+00" leaves "1".
    while (ascii.size() > 1 && ascii.back() == '0')
        ascii.pop_back();
    const QString sign = negative ? QStringLiteral("-") : QString();
    const QString d = QString::fromLatin1(ascii);

    TFloatForms forms;
    forms.DecimalExponent = e;
    forms.Exponent = sign + d.left(1);
    if (d.size() > 1)
        forms.Exponent += decimalSeparator + d.mid(1);
    forms.Exponent += u'E';
    if (e < 0)
        forms.Exponent += u'-';
    // Pads the exponent to at least exponentDigits digits: e = -7 with exponentDigits 2 ends in
    // "E-07". A positive exponent gets no sign.
    forms.Exponent += QString::number(std::abs(e)).rightJustified(exponentDigits, u'0');
    // With digits "123": e = -3 gives 0.00123 (two zeros after the separator), e = 4 gives 12300,
    // and e = 1 gives 12.3.
    if (e < 0)
        forms.Fixed = sign + u'0' + decimalSeparator + QString(-e - 1, u'0') + d;
    else if (d.size() <= e + 1)
        forms.Fixed = sign + d + QString(e + 1 - d.size(), u'0');
    else
        forms.Fixed = sign + d.left(e + 1) + decimalSeparator + d.mid(e + 1);
    return forms;
}

QString FloatToStrGeneral(double x, QChar decimalSeparator, int precision, int exponentDigits) {
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal to 0, so it prints without a sign.
    if (x == 0)
        return QStringLiteral("0");
    const TFloatForms forms = FloatToStrForms(x, decimalSeparator, precision, exponentDigits);
    // With precision 15, 1e15 has exponent 15 and prints as "1E15". 1e-5 stays "0.00001", and 1e-6
    // becomes "1E-6" when exponentDigits is 0.
    return forms.DecimalExponent >= -5 && forms.DecimalExponent < precision ? forms.Fixed
                                                                            : forms.Exponent;
}

QString FloatToStrDot(double x) {
    return FloatToStrGeneral(x, u'.');
}

bool TryStrToFloatSep(QStringView s, QChar decimalSeparator, double& x) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    if (b == e)
        return false;

    // Rebuilt as plain ASCII with '.' so that the conversion never sees the C locale.
    std::string text;
    qsizetype i = b;
    // Copies only one leading sign; in "+-1" the loop stops at the second sign with no mantissa
    // digits, and parsing fails.
    if (s[i] == u'+' || s[i] == u'-')
        text += static_cast<char>(s[i++].unicode());
    int mantissaDigits = 0;
    bool point = false;
    for (; i < e; ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            text += static_cast<char>(c.unicode());
            ++mantissaDigits;
        } else if (c == decimalSeparator && !point) {
            text += '.';
            point = true;
        } else {
            break;
        }
    }
    // A digit on one side of the separator is enough, so ".5" and "5." parse; "." and "-," do not.
    if (mantissaDigits == 0)
        return false;
    if (i < e && (s[i] == u'e' || s[i] == u'E')) {
        text += 'e';
        ++i;
        if (i < e && (s[i] == u'+' || s[i] == u'-'))
            text += static_cast<char>(s[i++].unicode());
        int expDigits = 0;
        for (; i < e && s[i] >= u'0' && s[i] <= u'9'; ++i, ++expDigits)
            text += static_cast<char>(s[i].unicode());
        if (expDigits == 0)
            return false;
    }
    if (i != e)
        return false;

    const char* first = text.data();
    // from_chars takes no leading '+', so the sign is skipped; when present, it is always the
    // first character of text.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto res = std::from_chars(first, text.data() + text.size(), value);
    if (res.ptr != text.data() + text.size())
        return false;
    // Out of range: from_chars leaves value alone; the conversion error of the platform is a
    // failure here as well.
    if (res.ec != std::errc())
        return false;
    // Writes x only on success; every false return leaves it unchanged.
    x = value;
    return true;
}

bool TryStrToFloatDot(QStringView s, double& x) {
    return TryStrToFloatSep(s, u'.', x);
}

bool TryStrToFloatLocale(const QString& s, double& x) {
    return LocaleTryStrToFloat(s, x);
}

bool TryStrToInt64Strict(QStringView s, int64_t& x) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    bool negative = false;
    if (b < e && (s[b] == u'+' || s[b] == u'-'))
        negative = s[b++] == u'-';
    // Fails for a sign alone or an empty or all-space string; spaces between digits fail in the
    // digit check.
    if (b == e)
        return false;
    // The negative bound is one larger, so "-9223372036854775808" is accepted and
    // "9223372036854775808" is not.
    const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    uint64_t v = 0;
    for (qsizetype i = b; i < e; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        const unsigned digit = s[i].unicode() - u'0';
        // v * 10 + digit stays within limit exactly when v <= (limit - digit) / 10 in integer
        // division, so the check runs before the multiply and the accumulator never wraps.
        if (v > (limit - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    // 0 - v is done in unsigned arithmetic, so a magnitude of 2^63 becomes the lowest Int64
    // without signed overflow.
    x = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool TryStrToIntStrict(QStringView s, int32_t& x) {
    int64_t v;
    if (!TryStrToInt64Strict(s, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    x = static_cast<int32_t>(v);
    return true;
}

QString FixDecimalSeparator(const QString& s) {
    const QChar sep = LocaleDecimalSeparator();
    QString result = s;
    QChar from;
    if (sep == u'.')
        from = u',';
    else if (sep == u',')
        from = u'.';
    else
        return result;
    // Changes only the first wrong separator: under '.', "1,234,5" becomes "1.234,5".
    const qsizetype i = result.indexOf(from);
    if (i >= 0)
        result[i] = sep;
    return result;
}

} // namespace corvane
