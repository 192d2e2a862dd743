/*
 * Implements the operators and built-in functions of TUnidata, plus the value comparison and the
 * operation-shape table. Each public Apply method handles null operands itself. It then runs a
 * worker (Op0, Op1, Op2, ImageOp0, ImageOpImage, or an inline lambda for LOGIT4) inside Guarded,
 * which turns any exception, including the local TOpFailed raised by Fail, into a null result.
 * Workers overwrite the first operand in place. They read numbers through TryNumber and Num and
 * store floating results through SetFloat, which rejects non-finite values and raised FP flags.
 * ReportText then gives the caller the text cost, either the worker's own count or the length of a
 * text result.
 */
#include "tables/unidata_ops.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/text/locale_service.h"
#include "foundation/text/number_text.h"
#include "foundation/text/strings.h"
#include "foundation/text/text_codec.h"
#include "foundation/text/text_search.h"
#include "graphics/geom_object.h"
#include "tables/token_kind.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <bitset>
#include <cfenv>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace corvane {

namespace {

using K = TTokenKind;

// Whatever makes an operation fail; the methods turn it into null.
struct TOpFailed {};

// Raises the local failure marker. Guarded catches it and nulls the value, so no Apply caller ever
// sees it.
[[noreturn]] void Fail() {
    throw TOpFailed{};
}

// 2^63 as a double. Doubles at or above it exceed every Int64, and doubles below its negative are
// smaller than every Int64.
constexpr double kInt64Limit = 9223372036854775808.0;
// The calendar of date values: 0001-01-01 to 9999-12-31.
constexpr double kDayBeforeCalendar = -693594.0;
// Both bounds are exclusive in InCalendar, so only day numbers strictly between them are accepted.
constexpr double kDayAfterCalendar = 2958466.0;

// Workers take this null operand in place of a null pointer, so they always receive a reference.
const TUnidata kNullOperand;

// A BLOB is read through StringValue just like a TEXT, both for comparison and for number parsing.
bool IsTextual(uint16_t t) {
    return t == kUniText || t == kUniBlob;
}

// For doubles, a NaN is neither equal nor greater and so gives -1. CompareUnidata therefore
// excludes NaN before calling this.
template <typename T> int Sign3(T a, T b) {
    return a == b ? 0 : (a > b ? 1 : -1);
}

bool TryTextNumber(const QString& s, double& x) {
    return TryStrToFloatDot(s, x) || TryStrToFloatLocale(s, x);
}

// The value as a number: a DATE gives its day number, a BOOL -1 or 0, a text is read as a number.
bool TryNumber(const TUnidata& u, double& x) {
    const TVariant& v = u.V;
    switch (v.VarType()) {
    case kUniInteger:
        x = double(v.IntValue());
        return true;
    case kUniNumber:
    case kUniDate:
        x = v.DoubleValue();
        return true;
    case kUniBool:
        // A true BOOL reads as -1, not 1. So TRUE + 1 goes through Num on both sides and gives the
        // double 0.
        x = v.BoolValue() ? -1.0 : 0.0;
        return true;
    case kUniText:
    case kUniBlob:
        return TryTextNumber(v.StringValue(), x);
    default:
        return false;
    }
}

// The operation fails when TryNumber cannot read the value, for example a null or a text such as
// "abc".
double Num(const TUnidata& u) {
    double x;
    if (!TryNumber(u, x))
        Fail();
    return x;
}

// Halves to even; beyond Int64 is a failure.
int64_t Rounded(const TUnidata& u) {
    // An INTEGER bypasses the double, so large values keep every bit. Any other kind is read by
    // Num and then rounded.
    return u.GetTyp() == kUniInteger ? u.V.IntValue() : Round(Num(u));
}

int64_t Truncated(const TUnidata& u) {
    return u.GetTyp() == kUniInteger ? u.V.IntValue() : Trunc(Num(u));
}

// TEXT as it is, BOOL as True or False, the rest in the user's locale.
QString Text(const TUnidata& u) {
    return u.V.ToText();
}

// A BOOL is taken directly. Any other kind goes through Variant2Type, whose impossible conversions
// raise, and Guarded turns that into null.
bool Truth(const TUnidata& u) {
    if (u.GetTyp() == kUniBool)
        return u.V.BoolValue();
    return TUnidata::Variant2Type(u.V, kUniBool).BoolValue();
}

// A floating-point fault is read from the result and the exception flags, never trapped.
template <typename F> void SetFloat(TUnidata& u, F compute) {
    // Flags are cleared first so that only faults raised by compute are seen. Inexact and
    // underflow results are still accepted. For example, sqrt(-4) gives NaN and fails.
    std::feclearexcept(FE_ALL_EXCEPT);
    const double x = compute();
    if (!std::isfinite(x) || std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW))
        Fail();
    u.V = TVariant(x);
}

