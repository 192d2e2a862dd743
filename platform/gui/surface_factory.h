#pragma once

#include "platform/surfaces.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace corvane {

// The drawing surfaces, for code that must not see Qt Gui types.

// A bitmap of width x height pixels at dpi, in the stored format of bitsPerPixel (1, 4, 8, 15,
// 16, 24 or 32; any other value gives 8). Its pixels start black.
std::unique_ptr<TRasterSurface> CreateRasterSurface(int32_t width, int32_t height, int bitsPerPixel,
                                                    double dpi);

// An enhanced metafile whose bytes, when it is finished, go to sink; false from the sink fails the
// metafile. Null when the metafile cannot be begun.
using TMetafileSink = std::function<bool(const char* data, size_t size)>;
std::unique_ptr<TMetafileSurface> CreateMetafileSurface(TMetafileSink sink);

// A document begun on the current printer, drawn through a raster of at most 600 dpi; null when
// there is no printer.
std::unique_ptr<TPrinterSurface> BeginPrintDocument(const QString& title);

} // namespace corvane
