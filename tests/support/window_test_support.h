#pragma once

#include "support/qt_print.h"

#include <QString>

class QWidget;

namespace corvane::test {

// Saves what the widget shows as a PNG for review, under the build's test-output folder; the
// path written.
QString SaveScreenshot(QWidget& widget, const QString& name);

} // namespace corvane::test