bool InCalendar(double day) {
    return day > kDayBeforeCalendar && day < kDayAfterCalendar;
}

// Before the epoch the day counts down while the time of day still counts up.
QDateTime DateTimeOf(double day) {
    if (!InCalendar(day))
        Fail();
    const double whole = std::trunc(day);
    // The time comes from the magnitude of the fraction. It is rounded to milliseconds and capped
    // one millisecond before midnight, so it never rolls into the next day. For example, day -1.25
    // gives 1899-12-29 at 06:00.
    const qint64 ms = std::min<qint64>(std::llround(std::fabs(day - whole) * 86400000.0), 86399999);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)),
                     QTime(0, 0).addMSecs(static_cast<int>(ms)), Qt::UTC);
}

QString LowerCase(const QString& s) {
    QString result = s;
    QChar* out = result.data();
    // Walks the UTF-16 units and treats a valid high/low pair as one code point. A mapping is
    // written only when it keeps the same number of units, so the length never changes. A lone
    // surrogate is handled as a single unit.
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result[i];
        if (c.isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate()) {
            const char32_t low = QChar::toLower(QChar::surrogateToUcs4(c, result[i + 1]));
            if (QChar::requiresSurrogates(low)) {
                out[i] = QChar(QChar::highSurrogate(low));
                out[i + 1] = QChar(QChar::lowSurrogate(low));
            }
            ++i;
        } else {
            const char32_t low = QChar::toLower(c.unicode());
            if (!QChar::requiresSurrogates(low))
                out[i] = QChar(static_cast<char16_t>(low));
        }
    }
    return result;
}

// Trims the characters of chars, which pass through the code page as single-byte text first;
// membership is decided on whole UTF-16 units.
QString TrimChars(const QString& s, const QString& chars, bool left) {
    // The bitset has one bit for every UTF-16 unit, 8 KiB in total, and is kept on the heap.
    auto set = std::make_unique<std::bitset<65536>>();
    for (const QChar c : DecodeAnsi(EncodeAnsi(chars)))
        set->set(c.unicode());
    qsizetype b = 0;
    qsizetype e = s.size();
    // Each call trims one end only. For example, s "xxabx" with chars "x" and left set gives
    // "abx".
    if (left)
        while (b < e && set->test(s[b].unicode()))
            ++b;
    else
        while (e > b && set->test(s[e - 1].unicode()))
            --e;
    return s.mid(b, e - b);
}

QString ReplaceAll(const QString& s, const QString& what, const QString& with) {
    // An empty optional from ReplaceMatches, which is given kMaxTextResult, fails the operation.
    std::optional<QString> result = ReplaceMatches(s, what, with, kMaxTextResult);
    if (!result)
        Fail();
    return *std::move(result);
}

// Turns a three-way result into the truth of op. lesseq is the default branch, so op must already
// be relational.
bool RelationHolds(K op, int c) {
    switch (op) {
    case K::equal:
        return c == 0;
    case K::nequal:
        return c != 0;
    case K::greater:
        return c > 0;
    case K::less:
        return c < 0;
    case K::greatereq:
        return c >= 0;
    default:
        return c <= 0;
    }
}

// Relies on equal through lesseq being contiguous in TTokenKind. Any kind placed inside that range
// would count as relational here.
bool IsRelational(K op) {
    return op >= K::equal && op <= K::lesseq;
}

