/*
 * Turns a name into a plain Latin search key one code point at a time: ASCII passes through,
 * letters found in the spelling table are replaced by their Latin spelling, other characters are
 * broken into their Unicode decomposition and each part is treated the same way, and whatever is
 * still left becomes a space, a '-' or nothing. A capital gets its spelling with the first letter
 * raised, so 'Ø' gives 'O' and 'Œ' gives 'Oe'.
 */
#include "data/transliteration.h"

#include <QChar>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <iterator>

namespace corvane {

namespace {

struct TSpelling {
    char32_t From;
    const char* To;
};

// Small letters that no decomposition takes to ASCII; a capital is spelt as its small letter with
// the first letter raised.
constexpr TSpelling kSpellings[] = {
    // Latin.
    {U'ł', "l"},
    {U'đ', "d"},
    {U'ð', "d"},
    {U'ø', "o"},
    {U'ß', "ss"},
    {U'æ', "ae"},
    {U'œ', "oe"},
    {U'þ', "th"},
    {U'ħ', "h"},
    {U'ı', "i"},
    {U'ŀ', "l"},
    {U'ŧ', "t"},
    {U'ŋ', "ng"},
    {U'ĸ', "k"},
    // Greek.
    {U'α', "a"},
    {U'β', "v"},
    {U'γ', "g"},
    {U'δ', "d"},
    {U'ε', "e"},
    {U'ζ', "z"},
    {U'η', "i"},
    {U'θ', "th"},
    {U'ι', "i"},
    {U'κ', "k"},
    {U'λ', "l"},
    {U'μ', "m"},
    {U'ν', "n"},
    {U'ξ', "x"},
    {U'ο', "o"},
    {U'π', "p"},
    {U'ρ', "r"},
    {U'σ', "s"},
    {U'ς', "s"},
    {U'τ', "t"},
    {U'υ', "y"},
    {U'φ', "f"},
    {U'χ', "ch"},
    {U'ψ', "ps"},
    {U'ω', "o"},
    // Cyrillic; й before its decomposition into и and a breve.
    {U'а', "a"},
    {U'б', "b"},
    {U'в', "v"},
    {U'г', "g"},
    {U'д', "d"},
    {U'е', "e"},
    {U'ё', "e"},
    {U'ж', "zh"},
    {U'з', "z"},
    {U'и', "i"},
    {U'й', "y"},
    {U'к', "k"},
    {U'л', "l"},
    {U'м', "m"},
    {U'н', "n"},
    {U'о', "o"},
    {U'п', "p"},
    {U'р', "r"},
    {U'с', "s"},
    {U'т', "t"},
    {U'у', "u"},
    {U'ф', "f"},
    {U'х', "kh"},
    {U'ц', "ts"},
    {U'ч', "ch"},
    {U'ш', "sh"},
    {U'щ', "shch"},
    {U'ъ', ""},
    {U'ы', "y"},
    {U'ь', ""},
    {U'э', "e"},
    {U'ю', "yu"},
    {U'я', "ya"},
    {U'є', "ye"},
    {U'і', "i"},
    {U'ї', "yi"},
    {U'ґ', "g"},
    {U'ў', "u"},
    {U'ђ', "dj"},
    {U'ј', "j"},
    {U'љ', "lj"},
    {U'њ', "nj"},
    {U'ћ', "c"},
    {U'џ', "dz"},
    {U'ѓ', "gj"},
    {U'ќ', "kj"},
    {U'ѕ', "dz"},
};

// Looks up the small form of c, so one entry serves both cases; a linear search over the table,
// run for each non-ASCII character that reaches it.
const TSpelling* SpellingOf(char32_t c) {
    const char32_t small = QChar::toLower(c);
    const auto it = std::find_if(std::begin(kSpellings), std::end(kSpellings),
                                 [small](const TSpelling& s) { return s.From == small; });
    return it == std::end(kSpellings) ? nullptr : it;
}

void Append(QString& out, char32_t c) {
    if (c < 0x80) {
        out += QChar(char16_t(c));
        return;
    }
    if (const TSpelling* s = SpellingOf(c)) {
        QString spelt = QString::fromLatin1(s->To);
        // The emptiness test keeps the hard and soft signs, which are spelt as nothing, from
        // indexing an empty string.
        if (QChar::isUpper(c) && !spelt.isEmpty())
            spelt[0] = spelt[0].toUpper();
        out += spelt;
        return;
    }
    // Decomposition is applied again to each part: 'é' gives 'e' and a combining acute; the 'e' is
    // kept, and the combining mark, having no spelling, no decomposition and neither the space nor
    // the dash category, adds nothing.
    const QString parts = QChar::decomposition(c);
    if (!parts.isEmpty()) {
        for (char32_t p : QStringView(parts).toUcs4())
            Append(out, p);
        return;
    }
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
        out += u' ';
        break;
    case QChar::Punctuation_Dash:
        out += u'-';
        break;
    default:
        break;
    }
}

} // namespace

QString Transliterate(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (char32_t c : name.toUcs4())
        Append(out, c);
    return out;
}

} // namespace corvane
