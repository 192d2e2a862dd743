#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace corvane {

// The style "Slate Classico": Fusion with a dark slate palette and the program's style sheet.
void ApplySlateClassico(QApplication& app);
QPalette SlateClassicoPalette();
QString SlateClassicoStyleSheet();

} // namespace corvane