// Handles plus, minus and times. Two INTEGERs stay INTEGER with checked overflow, so Int64 max + 1
// becomes null. Two TEXTs concatenate under +, and a BLOB on either side fails. Every other pair
// is computed in doubles through Num, so "5" + 1 gives 6 and "5" - "2" gives 3.
void Arithmetic(TUnidata& a, K op, const TUnidata& b, qsizetype& textWritten) {
    const uint16_t ta = a.GetTyp();
    const uint16_t tb = b.GetTyp();
    if (ta == kUniInteger && tb == kUniInteger) {
        const int64_t x = a.V.IntValue();
        const int64_t y = b.V.IntValue();
        int64_t r;
        const bool overflow = op == K::plus    ? __builtin_add_overflow(x, y, &r)
                              : op == K::minus ? __builtin_sub_overflow(x, y, &r)
                                               : __builtin_mul_overflow(x, y, &r);
        if (overflow)
            Fail();
        a.V = TVariant(r);
        return;
    }
    if (ta == kUniBlob || tb == kUniBlob)
        Fail();
    if (op == K::plus && ta == kUniText && tb == kUniText) {
        const QString y = b.V.StringValue();
        QString x = a.V.StringValue();
        const qsizetype size = x.size() + y.size();
        if (size > kMaxTextResult)
            Fail();
        // The running text of a chain of + is held by the left operand alone: let go of it there
        // and it grows in its own buffer, so the chain is linear in its result.
        a.V = TVariant();
        // isDetached is true only when x alone holds the text, now that a.V has been cleared. Only
        // then can the append reuse the buffer in place.
        const bool own = x.isDetached();
        if (!own || x.capacity() < size)
            x.reserve(std::min(std::max(size, 2 * x.size()), kMaxTextResult));
        x.append(y);
        a.V = TVariant(x);
        // An owned buffer reports only the appended units. A shared text was copied in full, so
        // the whole result counts.
        textWritten = own ? y.size() : size;
        return;
    }
    const double x = Num(a);
    const double y = Num(b);
    SetFloat(a, [&] { return op == K::plus ? x + y : (op == K::minus ? x - y : x * y); });
}

