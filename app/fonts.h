#pragma once

#include <QFont>
#include <QString>

namespace corvane {

// A font of the designed face and pixel height, the face replaced by one the system has: Segoe
// UI, Verdana, Tahoma and Lucida Sans by DejaVu Sans, Lucida Console by DejaVu Sans Mono, Arial
// by Liberation Sans and Courier New by Liberation Mono. "Segoe UI Semibold", "Semilight" and
// "Light" keep their weight.
QFont UiFont(const QString& face, int pixelHeight);

} // namespace corvane
