/*
 * Loads an uncompressed BMP file into a TDIB and draws it centred or tiled on a device context.
 * The picture is loaded either whole into Bitmap or, when banded, as bands of 64 rows. The
 * constructor runs Load and turns anything it throws into ErrorText. Load reports a bad file by
 * setting ErrorText and returning, and OK is true only when ErrorText stays empty. Drawing sizes
 * come from passing the pixel size through the context's device-to-logical mapping. Both draw
 * methods do nothing in the banded form, because Bitmap stays empty there.
 */
#include "graphics/bmp_reader.h"

#include "foundation/core/errors.h"
#include "foundation/io/file_stream.h"
#include "platform/dc.h"

#include <algorithm>
#include <cstdlib>

namespace corvane {

namespace {

const QString kFormatError = QStringLiteral("Błąd formatu BMP");

// Only these six depths get a palette size and row size below; any other biBitCount is a format
// error.
bool KnownBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// A failure thrown by Load, such as a failed open or read, ends up as the exception's class name
// and message in ErrorText.
TDIB::TDIB(bool ABanded, const QString& FileName) : Banded(ABanded) {
    try {
        Load(FileName);
    } catch (...) {
        const TCaughtException e = DescribeCurrentException();
        ErrorText = e.ClassName + QLatin1Char(' ') + e.Msg;
    }
    OK = ErrorText.isEmpty();
}

void TDIB::Load(const QString& FileName) {
    TFileStream f(FileName, TFileMode::fmOpenRead);
    // Fourteen bytes is the file header; anything shorter than that plus the info header cannot
    // hold a picture.
    const int64_t size = f.Size();
    // Every size and offset of the headers is checked against the file before it is used.
    if (size < 14 + TBitmapInfoHeader::kSize) {
        ErrorText = kFormatError;
        return;
    }
    uint8_t fileHeader[14];
    f.ReadBuffer(fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        ErrorText = kFormatError;
        return;
    }
    // Bytes 10 to 13 hold the little-endian pixel offset. The high byte is widened to unsigned
    // before its shift so that a value of 0x80 or more does not overflow an int.
    const int64_t offBits =
        int64_t(uint32_t(fileHeader[10] | (fileHeader[11] << 8) | (fileHeader[12] << 16) |
                         (uint32_t(fileHeader[13]) << 24)));
    uint8_t info[TBitmapInfoHeader::kSize];
    f.ReadBuffer(info, sizeof info);
    Header = TBitmapInfoHeader::ReadFrom(info);
    // A shorter header (OS/2) has no compression field: what lies there is not one.
    const int64_t tableAt = 14 + int64_t(Header.biSize);
    // The colour table starts right after the header's self-declared size, which must be at least
    // the full info header and must lie inside the file.
    if (Header.biSize < uint32_t(TBitmapInfoHeader::kSize) || tableAt > size) {
        ErrorText = kFormatError;
        return;
    }
    if (Header.biCompression != 0) {
        ErrorText = QStringLiteral("Plik BMP z kompresją");
        return;
    }
    // A negative biHeight marks top-down rows. Banded reading assigns bands on the assumption that
    // the file stores rows bottom-up, so it rejects them.
    const int64_t height = std::abs(int64_t(Header.biHeight));
    if (Header.biWidth <= 0 || height == 0 || !KnownBitCount(Header.biBitCount) ||
        (Banded && Header.biHeight < 0)) {
        ErrorText = kFormatError;
        return;
    }
    ScanSize = DibRowBytes(Header.biWidth, Header.biBitCount);
    int64_t colors = Header.biClrUsed;
    // With biClrUsed zero, the palette is full size for 1, 4 and 8 bits and absent for deeper
    // pixels.
    if (colors == 0)
        colors = Header.biBitCount == 1   ? 2
                 : Header.biBitCount == 4 ? 16
                 : Header.biBitCount == 8 ? 256
                                          : 0;
    // More than 256 entries would overrun Colors.
    if (colors > 256 || tableAt + 4 * colors > size) {
        ErrorText = kFormatError;
        return;
    }
    NoColors = int32_t(colors);
    RGBSize = 4 * NoColors;
    if (RGBSize > 0) {
        f.SetPosition(tableAt);
        f.ReadBuffer(Colors.data(), RGBSize);
    }
    // The pixel data start where the file header says and must all be there.
    if (offBits < tableAt || offBits > size || height > (size - offBits) / ScanSize) {
        ErrorText = kFormatError;
        return;
    }
    f.SetPosition(offBits);
    if (Banded) {
        BandHeight = 64;
        // Ceiling division: a height of 150 gives 2 full bands plus 22 rows, so 3 bands.
        NoBands = int32_t(height / BandHeight + (height % BandHeight ? 1 : 0));
        Band.resize(size_t(NoBands));
        OrigColors = Colors;
        // The file's first rows are the picture's bottom, so they go into the last band. In the
        // 150-row example Band[2] gets 22 rows and Band[0] holds the top 64.
        for (int32_t b = NoBands - 1; b >= 0; --b) {
            TBandInfo& band = Band[size_t(b)];
            band.NoLines = (b == NoBands - 1 && height % BandHeight) ? int32_t(height % BandHeight)
                                                                     : BandHeight;
            band.Bits.resize(size_t(band.NoLines * ScanSize));
            f.ReadBuffer(band.Bits.data(), int64_t(band.Bits.size()));
        }
        return;
    }
    // Unbanded: every row goes into one buffer in file order.
    BitsSize = ScanSize * height;
    Bitmap.resize(size_t(BitsSize));
    f.ReadBuffer(Bitmap.data(), BitsSize);
}

// The palette span is cut to the entries actually read. The bits pointer is null for a banded
// picture.
TDibView TDIB::View() const {
    return TDibView{Header, std::span<const TRGBQuad>(Colors.data(), size_t(NoColors)),
                    Bitmap.empty() ? nullptr : Bitmap.data()};
}

// Both corners are mapped and the differences taken as absolute values, so the sizes come out
// positive whichever way the logical axes run.
void TDIB::GetSizesInCurrentMapping(Dc& DC, int32_t& w, int32_t& h) const {
    const TPoint p1 = DC.DPtoLP(TPoint{0, 0});
    const TPoint p2 = DC.DPtoLP(TPoint{Header.biWidth, std::abs(Header.biHeight)});
    w = std::abs(p2.x - p1.x);
    h = std::abs(p1.y - p2.y);
}

void TDIB::DrawCentered(Dc& DC, const TRect& Rect) const {
    if (!OK || Bitmap.empty())
        return;
    int32_t w, h;
    GetSizesInCurrentMapping(DC, w, h);
    const TDibView view = View();
    // x starts half the width left of the centre, for example Left 0, Right 100 and w 40 give 30.
    // y starts half the height above the centre, and the negative height draws back down from
    // there.
    DC.StretchBlt((Rect.Left + Rect.Right - w) / 2, (Rect.Top + Rect.Bottom + h) / 2, w, -(h + 1),
                  view, 0, 0, view.Width(), view.Height(), Transparent ? kSrcAnd : kSrcCopy);
}

void TDIB::DrawTiled(Dc& DC, const TRect& Rect) const {
    if (!OK || Bitmap.empty())
        return;
    int32_t w, h;
    GetSizesInCurrentMapping(DC, w, h);
    // A zero-sized tile would divide by zero below.
    if (w <= 0 || h <= 0)
        return;
    // Only the tiles on the visible part of the surface; a huge rectangle must not loop for ever.
    TRect visible;
    // Tile indices are cut to the clip box plus two tiles of margin.
    DC.GetClipBox(visible);
    const int64_t vx0 = std::min(visible.Left, visible.Right),
                  vx1 = std::max(visible.Left, visible.Right);
    const int64_t vy0 = std::min(visible.Top, visible.Bottom),
                  vy1 = std::max(visible.Top, visible.Bottom);
    // Tiles sit at multiples of w and h from the logical origin, so neighbouring rectangles join
    // up. The extra tile on each side covers integer division rounding toward zero for negative
    // coordinates. For w 100, Left 250 and Right 530, i runs 1 to 5 before clipping.
    const int64_t i0 = std::max<int64_t>(Rect.Left / w - 1, vx0 / w - 2);
    const int64_t i1 = std::min<int64_t>(Rect.Right / w, vx1 / w + 2);
    const int64_t j0 = std::max<int64_t>(Rect.Bottom / h, vy0 / h - 2);
    const int64_t j1 = std::min<int64_t>(Rect.Top / h + 1, vy1 / h + 2);
    const TDibView view = View();
    const uint32_t rop = Transparent ? kSrcAnd : kSrcCopy;
    for (int64_t i = i0; i <= i1; ++i)
        for (int64_t j = j0; j <= j1; ++j)
            DC.StretchBlt(int32_t(i * w), int32_t(j * h), w, -h, view, 0, 0, view.Width(),
                          view.Height(), rop);
}

} // namespace corvane
