#pragma once

#include "foundation/core/errors.h"
#include "platform/dib.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// A JPEG picture that does not decode or would not fit the memory allowed for it.
CORVANE_DECLARE_EXCEPTION(EJPEGError, Exception);

// The most scans a file may have. Encoders write about ten for a colour picture and six for a grey
// one (libjpeg's own progression at most 60, six for each of its ten components); every scan is
// another pass over the picture, so a limit of ten times what a colour picture takes still
// bounds the work of a small file that repeats a scan.
constexpr int kMaxJPEGScans = 100;

// A bitmap held in memory as a BMP file stores it: header, colour table and rows bottom-up.
struct TDibBitmap {
    TBitmapInfoHeader Header;
    std::vector<TRGBQuad> Colors;
    std::vector<uint8_t> Bits;

    TDibView View() const { return TDibView{Header, Colors, Bits.empty() ? nullptr : Bits.data()}; }
};

// The picture of a JPEG file held in Data. EightBit gives one byte a pixel: a grey picture on a
// grey palette, a colour picture quantised to at most 256 colours; otherwise 24 bits a pixel.
// EJPEGError, its message opening with the format error, when the data do not decode, are too
// few for the size the header declares or arithmetic-coded, or when the bitmap and the decoder's
// work space would pass MaxBytes (all checked before anything of the picture's size is
// allocated); a file of more than kMaxJPEGScans scans is refused as its next scan starts.
TDibBitmap DecodeJPEG(std::span<const uint8_t> Data, bool EightBit, int64_t MaxBytes);

} // namespace corvane
