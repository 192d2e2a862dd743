/*
 * Converts any variant to a legal value kind and converts legal values between kinds. Variant2Type
 * first legalizes its input with VariantLegalize, then ConvertLegal picks a path by target kind,
 * through TextOf, the text parsers or NumberOf. The helpers at the end decide which kinds an
 * argument may take, how numeric kinds widen and how signature letters map to kinds.
 */
#include "tables/unidata.h"

#include "foundation/core/errors.h"
#include "foundation/text/locale_service.h"
#include "foundation/core/math_errors.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_codec.h"
#include "foundation/variant/variant_errors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

namespace corvane {

namespace {

// 2^63, the first double beyond Int64.
constexpr double kInt64Limit = 9223372036854775808.0;

bool IsIntegerStorage(uint16_t t) {
    return t == varSmallint || t == varInteger || (t >= varShortInt && t <= varUInt64);
}

// The value of a legal numeric, date or Boolean kind as a double (TRUE is -1).
double NumberOf(const TVariant& v) {
    // Expects a legal value: INTEGER by IntValue, BOOL as -1 or 0, and every other kind, date
    // included, by DoubleValue.
    switch (v.VarType()) {
    case kUniInteger:
        return double(v.IntValue());
    case kUniBool:
        return v.BoolValue() ? -1.0 : 0.0;
    default:
        return v.DoubleValue();
    }
}

TVariant FromBool(bool b) {
    return TVariant(b);
}

TVariant RoundToInteger(double x) {
    // nearbyint rounds in the current mode, halves to even by default, so 2.5 gives 2 and 3.5
    // gives 4; the negated range test also rejects NaN, and 2^63 itself is out of range.
    const double r = std::nearbyint(x);
    if (!(r >= -kInt64Limit && r < kInt64Limit))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return TVariant(int64_t(r));
}

double DateFromDateTime(const QDateTime& dt) {
    // With 1899-12-30 as day 0, 1899-12-29 06:00 gives -1 days and 0.25 of a day, so -1.25;
    // 1900-01-01 06:00 gives 2.25.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the day counts down while the time of day still counts up.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

// A date, a date and time, or a time in the user's formats.
bool TryTextToDate(const QString& text, double& days) {
    const TFormatSettings fs = CurrentFormatSettings();
    const QString s = text.trimmed();
    // The combined date and time format is tried first, then the date alone (whole days), then the
    // time alone, which gives a fraction of day 0.
    const QDateTime dt = fs.Locale.toDateTime(s, fs.ShortDateFormat + u' ' + fs.LongTimeFormat);
    if (dt.isValid()) {
        days = DateFromDateTime(dt);
        return true;
    }
    const QDate d = fs.Locale.toDate(s, fs.ShortDateFormat);
    if (d.isValid()) {
        days = double(QDate(1899, 12, 30).daysTo(d));
        return true;
    }
    const QTime t = fs.Locale.toTime(s, fs.LongTimeFormat);
    if (t.isValid()) {
        days = t.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    return false;
}

bool TryTextToBool(const QString& text, bool& b) {
    const QString s = text.trimmed();
    if (s.compare(u"True", Qt::CaseInsensitive) == 0) {
        b = true;
        return true;
    }
    if (s.compare(u"False", Qt::CaseInsensitive) == 0) {
        b = false;
        return true;
    }
    double x;
    // Any number counts too, in the user's format or with a dot: "0" is FALSE, "-1" or "2" is
    // TRUE.
    if (TryStrToFloatLocale(s, x) || TryStrToFloatDot(s, x)) {
        b = x != 0;
        return true;
    }
    return false;
}

QString TextOf(const TVariant& v) {
    switch (v.VarType()) {
    case kUniBool:
        // TRUE becomes "1" here although its number is -1; a blob's bytes are read as ANSI text.
        return v.BoolValue() ? QStringLiteral("1") : QStringLiteral("0");
    case kUniBlob:
        return DecodeAnsi(v.BytesValue());
    default:
        return v.ToText();
    }
}

TVariant TextToNumber(const QString& text) {
    double x;
    // Only the dot form is accepted, unlike the Boolean parse, which tries the user's format
    // first.
    if (!TryStrToFloatDot(text, x))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return TVariant(x);
}

TVariant TextToInteger(const QString& text) {
    int32_t x;
    if (!TryStrToIntStrict(text, x))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return TVariant(int64_t(x));
}

// A byte string that holds no number fails as a variant conversion, not as a text one.
TVariant BlobToNumeric(const TVariant& v, uint16_t t) {
    try {
        return t == kUniNumber ? TextToNumber(TextOf(v)) : TextToInteger(TextOf(v));
    } catch (const EConvertError&) {
        RaiseVariantTypeCast(kUniBlob, t);
    }
}

// A legal, non-null value as kind t.
TVariant ConvertLegal(const TVariant& v, uint16_t t) {
    const uint16_t from = v.VarType();
    // A value already of kind t is returned as it is, with no round trip through text or number.
    if (from == t)
        return v;
    const bool textual = from == kUniText || from == kUniBlob;
    switch (t) {
    case kUniText:
        return TVariant(TextOf(v));
    case kUniBlob:
        return TVariant::FromAnsiString(EncodeAnsi(TextOf(v)));
    case kUniNumber:
        // A blob is tested before the other textual kind so that its parse failure is reported as
        // a variant cast from BLOB.
        if (from == kUniBlob)
            return BlobToNumeric(v, t);
        if (textual)
            return TextToNumber(TextOf(v));
        return TVariant(NumberOf(v));
    case kUniInteger:
        if (from == kUniBlob)
            return BlobToNumeric(v, t);
        if (textual)
            return TextToInteger(TextOf(v));
        // TRUE becomes -1, as in NumberOf; any other number goes through RoundToInteger, which
        // raises for NaN and for values beyond Int64.
        if (from == kUniBool)
            return TVariant(int64_t(v.BoolValue() ? -1 : 0));
        return RoundToInteger(NumberOf(v));
    case kUniDate: {
        if (!textual)
            // A Boolean counts as 1 or 0 here.
            return TVariant::FromDate(from == kUniBool ? (v.BoolValue() ? 1.0 : 0.0) : NumberOf(v));
        double days;
        if (!TryTextToDate(TextOf(v), days))
            RaiseVariantTypeCast(from, varDate);
        return TVariant::FromDate(days);
    }
    case kUniBool: {
        if (!textual)
            return FromBool(NumberOf(v) != 0);
        bool b;
        if (!TryTextToBool(TextOf(v), b))
            RaiseVariantTypeCast(from, varBoolean);
        return FromBool(b);
    }
    case kUniNull:
        return TVariant::Null();
    default:
        RaiseVariantTypeCast(from, t);
    }
}

} // namespace

uint16_t LegalUnitype(uint16_t varType) {
    // Integer storage of any width and sign is INTEGER, date, Boolean and the two string kinds
    // keep their own code, and every kind not listed is kUniNull.
    if (IsIntegerStorage(varType))
        return kUniInteger;
    switch (varType) {
    case varSingle:
    case varDouble:
    case varCurrency:
        return kUniNumber;
    case varDate:
    case varBoolean:
    case varString:
    case varUString:
        return varType;
    default:
        return kUniNull;
    }
}

QString TUnidata::TypeName() const {
    return UnitypeName(GetTyp(), QStringLiteral("null"));
}

bool TUnidata::HasValidNumber() const {
    const uint16_t t = GetTyp();
    return t == kUniInteger || t == kUniNumber;
}

void TUnidata::VariantLegalize(const TVariant& anyVariant) {
    const uint16_t from = anyVariant.VarType();
    const uint16_t to = LegalUnitype(from);
    // A kind that is already legal is kept unchanged; otherwise the code LegalUnitype chose
    // decides how the value is rebuilt.
    if (to == from) {
        V = anyVariant;
        return;
    }
    switch (to) {
    case kUniInteger:
        // An unsigned value beyond Int64 keeps its magnitude as a NUMBER.
        if (from == varUInt64 && anyVariant.UInt64Value() > uint64_t(INT64_MAX))
            V = TVariant(double(anyVariant.UInt64Value()));
        else
            V = TVariant(anyVariant.IntValue());
        break;
    case kUniNumber:
        V = from == varCurrency ? TVariant(double(anyVariant.IntValue()) / 10000.0)
                                : TVariant(anyVariant.DoubleValue());
        break;
    default:
        // Every kind without a legal counterpart becomes Null rather than raising.
        V = TVariant::Null();
        break;
    }
}

void TUnidata::CopyContents(TUnidata* dest) const {
    dest->VariantLegalize(V);
}

void TUnidata::Convert(uint16_t t) {
    // A null value stays null; a failing conversion raises before V is assigned, so V keeps its
    // old value.
    if (!IsNull())
        V = Variant2Type(V, t);
}

void TUnidata::ConvertOrNull(uint16_t t) {
    // Null values and values already of kind t are left alone; only EVariantError is caught, so
    // other exception types still propagate.
    if (IsNull() || GetTyp() == t)
        return;
    try {
        V = Variant2Type(V, t);
    } catch (const EVariantError&) {
        SetNull();
    }
}

bool TUnidata::UnitypesConvertibleStrict(uint16_t actual, uint16_t required) {
    // A null requirement, as a blank signature letter gives, accepts anything; NUMBER and BOOL
    // also accept INTEGER, TEXT accepts NUMBER, DATE, BOOL and INTEGER, and any other requirement
    // only its own kind.
    switch (required) {
    case kUniNull:
        return true;
    case kUniNumber:
        return actual == kUniNumber || actual == kUniInteger;
    case kUniBool:
        return actual == kUniBool || actual == kUniInteger;
    case kUniText:
        return actual == kUniText || actual == kUniNumber || actual == kUniDate ||
               actual == kUniBool || actual == kUniInteger;
    default:
        return actual == required;
    }
}

uint16_t TUnidata::WidenNumericUnitype(uint16_t a, uint16_t b) {
    // INTEGER with INTEGER stays INTEGER, INTEGER with NUMBER widens to NUMBER, and any
    // non-numeric kind gives kUniNull.
    const auto numeric = [](uint16_t t) { return t == kUniInteger || t == kUniNumber; };
    if (!numeric(a) || !numeric(b))
        return kUniNull;
    return a == kUniInteger && b == kUniInteger ? kUniInteger : kUniNumber;
}

TVariant TUnidata::Variant2Type(const TVariant& v, uint16_t t) {
    // Null and empty convert only to TEXT, as an empty string; any other target raises a variant
    // cast error.
    if (v.IsNull() || v.IsEmpty()) {
        if (t == kUniText)
            return TVariant(QString());
        RaiseVariantTypeCast(v.VarType(), t);
    }
    TUnidata legal;
    legal.VariantLegalize(v);
    // An input whose kind has no legal counterpart raises here instead of converting as Null.
    if (legal.IsNull())
        RaiseVariantTypeCast(v.VarType(), t);
    return ConvertLegal(legal.V, t);
}

QString UnitypeName(uint16_t code, const QString& nullName) {
    switch (code) {
    case kUniInteger:
        return QStringLiteral("INTEGER");
    case kUniNumber:
        return QStringLiteral("NUMBER");
    case kUniDate:
        return QStringLiteral("DATE");
    case kUniBool:
        return QStringLiteral("BOOL");
    case kUniText:
        return QStringLiteral("TEXT");
    case kUniBlob:
        return QStringLiteral("BLOB");
    case kUniNull:
        return nullName;
    default:
        // A code outside the legal kinds is named by its variant type text with " (illegal)"
        // appended.
        return VarTypeAsText(code) + QStringLiteral(" (illegal)");
    }
}

uint16_t SignatureCharToType(QChar c) {
    switch (c.unicode()) {
    case u'I':
        return kUniInteger;
    case u'T':
        return kUniText;
    case u'F':
        return kUniNumber;
    case u'B':
        return kUniBlob;
    case u'D':
        return kUniDate;
    default:
        // A blank or unknown letter gives kUniNull, which UnitypesConvertibleStrict accepts for
        // any kind; no letter stands for BOOL.
        return kUniNull;
    }
}

TExtUnitype TExtUnitype::Create(uint16_t vt) {
    // Any code outside the listed values becomes kUniNull.
    const bool kept =
        (vt >= 2 && vt <= 7) || vt == 11 || (vt >= 16 && vt <= 21) || vt == 256 || vt == 258;
    return TExtUnitype{kept ? vt : kUniNull};
}

bool TExtUnitype::IsNumeric() const {
    // Create keeps 7, 11, 256 and 258, but this test does not count them as numeric.
    return (T >= 2 && T <= 6) || (T >= 16 && T <= 21);
}

uint16_t TExtUnitype::Legalised() const {
    return LegalUnitype(T);
}

} // namespace corvane
