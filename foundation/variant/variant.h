#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace corvane {

// Type codes of variant values, as the binary formats store them.
enum TVarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varBoolean = 11,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 256,
    varUString = 258,
};

// A tagged value: empty, null, an integer or floating type, Boolean, currency, date, a
// single-byte string (bytes, as BLOBs and geometry blobs travel) or a UTF-16 string. Integer
// kinds, Boolean and currency (scaled by 10 000) keep their value as an Int64, the floating kinds
// and dates as a double.
class TVariant {
public:
    TVariant() = default;
    explicit TVariant(bool v) : m_type(varBoolean), m_value(int64_t(v ? 1 : 0)) {}
    explicit TVariant(int32_t v) : m_type(varInteger), m_value(int64_t(v)) {}
    explicit TVariant(int64_t v) : m_type(varInt64), m_value(v) {}
    explicit TVariant(double v) : m_type(varDouble), m_value(v) {}
    explicit TVariant(float v) : m_type(varSingle), m_value(double(v)) {}
    TVariant(const QString& v) : m_type(varUString), m_value(v) {}
    TVariant(const char*) = delete;

    static TVariant Null();
    static TVariant FromShortInt(int8_t v) { return Make(varShortInt, int64_t(v)); }
    static TVariant FromSmallint(int16_t v) { return Make(varSmallint, int64_t(v)); }
    static TVariant FromByte(uint8_t v) { return Make(varByte, int64_t(v)); }
    static TVariant FromWord(uint16_t v) { return Make(varWord, int64_t(v)); }
    static TVariant FromLongWord(uint32_t v) { return Make(varLongWord, int64_t(v)); }
    static TVariant FromUInt64(uint64_t v);
    // The value times 10 000.
    static TVariant FromCurrencyScaled(int64_t scaled) { return Make(varCurrency, scaled); }
    // Days since 1899-12-30.
    static TVariant FromDate(double days) { return Make(varDate, days); }
    static TVariant FromAnsiString(const QByteArray& bytes);
    static TVariant FromOleStr(const QString& s);

    uint16_t VarType() const { return m_type; }
    bool IsEmpty() const { return m_type == varEmpty; }
    bool IsNull() const { return m_type == varNull; }
    bool IsInteger() const;
    bool IsFloat() const { return m_type == varSingle || m_type == varDouble; }
    bool IsText() const;

    // The stored value, for the kinds that keep it that way (0, 0.0 or empty otherwise).
    int64_t IntValue() const;
    uint64_t UInt64Value() const;
    double DoubleValue() const;
    bool BoolValue() const { return IntValue() != 0; }
    QString StringValue() const;
    QByteArray BytesValue() const;

    // The value as text: decimal integers, the general float format and dates of the user's
    // locale, "True" or "False", strings as they are; empty for empty and null.
    QString ToText() const;

    // Same type and same stored value.
    friend bool operator==(const TVariant&, const TVariant&) = default;

private:
    using TValue = std::variant<std::monostate, int64_t, uint64_t, double, QString, QByteArray>;
    template <typename T> static TVariant Make(uint16_t type, T value) {
        TVariant v;
        v.m_type = type;
        v.m_value = std::move(value);
        return v;
    }

    uint16_t m_type = varEmpty;
    TValue m_value;
};

using TArrayOfVariant = std::vector<TVariant>;
using TArrayOfArrayOfVariant = std::vector<TArrayOfVariant>;

// Compares two variants of the same type by value (numbers numerically with NaN last and equal to
// NaN, Booleans false first, texts by the user's locale): 0 when equal, 1 when a is greater,
// otherwise -1.
int CompareSameTypeValues(const TVariant& a, const TVariant& b);

} // namespace corvane
