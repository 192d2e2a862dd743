#pragma once

#include "platform/surfaces.h"

#include <QString>

#include <memory>

namespace corvane {

// The drawing surfaces, for code that must not see Qt Gui types.

// A bitmap of width x height pixels at dpi, in the stored format of bitsPerPixel (1, 4, 8, 15,
// 16, 24 or 32; any other value gives 8). Its pixels start black.
std::unique_ptr<TRasterSurface> CreateRasterSurface(int32_t width, int32_t height, int bitsPerPixel,
                                                    double dpi);

// An enhanced metafile written to fileName (kept in memory when it is empty).
std::unique_ptr<TMetafileSurface> CreateMetafileSurface(const QString& fileName);

// A document begun on the current printer, drawn through a raster of at most 600 dpi; null when
// there is no printer.
std::unique_ptr<TPrinterSurface> BeginPrintDocument(const QString& title);

} // namespace corvane
