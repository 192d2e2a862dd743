#pragma once

#include <QIcon>
#include <QPixmap>

namespace corvane {

// The program's pictures, drawn rather than shipped: the logo (patches joined by a tree) and the
// glyphs of the dialogs' buttons.
QPixmap CorvaneLogo(int size);
QIcon FolderGlyph();
// An arrow pointing down (next) or up (previous).
QIcon ArrowGlyph(bool down);

} // namespace corvane
