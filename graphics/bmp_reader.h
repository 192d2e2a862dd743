#pragma once

#include "platform/dib.h"
#include "platform/rect.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace corvane {

class Dc;

// One band of rows as the file stores them (bottom-up).
struct TBandInfo {
    std::vector<uint8_t> Bits;
    int32_t NoLines = 0;
};

// An uncompressed BMP file, loaded whole for drawing or, banded, as bands of 64 rows. A bad
// file never raises: OK is false and ErrorText says why.
class TDIB {
public:
    TDIB(bool ABanded, const QString& FileName);

    void GetSizesInCurrentMapping(Dc& DC, int32_t& w, int32_t& h) const;
    // Nothing when not OK or banded.
    void DrawCentered(Dc& DC, const TRect& Rect) const;
    // Tiles covering Rect (Top its larger y); only those on the visible part are drawn.
    void DrawTiled(Dc& DC, const TRect& Rect) const;
    // The loaded picture (unbanded).
    TDibView View() const;

    bool Banded = false;
    int32_t NoBands = 0;
    std::vector<TBandInfo> Band;
    int32_t BandHeight = 0;
    int64_t ScanSize = 0;
    int64_t BitsSize = 0;
    std::vector<uint8_t> Bitmap;
    int32_t NoColors = 0;
    int32_t RGBSize = 0;
    std::array<TRGBQuad, 256> OrigColors{};
    TBitmapInfoHeader Header;
    std::array<TRGBQuad, 256> Colors{};
    QString ErrorText;
    bool OK = false;
    bool Transparent = false;

private:
    void Load(const QString& FileName);
};

} // namespace corvane
