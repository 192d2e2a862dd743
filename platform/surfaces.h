#pragma once

#include "platform/dc_backend.h"
#include "platform/dib.h"

#include <QByteArray>
#include <QString>

namespace corvane {

// An off-screen bitmap to draw on. It draws in 32-bit colour and is read, as a device-independent
// bitmap, in its own stored format: 1 bit (black and white), 4 bits (the 16 standard colours),
// 8 bits (the 6 x 6 x 6 colour cube and 40 black entries), 16 bits (5-5-5), 24 or 32 bits; each
// pixel taking the nearest colour of the table.
class TRasterSurface : public DcBackend, public IDibSection {
public:
    virtual int32_t BitsPerPixel() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // New size; the old picture stays in the top-left corner and new pixels are black.
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void SetPelsPerMeter(int32_t x, int32_t y) = 0;
    // The drawn colour of a pixel, before it is reduced to the stored format.
    virtual TColorRef Pixel(int32_t x, int32_t y) const = 0;
    // Encoded files; empty when the encoder fails. The PNG level is zlib's, 0 (stored) to 9.
    virtual QByteArray EncodePNG(int compressionLevel, const QString& copyright) const = 0;
    virtual QByteArray EncodeJPEG(int quality) const = 0;
};

// An enhanced metafile being drawn. Finish completes it and hands its bytes to the surface's sink:
// an empty text, or why it could not be written. A surface freed unfinished writes nothing.
class TMetafileSurface : public DcBackend {
public:
    virtual QString Finish() = 0;
};

// A page being printed. EndDocument prints what was drawn; after Abort nothing is printed.
class TPrinterSurface : public DcBackend {
public:
    virtual void Abort() = 0;
    virtual void EndDocument() = 0;
};

} // namespace corvane
