/*
 * Text for browser cells: numbers through the locale formatter, weights from kNoConnection up as
 * "∞", and integer lists joined by comma and space.
 */
#include "app/browser_cells.h"

#include "engine/weights.h"
#include "foundation/text/locale_service.h"

namespace corvane {

QString NumberText(double x) {
    return LocaleFloatToStr(x);
}

QString WeightText(double w) {
    return w >= kNoConnection ? QStringLiteral("∞") : NumberText(w);
}

QString JoinedNumbers(const TArrayOfInteger& numbers) {
    QString text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The separator goes before every item but the first, so {3, 7} gives "3, 7" with no
        // trailing comma.
        if (i > 0)
            text += u", ";
        text += QString::number(numbers[i]);
    }
    return text;
}

} // namespace corvane