// Covers the unary operators and one-argument functions of a value that is not null. The result
// replaces the value.
void Op0(TUnidata& u, K op) {
    switch (op) {
    case K::unaryminus:
        switch (u.GetTyp()) {
        case kUniInteger:
            // Negating Int64 min would overflow, so it fails rather than wrapping.
            if (u.V.IntValue() == std::numeric_limits<int64_t>::min())
                Fail();
            u.V = TVariant(-u.V.IntValue());
            return;
        case kUniDate:
            // Negating a DATE keeps it a DATE.
            u.V = TVariant::FromDate(-u.V.DoubleValue());
            return;
        default: {
            const double x = Num(u);
            u.V = TVariant(-x);
            return;
        }
        }
    case K::notop:
        u.V = TVariant(!Truth(u));
        return;
    case K::isblankfunc:
        // Only an empty TEXT is blank here. ApplyOp0 has already answered TRUE for null.
        u.V = TVariant(u.IsText() && u.V.StringValue().isEmpty());
        return;
    case K::sqrtfunc:
    case K::lnfunc:
    case K::expfunc:
    case K::absfunc:
    case K::sinfunc:
    case K::cosfunc:
    case K::tanfunc:
    case K::degreesfunc:
    case K::radiansfunc: {
        const double x = Num(u);
        // All of these are computed in doubles, so even ABS of an INTEGER gives a double. LN(0)
        // gives -inf and fails.
        SetFloat(u, [x, op] {
            switch (op) {
            case K::sqrtfunc:
                return std::sqrt(x);
            case K::lnfunc:
                return std::log(x);
            case K::expfunc:
                return std::exp(x);
            case K::absfunc:
                return std::fabs(x);
            case K::sinfunc:
                return std::sin(x);
            case K::cosfunc:
                return std::cos(x);
            case K::tanfunc:
                return std::tan(x);
            case K::degreesfunc:
                return x * 180.0 / std::numbers::pi;
            default:
                return x * 2.0 * std::numbers::pi / 360.0;
            }
        });
        return;
    }
    case K::roundfunc:
        // ROUND gives an INTEGER and halves to even: 2.5 gives 2 and 3.5 gives 4.
        u.V = TVariant(Rounded(u));
        return;
    case K::floorfunc:
    case K::ceilfunc: {
        const double x = Num(u);
        u.V = TVariant(int64_t(Trunc32(op == K::floorfunc ? std::floor(x) : std::ceil(x))));
        return;
    }
    case K::lenfunc:
        // Counts the UTF-16 units of the text form, so a number is measured as it is printed in
        // the user's locale.
        u.V = TVariant(int64_t(Text(u).size()));
        return;
    case K::upperfunc:
        u.V = TVariant(LocaleUpperCase(Text(u)));
        return;
    case K::lowerfunc:
        u.V = TVariant(LowerCase(Text(u)));
        return;
    case K::asciifunc: {
        // Accepts only a TEXT, not a BLOB or a number. The result is the code of the first UTF-16
        // unit.
        if (!u.IsText())
            Fail();
        const QString s = u.V.StringValue();
        if (s.isEmpty())
            Fail();
        u.V = TVariant(int64_t(s[0].unicode()));
        return;
    }
    case K::charfunc: {
        // CHAR rounds its argument and fails outside the Int32 range. It then keeps only the low
        // 16 bits: 65601 gives unit 65, "A", and -1 gives 0xFFFF.
        const int64_t code = Rounded(u);
        if (code < std::numeric_limits<int32_t>::min() ||
            code > std::numeric_limits<int32_t>::max())
            Fail();
        u.V = TVariant(QString(QChar(static_cast<char16_t>(code & 0xFFFF))));
        return;
    }
    case K::dayofweekfunc: {
        const double day = Num(u);
        if (!InCalendar(day))
            Fail();
        const int64_t d = static_cast<int64_t>(std::trunc(day));
        // 1899-12-30 was a Saturday.
        u.V = TVariant(int64_t(((d + 5) % 7 + 7) % 7 + 1));
        return;
    }
    default:
        return;
    }
}

