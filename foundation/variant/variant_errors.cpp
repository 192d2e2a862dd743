/*
 * Turns variant type codes into readable names and builds the type-cast exception message from two
 * of them. RaiseVariantTypeCast formats both codes through VarTypeAsText and throws
 * EVariantTypeCastError, so every cast failure names its types in the same words.
 */
#include "foundation/variant/variant_errors.h"

namespace corvane {

QString VarTypeAsText(uint16_t varType) {
    switch (varType) {
    case 0:
        return QStringLiteral("Empty");
    case 1:
        return QStringLiteral("Null");
    case 2:
        return QStringLiteral("Smallint");
    case 3:
        return QStringLiteral("Integer");
    case 4:
        return QStringLiteral("Single");
    case 5:
        return QStringLiteral("Double");
    case 6:
        return QStringLiteral("Currency");
    case 7:
        return QStringLiteral("Date");
    case 8:
        return QStringLiteral("OleStr");
    case 9:
        return QStringLiteral("Dispatch");
    case 10:
        return QStringLiteral("Error");
    case 11:
        return QStringLiteral("Boolean");
    case 12:
        return QStringLiteral("Variant");
    case 13:
        return QStringLiteral("Unknown");
    case 14:
        return QStringLiteral("Decimal");
    case 16:
        return QStringLiteral("ShortInt");
    case 17:
        return QStringLiteral("Byte");
    case 18:
        return QStringLiteral("Word");
    case 19:
        return QStringLiteral("LongWord");
    case 20:
        return QStringLiteral("Int64");
    case 21:
        return QStringLiteral("UInt64");
    case 256:
        return QStringLiteral("String");
    case 258:
        return QStringLiteral("UnicodeString");
    default:
        // A code without a name, such as 15, 257 or anything above 258, prints as a dollar sign
        // and four zero-padded hex digits, upper-cased afterwards: 257 gives "$0101" and 8204
        // gives "$200C".
        return QStringLiteral("$%1").arg(varType, 4, 16, QLatin1Char('0')).toUpper();
    }
}

void RaiseVariantTypeCast(uint16_t fromType, uint16_t toType) {
    throw EVariantTypeCastError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)")
            .arg(VarTypeAsText(fromType), VarTypeAsText(toType)));
}

} // namespace corvane
