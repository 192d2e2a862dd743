#pragma once

#include <QFont>
#include <QString>

namespace corvane {

// A font of the designed face and pixel height in the installed family that stands for it;
// "Segoe UI Semibold", "Semilight" and "Light" keep their weight.
QFont UiFont(const QString& face, int pixelHeight);

} // namespace corvane