void Op1(TUnidata& a, K op, const TUnidata& b, qsizetype& textWritten) {
    if (IsRelational(op)) {
        if (b.IsNull()) {
            // A null right operand counts as smaller than any value.
            a.V = TVariant(RelationHolds(op, 1));
            return;
        }
        // Some pairs have no order, such as a non-numeric text against an INTEGER. Those fail to
        // null. The left operand is never null here, because ApplyOp1 has returned first.
        const std::optional<int> c = CompareUnidata(a, b);
        if (!c)
            Fail();
        a.V = TVariant(RelationHolds(op, *c));
        return;
    }
    if (op == K::andop || op == K::orop) {
        // Short-circuits on the left operand. FALSE AND anything is FALSE, and TRUE OR anything is
        // TRUE, even when the right operand is null. Otherwise the right operand decides, and a
        // null right operand gives null.
        const bool decided = op == K::andop ? !Truth(a) : Truth(a);
        if (decided)
            a.V = TVariant(op == K::orop);
        else if (b.IsNull())
            a.SetNull();
        else
            a.V = TVariant(Truth(b));
        return;
    }
    // Only kinds that OperationShape gives to Op1 go further. Any other op leaves the value
    // unchanged.
    if (OperationShape(op).Method != TOpMethod::Op1)
        return;
    // Past relations and AND/OR, a null right operand fails the operation and gives null.
    if (b.IsNull())
        Fail();
    switch (op) {
    case K::plus:
    case K::minus:
    case K::times:
        Arithmetic(a, op, b, textWritten);
        return;
    case K::divide:
    case K::powerfunc:
    case K::logfunc:
    case K::daysdifffunc: {
        const double x = Num(a);
        const double y = Num(b);
        // A zero divisor fails before the division, so this case never depends on the FP flags.
        if (op == K::divide && y == 0)
            Fail();
        SetFloat(a, [x, y, op] {
            switch (op) {
            case K::divide:
                return x / y;
            case K::powerfunc:
                return std::pow(x, y);
            case K::logfunc:
                // LOG(x, y) is the log of x to base y, so LOG(8, 2) gives about 3. Base 1 divides
                // by zero, gives an infinity, and fails in SetFloat.
                return std::log(x) / std::log(y);
            default:
                // DAYSDIFF is a plain difference of day numbers, so it keeps any time-of-day
                // fraction.
                return x - y;
            }
        });
        return;
    }
    case K::modfunc: {
        // Both sides are rounded to INTEGER. A zero divisor leaves the left value as it was. A
        // divisor of -1 gives 0 directly, because Int64 min % -1 overflows. % takes the sign of x,
        // so MOD(-7, 3) gives -1.
        const int64_t x = Rounded(a);
        const int64_t y = Rounded(b);
        if (y == 0)
            return;
        a.V = TVariant(y == -1 ? int64_t(0) : x % y);
        return;
    }
    case K::ltrimfunc:
    case K::rtrimfunc:
        a.V = TVariant(TrimChars(Text(a), Text(b), op == K::ltrimfunc));
        return;
    case K::instrfunc:
        a.V = TVariant(int64_t(FindSubString(Text(b), Text(a), 1, false, true)));
        return;
    case K::dateformatfunc: {
        // A day outside the calendar fails in DateTimeOf. An empty optional from the formatter,
        // which is given kMaxTextResult, also fails.
        const QDateTime dt = DateTimeOf(Num(a));
        std::optional<QString> text =
            LocaleFormatDateTime(CurrentFormatSettings().Locale, dt, Text(b), kMaxTextResult);
        if (!text)
            Fail();
        a.V = TVariant(*std::move(text));
        return;
    }
    case K::datedecodefunc: {
        const QDate d = DateTimeOf(Num(a)).date();
        // Selector 1 gives the year, 2 the month and 3 the day; any other selector fails. Day 0
        // with selector 1 gives 1899.
        switch (Rounded(b)) {
        case 1:
            a.V = TVariant(int64_t(d.year()));
            return;
        case 2:
            a.V = TVariant(int64_t(d.month()));
            return;
        case 3:
            a.V = TVariant(int64_t(d.day()));
            return;
        default:
            Fail();
        }
    }
    case K::daysaddfunc: {
        const double x = Num(a);
        const double y = Num(b);
        // The sum is computed as a double through SetFloat and then retyped as a DATE. Day 1.5
        // plus 2 gives the DATE 3.5. No calendar check is made here.
        SetFloat(a, [x, y] { return x + y; });
        a.V = TVariant::FromDate(a.V.DoubleValue());
        return;
    }
    default:
        return;
    }
}

// said: the text the operation wrote and, for REPLACE, scanned.
void Op2(TUnidata& s, K op, const TUnidata& x, const TUnidata& y, qsizetype& said) {
    switch (op) {
    case K::lpadfunc:
    case K::rpadfunc: {
        const int64_t n = Truncated(x);
        if (n > kMaxTextResult)
            Fail();
        // A negative width counts as 0.
        const int width = static_cast<int>(std::max<int64_t>(n, 0));
        const QString text = Text(s);
        s.V = TVariant(op == K::lpadfunc ? PadLeftPattern(text, width, Text(y))
                                         : PadRightPattern(text, width, Text(y)));
        return;
    }
    case K::replacefunc: {
        const QString text = Text(s);
        // The scan costs as much as the text, whatever the result.
        said = text.size();
        s.V = TVariant(ReplaceAll(text, Text(x), Text(y)));
        said += s.V.StringValue().size();
        return;
    }
    case K::substrfunc: {
        const QString text = Text(s);
        // The start is 1-based and raised to at least 1. A negative length, or a start past the
        // end, gives an empty text. "abcdef" with 2 and 3 gives "bcd", and start 0 with length 2
        // gives "ab".
        const int64_t start = std::max<int64_t>(Truncated(x), 1);
        const int64_t length = Truncated(y);
        if (length < 0 || start > text.size())
            s.V = TVariant(QString());
        else
            s.V = TVariant(
                text.mid(qsizetype(start - 1), qsizetype(std::min<int64_t>(length, text.size()))));
        return;
    }
    default:
        return;
    }
}

