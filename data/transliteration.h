#pragma once

#include <QString>

namespace corvane {

// The Latin spelling of a name, for search keys: letters lose their diacritics, the other Latin
// letters (ł, ß, æ ...), Greek and Cyrillic are spelt in plain Latin letters, ASCII stays,
// spaces become spaces and dashes '-'; whatever has no Latin spelling is left out. Capitals stay
// capitals.
QString Transliterate(const QString& name);

} // namespace corvane
