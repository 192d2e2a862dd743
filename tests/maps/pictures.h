#pragma once

#include "platform/surfaces.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvane::testing {

// A raster as a PNG in the test output, for looking at.
inline void SavePicture(const TRasterSurface& Bitmap, const QString& Name) {
    const QString folder = QStringLiteral(CORVANE_TEST_OUTPUT);
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(Name + QStringLiteral(".png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bitmap.EncodePNG(6, QString()));
}

} // namespace corvane::testing
