#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A thin wrapper over the metafile library, whose Windows-style headers stay in its one source
// file.
namespace corvane::emf {

struct TWriter;

// Takes the metafile's bytes as the library gives them; false when they cannot be kept.
using TSink = std::function<bool(const char* data, size_t size)>;

// A metafile whose bytes go to sink; null when the library cannot begin one.
TWriter* Open(TSink sink);
// Completes the metafile and frees w: an empty text, or why the library could not write it (the
// system's reason when it gave one).
std::string Close(TWriter* w);
// Frees w; nothing more reaches the sink.
void Discard(TWriter* w);

struct TCaps {
    int HorzRes = 0;
    int VertRes = 0;
    int HorzSize = 0; // millimetres
    int VertSize = 0;
};
TCaps Caps(TWriter* w);

// Coordinates given from here on are in 1/sub of a device pixel.
void SetSubdivision(TWriter* w, int sub);
void SetPen(TWriter* w, int style, int width, bool cosmetic, uint32_t color);
// kind 0 solid, 1 hollow.
void SetBrush(TWriter* w, int kind, uint32_t color);
void Polyline(TWriter* w, const int32_t* xy, int n);
void PolyPolygon(TWriter* w, const int32_t* xy, const int32_t* counts, int polygons);
void Rectangle(TWriter* w, int l, int t, int r, int b);
void Ellipse(TWriter* w, int l, int t, int r, int b);
void Pie(TWriter* w, int l, int t, int r, int b, int x1, int y1, int x2, int y2);
void SetPixel(TWriter* w, int x, int y, uint32_t color);

struct TTextSpec {
    const char16_t* Face = nullptr;
    int Height = 0;
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 1;
    int Escapement = 0;
    uint32_t Color = 0;
    bool Opaque = false;
    uint32_t BkColor = 0xFFFFFF;
    int CharExtra = 0;
};
// Text with its baseline starting at (x, y).
void Text(TWriter* w, int x, int y, const char16_t* text, int length, const TTextSpec& spec);
void StretchDib(TWriter* w, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                const uint8_t* header40, const uint8_t* colors, int colorCount, const uint8_t* bits,
                uint32_t rop);

} // namespace corvane::emf
