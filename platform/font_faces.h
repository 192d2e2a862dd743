#pragma once

#include <QString>

namespace corvane {

// The installed face that draws a Windows face: Arial becomes Liberation Sans
// (the same metrics), Courier New Liberation Mono, Lucida Console DejaVu Sans Mono; symbol faces
// and every other face DejaVu Sans.
QString InstalledFamilyFor(const QString& face);

// Wingdings, Webdings and Symbol, whose character codes name pictures, not letters.
bool IsSymbolFace(const QString& face);

// Text of a symbol face turned into the Unicode characters its codes show (codes 0x20..0xFF,
// also in the private-use form 0xF020..0xF0FF); text of other faces is returned unchanged.
QString SymbolTextToUnicode(const QString& face, const QString& text);

} // namespace corvane
