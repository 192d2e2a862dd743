#include "graphics/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace corvane {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decoder with the library's message. Warnings (a damaged stream that still decodes) pass.
struct TJpegErrors {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

extern "C" void JpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

extern "C" void JpegSilent(j_common_ptr) {}

enum class TDecodeResult { Done, Failed, TooLarge };

// Only plain data live in this frame, so that the jump back skips no destructor; Out belongs to
// the caller. Dimensions of the picture in Width and Height.
TDecodeResult DecodeInto(std::span<const uint8_t> data, bool eightBit, int64_t maxBytes,
                         TDibBitmap& out, TJpegErrors& errors, uint32_t& width, uint32_t& height) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.Pub);
    errors.Pub.error_exit = JpegErrorExit;
    errors.Pub.output_message = JpegSilent;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return TDecodeResult::Failed;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const bool grey = info.num_components == 1;
    info.out_color_space = grey && eightBit ? JCS_GRAYSCALE : eightBit ? JCS_RGB : JCS_EXT_BGR;
    if (eightBit && !grey) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = 256;
    }
    jpeg_calc_output_dimensions(&info);
    width = info.output_width;
    height = info.output_height;
    const int bits = eightBit ? 8 : 24;
    const int64_t rowBytes = DibRowBytes(width, bits);
    // The two-pass quantiser keeps the whole picture in its own buffer first.
    const int64_t workSpace = info.quantize_colors ? int64_t(width) * height * 3 : 0;
    if (width == 0 || height == 0 || rowBytes > maxBytes / height ||
        rowBytes * height > maxBytes - workSpace) {
        jpeg_destroy_decompress(&info);
        return TDecodeResult::TooLarge;
    }
    try {
        out.Bits.assign(size_t(rowBytes * height), 0);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < height) {
        JSAMPROW row = out.Bits.data() + (height - 1 - info.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    if (eightBit && grey) {
        out.Colors.resize(256);
        for (int i = 0; i < 256; ++i)
            out.Colors[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    } else if (eightBit) {
        out.Colors.resize(size_t(info.actual_number_of_colors));
        for (int i = 0; i < info.actual_number_of_colors; ++i)
            out.Colors[size_t(i)] =
                TRGBQuad{info.colormap[2][i], info.colormap[1][i], info.colormap[0][i], 0};
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.Header.biWidth = int32_t(width);
    out.Header.biHeight = int32_t(height);
    out.Header.biBitCount = uint16_t(bits);
    out.Header.biSizeImage = uint32_t(rowBytes * height);
    out.Header.biClrUsed = uint32_t(out.Colors.size());
    return TDecodeResult::Done;
}

} // namespace

TDibBitmap DecodeJPEG(std::span<const uint8_t> Data, bool EightBit, int64_t MaxBytes) {
    TDibBitmap out;
    TJpegErrors errors{};
    uint32_t width = 0, height = 0;
    switch (DecodeInto(Data, EightBit, MaxBytes, out, errors, width, height)) {
    case TDecodeResult::Done:
        return out;
    case TDecodeResult::TooLarge:
        throw EJPEGError(QStringLiteral("Obraz JPEG %1 × %2 pikseli przekracza dopuszczalny "
                                        "rozmiar %3 MB")
                             .arg(width)
                             .arg(height)
                             .arg(MaxBytes >> 20));
    case TDecodeResult::Failed:
        break;
    }
    throw EJPEGError(QStringLiteral("Błąd formatu JPEG: ") +
                     QString::fromLocal8Bit(errors.Message));
}

} // namespace corvane
