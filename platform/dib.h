#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// The 40-byte information header of device-independent bitmaps, as BMP files store it.
struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // positive: rows stored bottom-up; negative: top-down
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;

    static constexpr int kSize = 40;
    // Little-endian, as in files.
    void WriteTo(uint8_t* out) const;
    static TBitmapInfoHeader ReadFrom(const uint8_t* in);
};

struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;

    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// Bytes of one stored row: rows are padded to 32 bits.
int64_t DibRowBytes(int64_t width, int bitCount);

// A bitmap in memory as a BMP file holds it: header, colour table and rows.
struct TDibView {
    TBitmapInfoHeader Header;
    std::span<const TRGBQuad> Colors;
    const uint8_t* Bits = nullptr;

    int32_t Width() const { return Header.biWidth; }
    int32_t Height() const { return Header.biHeight < 0 ? -Header.biHeight : Header.biHeight; }
    // The stored row that holds picture row y, counted from the top.
    const uint8_t* TopRow(int32_t y) const;
    // The colour of a pixel (0x00BBGGRR), picture rows counted from the top.
    uint32_t PixelColor(int32_t x, int32_t y) const;
};

// A drawing surface read as a device-independent bitmap: its header and colour table and its rows
// one by one in the stored format, so that writers never need a copy of the whole image.
class IDibSection {
public:
    virtual ~IDibSection() = default;
    virtual TBitmapInfoHeader DibHeader() const = 0;
    virtual std::vector<TRGBQuad> DibColorTable() const = 0;
    // Stored row `line` (0 is the bottom row of the picture) into dest, DibRowBytes long.
    virtual void ReadScanLine(int32_t line, uint8_t* dest) const = 0;
};

} // namespace corvane