// Callers run this only after IsValidGeometryBlob has passed.
std::unique_ptr<TGeomObject> GeometryOf(const TUnidata& u) {
    return TGeomObject::CreateFromVariantGeom(u.V);
}

void ImageOp0(TUnidata& u, K op) {
    const std::unique_ptr<TGeomObject> g = GeometryOf(u);
    const TDoubleBox& box = g->cBox();
    double x;
    switch (op) {
    case K::linelengthfunc:
        x = g->LineLength();
        break;
    case K::areaareafunc:
        x = g->Area();
        break;
    case K::checktopofunc:
        x = g->CheckTopo(nullptr);
        break;
    case K::subcountfunc:
        x = g->NoSub();
        break;
    case K::westboundfunc:
        // The box is held in radians, and the bounds are returned in degrees.
        x = RadToDeg(box.P1.x);
        break;
    case K::eastboundfunc:
        x = RadToDeg(box.P2.x);
        break;
    case K::southboundfunc:
        x = RadToDeg(box.P1.y);
        break;
    case K::northboundfunc:
        x = RadToDeg(box.P2.y);
        break;
    case K::imtypefunc:
        x = g->ImType();
        break;
    // Any other kind leaves the blob unchanged.
    default:
        return;
    }
    // Every result here is a double, SUBCOUNT and IMTYPE included. A non-finite measure fails to
    // null.
    if (!std::isfinite(x))
        Fail();
    u.V = TVariant(x);
}

// A datum code is rounded and taken by its magnitude, so -7 and 7 give the same datum. The range
// excludes Int32 min, so the negation always fits in an int.
int DatumNumber(const TUnidata& u) {
    const int64_t n = Rounded(u);
    if (n < -std::numeric_limits<int32_t>::max() || n > std::numeric_limits<int32_t>::max())
        Fail();
    return static_cast<int>(n < 0 ? -n : n);
}

// Edits the geometry and writes it back as a new blob. An unknown op returns before saving, so the
// value stays as it was.
void ImageOpImage(TUnidata& u, K op, const TUnidata& o1, const TUnidata& o2) {
    const std::unique_ptr<TGeomObject> g = GeometryOf(u);
    switch (op) {
    case K::correctboxfunc:
        g->ComputecBox();
        break;
    case K::resamplefunc:
        // A missing o1 arrives as the null operand, so Num fails.
        g->Resample(Num(o1));
        break;
    case K::datumfunc:
        if (!g->DatumTransform(DatumNumber(o1), DatumNumber(o2)))
            Fail();
        break;
    case K::pointimagecast:
        g->ImplyImType(kImPoint);
        break;
    case K::lineimagecast:
        g->ImplyImType(kImLine);
        break;
    case K::areaimagecast:
        g->ImplyImType(kImArea);
        break;
    default:
        return;
    }
    QByteArray blob;
    g->SaveGeometryBlob(blob);
    u.V = TVariant::FromAnsiString(blob);
}

// Runs an operation; any failure leaves null.
template <typename F> void Guarded(TUnidata& u, F operation) {
    try {
        operation();
    } catch (...) {
        u.SetNull();
    }
}

// What an operation that does not say otherwise wrote of text: its text result.
constexpr qsizetype kWholeResult = -1;

// A count given by the worker is reported as it stands. kWholeResult reports the length of a text
// result, and 0 for any other result.
void ReportText(const TUnidata& u, qsizetype said, qsizetype* textWritten) {
    if (textWritten)
        *textWritten = said != kWholeResult ? said : (u.IsText() ? u.V.StringValue().size() : 0);
}

} // namespace

