/*
 * Implements the variant value. Integers, Boolean and currency are stored as Int64, unsigned
 * 64-bit values as UInt64, floats and dates as double, and strings as QString or bytes. The
 * accessors read whichever alternative is held and convert between byte and UTF-16 strings through
 * the ANSI codec. ToText turns each type into locale-dependent text, and CompareSameTypeValues
 * orders two values of one type with NaN last.
 */
#include "foundation/variant/variant.h"

#include "foundation/text/locale_service.h"
#include "foundation/text/text_codec.h"

#include <cmath>
#include <cstdlib>

namespace corvane {

namespace {

QString CurrencyText(int64_t scaled) {
    const bool negative = scaled < 0;
    // Magnitude as unsigned so that the lowest Int64 does not overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : scaled;
    QString text = QString::number(magnitude / 10000);
    // Writes four zero-padded fraction digits and then drops trailing zeros: 12 345 scaled prints
    // 1, separator, 2345; 15 000 prints 1, separator, 5; 20 000 prints 2.
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QChar(u'0'));
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += LocaleDecimalSeparator() + fraction;
    // The sign goes before the whole text, so -5000 scaled prints as "-0", separator, "5".
    return negative ? u'-' + text : text;
}

template <typename T> int Sign3(const T& a, const T& b) {
    if (a == b)
        return 0;
    return a > b ? 1 : -1;
}

// NaN after every number and equal to NaN, so that sorting and finding values stay one order.
int CompareFloats(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
    return Sign3(a, b);
}

} // namespace

TVariant TVariant::Null() {
    TVariant v;
    v.m_type = varNull;
    return v;
}

TVariant TVariant::FromUInt64(uint64_t v) {
    return Make(varUInt64, v);
}

TVariant TVariant::FromAnsiString(const QByteArray& bytes) {
    return Make(varString, bytes);
}

TVariant TVariant::FromOleStr(const QString& s) {
    return Make(varOleStr, s);
}

bool TVariant::IsInteger() const {
    switch (m_type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return true;
    default:
        return false;
    }
}

bool TVariant::IsText() const {
    return m_type == varString || m_type == varUString || m_type == varOleStr;
}

int64_t TVariant::IntValue() const {
    if (const int64_t* v = std::get_if<int64_t>(&m_value))
        return *v;
    if (const uint64_t* v = std::get_if<uint64_t>(&m_value))
        return static_cast<int64_t>(*v);
    return 0;
}

uint64_t TVariant::UInt64Value() const {
    if (const uint64_t* v = std::get_if<uint64_t>(&m_value))
        return *v;
    // An Int64 value converts modulo 2^64, so -1 reads as the largest UInt64.
    return static_cast<uint64_t>(IntValue());
}

double TVariant::DoubleValue() const {
    if (const double* v = std::get_if<double>(&m_value))
        return *v;
    // Integer kinds are not converted here, so an Int64 value gives 0.
    return 0;
}

QString TVariant::StringValue() const {
    if (const QString* v = std::get_if<QString>(&m_value))
        return *v;
    if (const QByteArray* v = std::get_if<QByteArray>(&m_value))
        return DecodeAnsi(*v);
    return QString();
}

QByteArray TVariant::BytesValue() const {
    if (const QByteArray* v = std::get_if<QByteArray>(&m_value))
        return *v;
    if (const QString* v = std::get_if<QString>(&m_value))
        return EncodeAnsi(*v);
    return QByteArray();
}

QString TVariant::ToText() const {
    switch (m_type) {
    case varEmpty:
    case varNull:
        return QString();
    case varBoolean:
        return BoolValue() ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle:
    case varDouble:
        return LocaleFloatToStr(DoubleValue());
    case varCurrency:
        // Currency keeps its Int64 scaled by 10 000, and CurrencyText does the division.
        return CurrencyText(IntValue());
    case varDate:
        return LocaleDateTimeToStr(DoubleValue());
    case varUInt64:
        // UInt64 gets its own case because IntValue would wrap values above the Int64 maximum.
        return QString::number(UInt64Value());
    case varString:
    case varUString:
    case varOleStr:
        return StringValue();
    default:
        // IsInteger covers the remaining integer kinds; any other type code gives empty text.
        if (IsInteger())
            return QString::number(IntValue());
        return QString();
    }
}

// Only a's type picks the comparison. b is read with the same accessor, so a b of another kind
// reads as 0, 0.0 or empty.
int CompareSameTypeValues(const TVariant& a, const TVariant& b) {
    switch (a.VarType()) {
    case varEmpty:
    case varNull:
        return 0;
    case varSingle:
    case varDouble:
    case varDate:
        return CompareFloats(a.DoubleValue(), b.DoubleValue());
    case varUInt64:
        return Sign3(a.UInt64Value(), b.UInt64Value());
    case varString:
    case varUString:
    case varOleStr: {
        const int c = LocaleCompareStr(a.StringValue(), b.StringValue());
        // Reduces the locale comparison to -1, 0 or 1.
        return c == 0 ? 0 : (c > 0 ? 1 : -1);
    }
    default:
        // Integer kinds, Boolean and currency compare as Int64, so false sorts before true.
        return Sign3(a.IntValue(), b.IntValue());
    }
}

} // namespace corvane
