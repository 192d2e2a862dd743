/*
 * Writes and reads the 40-byte bitmap information header as little-endian bytes, and reads single
 * pixels of a bitmap held in memory. PixelColor finds the stored row through TopRow, which uses
 * DibRowBytes for the padded row length and the sign of the height for the row order. It then
 * decodes the pixel by bit depth into 0x00BBGGRR.
 */
#include "platform/dib.h"

namespace corvane {

namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

void TBitmapInfoHeader::WriteTo(uint8_t* out) const {
    Put32(out, biSize);
    // Signed fields are written as their two's-complement bits, and ReadFrom casts them back, so
    // negative heights survive the round trip.
    Put32(out + 4, uint32_t(biWidth));
    Put32(out + 8, uint32_t(biHeight));
    Put16(out + 12, biPlanes);
    Put16(out + 14, biBitCount);
    Put32(out + 16, biCompression);
    Put32(out + 20, biSizeImage);
    Put32(out + 24, uint32_t(biXPelsPerMeter));
    Put32(out + 28, uint32_t(biYPelsPerMeter));
    Put32(out + 32, biClrUsed);
    Put32(out + 36, biClrImportant);
}

TBitmapInfoHeader TBitmapInfoHeader::ReadFrom(const uint8_t* in) {
    TBitmapInfoHeader h;
    h.biSize = Get32(in);
    h.biWidth = int32_t(Get32(in + 4));
    h.biHeight = int32_t(Get32(in + 8));
    h.biPlanes = Get16(in + 12);
    h.biBitCount = Get16(in + 14);
    h.biCompression = Get32(in + 16);
    h.biSizeImage = Get32(in + 20);
    h.biXPelsPerMeter = int32_t(Get32(in + 24));
    h.biYPelsPerMeter = int32_t(Get32(in + 28));
    h.biClrUsed = Get32(in + 32);
    h.biClrImportant = Get32(in + 36);
    return h;
}

// Bits per row are rounded up to whole 32-bit words. For example, width 3 at 24 bits gives 72 + 31
// = 103, divided by 32 is 3 words, which is 12 bytes.
int64_t DibRowBytes(int64_t width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

const uint8_t* TDibView::TopRow(int32_t y) const {
    const int64_t stride = DibRowBytes(Width(), Header.biBitCount);
    // With a positive height the rows are stored bottom-up, so for height 5 picture row 0 is
    // stored row 4.
    const int64_t stored = Header.biHeight < 0 ? y : Height() - 1 - y;
    return Bits + stored * stride;
}

uint32_t TDibView::PixelColor(int32_t x, int32_t y) const {
    const uint8_t* row = TopRow(y);
    auto fromTable = [&](uint32_t index) -> uint32_t {
        // An index past the colour table yields 0, which is black.
        if (index >= Colors.size())
            return 0;
        const TRGBQuad& q = Colors[index];
        return uint32_t(q.rgbRed) | (uint32_t(q.rgbGreen) << 8) | (uint32_t(q.rgbBlue) << 16);
    };
    switch (Header.biBitCount) {
    case 1:
        // The leftmost pixel is the most significant bit; x = 10 reads byte 1 shifted right by 5.
        return fromTable((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
        // Even x is in the high nibble.
        return fromTable((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
    case 8:
        return fromTable(row[x]);
    // Reads 5-5-5 with the top bit ignored; each 5-bit channel is widened by repeating its top
    // bits, so 31 becomes 255 and 16 becomes 132.
    case 16: {
        const uint32_t v = uint32_t(row[2 * x] | (row[2 * x + 1] << 8));
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return ((r << 3) | (r >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((b << 3) | (b >> 2)) << 16);
    }
    // Bytes are stored blue, green, red and swapped into 0x00BBGGRR; for 32 bits the fourth byte
    // is ignored.
    case 24:
        return uint32_t(row[3 * x + 2]) | (uint32_t(row[3 * x + 1]) << 8) |
               (uint32_t(row[3 * x]) << 16);
    case 32:
        return uint32_t(row[4 * x + 2]) | (uint32_t(row[4 * x + 1]) << 8) |
               (uint32_t(row[4 * x]) << 16);
    default:
        return 0;
    }
}

} // namespace corvane