// Maps each kind to the Apply method that serves it and to its count of extra operands. Op1 uses
// this to ignore kinds it does not serve. Any other kind gives a value-initialised shape.
TOperationShape OperationShape(TTokenKind op) {
    switch (op) {
    case K::unaryminus:
    case K::notop:
    case K::isblankfunc:
    case K::sqrtfunc:
    case K::lnfunc:
    case K::expfunc:
    case K::absfunc:
    case K::roundfunc:
    case K::floorfunc:
    case K::ceilfunc:
    case K::sinfunc:
    case K::cosfunc:
    case K::tanfunc:
    case K::degreesfunc:
    case K::radiansfunc:
    case K::lenfunc:
    case K::upperfunc:
    case K::lowerfunc:
    case K::asciifunc:
    case K::charfunc:
    case K::dayofweekfunc:
        return {TOpMethod::Op0, 0};
    case K::plus:
    case K::minus:
    case K::times:
    case K::divide:
    case K::equal:
    case K::nequal:
    case K::greater:
    case K::less:
    case K::greatereq:
    case K::lesseq:
    case K::andop:
    case K::orop:
    case K::powerfunc:
    case K::modfunc:
    case K::logfunc:
    case K::ltrimfunc:
    case K::rtrimfunc:
    case K::instrfunc:
    case K::dateformatfunc:
    case K::datedecodefunc:
    case K::daysdifffunc:
    case K::daysaddfunc:
        return {TOpMethod::Op1, 1};
    case K::lpadfunc:
    case K::rpadfunc:
    case K::replacefunc:
    case K::substrfunc:
        return {TOpMethod::Op2, 2};
    case K::logit4func:
        return {TOpMethod::Op4, 4};
    case K::linelengthfunc:
    case K::areaareafunc:
    case K::checktopofunc:
    case K::subcountfunc:
    case K::westboundfunc:
    case K::eastboundfunc:
    case K::southboundfunc:
    case K::northboundfunc:
    case K::imtypefunc:
        return {TOpMethod::ImageOp0, 0};
    case K::correctboxfunc:
    case K::pointimagecast:
    case K::lineimagecast:
    case K::areaimagecast:
        return {TOpMethod::ImageOpImage, 0};
    case K::resamplefunc:
        return {TOpMethod::ImageOpImage, 1};
    case K::datumfunc:
        return {TOpMethod::ImageOpImage, 2};
    default:
        return {};
    }
}

// Compares an Int64 with a non-NaN double without rounding i to a double. A double out of range
// decides at once. Otherwise the whole parts compare as integers, and the fraction breaks a tie.
// So i = 2^53 + 1 against d = 2^53 gives 1, though the two are equal as doubles.
int CompareInt64Double(int64_t i, double d) {
    if (d >= kInt64Limit)
        return -1;
    if (d < -kInt64Limit)
        return 1;
    const double whole = std::trunc(d);
    const int64_t w = static_cast<int64_t>(whole);
    if (i != w)
        return i < w ? -1 : 1;
    // With equal whole parts, a fraction above the whole part makes d larger. Below it, as with
    // -2.5 against -2, d is smaller.
    return d > whole ? -1 : (d < whole ? 1 : 0);
}

// Null is equal to null and below every other value. TEXT and BLOB compare by case-sensitive
// UTF-16 order, and INTEGER against NUMBER compares exactly. Any other mixed pair compares as
// numbers, so the text "10" is above the INTEGER 9 while "10" is below "9" as texts. No answer is
// given when a side is unreadable or NaN.
std::optional<int> CompareUnidata(const TUnidata& a, const TUnidata& b) {
    const uint16_t ta = a.GetTyp();
    const uint16_t tb = b.GetTyp();
    if (ta == kUniNull || tb == kUniNull)
        return ta == tb ? 0 : (ta == kUniNull ? -1 : 1);
    if (ta == kUniInteger && tb == kUniInteger)
        return Sign3(a.V.IntValue(), b.V.IntValue());
    if (IsTextual(ta) && IsTextual(tb)) {
        const int c = QString::compare(a.V.StringValue(), b.V.StringValue(), Qt::CaseSensitive);
        return c == 0 ? 0 : (c > 0 ? 1 : -1);
    }
    if (ta == kUniBool && tb == kUniBool)
        return Sign3(a.V.BoolValue(), b.V.BoolValue());
    if (ta == kUniInteger && tb == kUniNumber && !std::isnan(b.V.DoubleValue()))
        return CompareInt64Double(a.V.IntValue(), b.V.DoubleValue());
    if (ta == kUniNumber && tb == kUniInteger && !std::isnan(a.V.DoubleValue()))
        return -CompareInt64Double(b.V.IntValue(), a.V.DoubleValue());
    double x, y;
    if (!TryNumber(a, x) || !TryNumber(b, y) || std::isnan(x) || std::isnan(y))
        return std::nullopt;
    return Sign3(x, y);
}

