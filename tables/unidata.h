#pragma once

#include "foundation/variant/variant.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace corvane {

enum class TTokenKind : uint8_t;

// The seven kinds of a data value, by their variant type codes.
inline constexpr uint16_t kUniNull = 1;
inline constexpr uint16_t kUniNumber = 5;
inline constexpr uint16_t kUniDate = 7;
inline constexpr uint16_t kUniBool = 11;
inline constexpr uint16_t kUniInteger = 20;
inline constexpr uint16_t kUniBlob = 256;
inline constexpr uint16_t kUniText = 258;

using TArrayOfUnitype = std::vector<uint16_t>;

// The one typed scalar of tables, data sources, expressions and layers: always null, NUMBER
// (double), DATE (days since 1899-12-30), BOOL, INTEGER (Int64), BLOB (bytes, geometry blobs
// among them) or TEXT.
struct TUnidata {
    TVariant V = TVariant::Null();

    uint16_t GetTyp() const { return V.VarType(); }
    bool IsNull() const { return V.IsNull(); }
    bool IsText() const { return V.VarType() == kUniText; }
    void SetNull() { V = TVariant::Null(); }
    QString TypeName() const;
    // An INTEGER or NUMBER that converts to a double; never raises.
    bool HasValidNumber() const;
    // Forces any value into one of the seven kinds: the storage widths become INTEGER or NUMBER,
    // every other code null.
    void VariantLegalize(const TVariant& anyVariant);
    void CopyContents(TUnidata* dest) const;
    // Converts to kind t; a null value stays null.
    void Convert(uint16_t t);
    // The same, but a value of no such kind (a variant conversion error) becomes null; any other
    // failure is raised.
    void ConvertOrNull(uint16_t t);

    // Whether a value of kind actual may stand where kind required is demanded (null: anything).
    static bool UnitypesConvertibleStrict(uint16_t actual, uint16_t required);
    // The kind of arithmetic between a and b: INTEGER, NUMBER, or null for any other pair.
    static uint16_t WidenNumericUnitype(uint16_t a, uint16_t b);
    // v (not null) as kind t. A text that is no number raises EConvertError naming the text, an
    // integer beyond 64 bits EInvalidOp, other impossible conversions EVariantTypeCastError.
    static TVariant Variant2Type(const TVariant& v, uint16_t t);

    // The operators and built-in functions (unidata_ops.cpp). The value is the first operand and
    // becomes the result; a failure makes it null and nothing is raised. textWritten, when given,
    // receives the characters of text the operation wrote: the length of a text result, and for
    // text + only what it appended when the left text was held by nothing else (its growth is
    // amortised), so that an evaluator can bound the text work of a run.
    void ApplyOp0(TTokenKind op, qsizetype* textWritten = nullptr);
    void ApplyOp1(TTokenKind op, const TUnidata* opnd, qsizetype* textWritten = nullptr);
    void ApplyOp2(TTokenKind op, const TUnidata* opnd1, const TUnidata* opnd2,
                  qsizetype* textWritten = nullptr);
    void ApplyOp4(TTokenKind op, const TUnidata* opnd1, const TUnidata* opnd2,
                  const TUnidata* opnd3, const TUnidata* opnd4);
    void ApplyImageOp0(TTokenKind op);
    void ApplyImageOpImage(TTokenKind op, const TUnidata* opnd1, const TUnidata* opnd2);
};
using PUnidata = TUnidata*;

// "INTEGER", "NUMBER" ... for the seven kinds, nullName for null, the variant type's name and
// " (illegal)" for any other code.
QString UnitypeName(uint16_t code, const QString& nullName);
// The kind of an argument-signature letter: I, T, F, B, D; a blank (no check) is null.
uint16_t SignatureCharToType(QChar c);

// A column's storage type: the kinds plus the integer and floating widths.
struct TExtUnitype {
    uint16_t T = kUniNull;

    // Keeps the storage codes (2-7, 11, 16-21, 256, 258), null otherwise.
    static TExtUnitype Create(uint16_t vt);
    // The integer and floating codes.
    bool IsNumeric() const;
    // The kind a value of this storage type legalises to.
    uint16_t Legalised() const;
};

// The kind a variant type code legalises to.
uint16_t LegalUnitype(uint16_t varType);

} // namespace corvane