void TUnidata::ApplyOp0(TTokenKind op, qsizetype* textWritten) {
    // Reports 0 first, so an early return still tells the caller how much text was written.
    ReportText(*this, 0, textWritten);
    // A null value stays null, except under ISBLANK, which gives TRUE.
    if (IsNull()) {
        if (op == K::isblankfunc)
            V = TVariant(true);
        return;
    }
    Guarded(*this, [&] { Op0(*this, op); });
    ReportText(*this, kWholeResult, textWritten);
}

void TUnidata::ApplyOp1(TTokenKind op, const TUnidata* opnd, qsizetype* textWritten) {
    // A null left operand stays null for every binary op, relations and AND/OR included. A missing
    // right operand is passed to Op1 as null.
    ReportText(*this, 0, textWritten);
    if (IsNull())
        return;
    qsizetype said = kWholeResult;
    Guarded(*this, [&] { Op1(*this, op, opnd ? *opnd : kNullOperand, said); });
    ReportText(*this, said, textWritten);
}

void TUnidata::ApplyOp2(TTokenKind op, const TUnidata* opnd1, const TUnidata* opnd2,
                        qsizetype* textWritten) {
    ReportText(*this, 0, textWritten);
    // Any null or missing operand makes the result null before any work is done.
    if (IsNull() || !opnd1 || !opnd2 || opnd1->IsNull() || opnd2->IsNull()) {
        SetNull();
        return;
    }
    qsizetype said = kWholeResult;
    Guarded(*this, [&] { Op2(*this, op, *opnd1, *opnd2, said); });
    ReportText(*this, said, textWritten);
}

void TUnidata::ApplyOp4(TTokenKind op, const TUnidata* opnd1, const TUnidata* opnd2,
                        const TUnidata* opnd3, const TUnidata* opnd4) {
    const TUnidata* opnds[] = {opnd1, opnd2, opnd3, opnd4};
    // Nulls are checked before the kind, so any null gives null even for a kind this method does
    // not compute.
    bool anyNull = IsNull();
    for (const TUnidata* o : opnds)
        anyNull = anyNull || !o || o->IsNull();
    if (anyNull) {
        SetNull();
        return;
    }
    if (op != K::logit4func)
        return;
    Guarded(*this, [&] {
        const double x = Num(*this);
        const TLogit4Params p{Num(*opnd1), Num(*opnd2), Num(*opnd3), Num(*opnd4)};
        if (p.c == 0)
            Fail();
        // SetFloat turns a non-finite Logit4 result into a failure.
        SetFloat(*this, [&] { return Logit4(x, p); });
    });
}

void TUnidata::ApplyImageOp0(TTokenKind op) {
    // A null value or an invalid geometry gives null, except under IMTYPE, which reports the
    // INTEGER 0.
    if (IsNull() || !IsValidGeometryBlob(V)) {
        V = op == K::imtypefunc ? TVariant(int64_t(0)) : TVariant::Null();
        return;
    }
    Guarded(*this, [&] { ImageOp0(*this, op); });
}

void TUnidata::ApplyImageOpImage(TTokenKind op, const TUnidata* opnd1, const TUnidata* opnd2) {
    if (IsNull() || !IsValidGeometryBlob(V)) {
        SetNull();
        return;
    }
    Guarded(*this, [&] {
        ImageOpImage(*this, op, opnd1 ? *opnd1 : kNullOperand, opnd2 ? *opnd2 : kNullOperand);
    });
}

} // namespace corvane
