#include "graphics/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace corvane {

namespace {

const QString kFormatError = QStringLiteral("Błąd formatu JPEG: ");

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decoder with the library's message. Warnings (a damaged stream that still decodes) pass.
struct TJpegErrors {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool TooManyScans;
};

extern "C" void JpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

extern "C" void JpegSilent(j_common_ptr) {}

// A file of several scans is read whole before the first row comes out, and every scan passes
// over all blocks of its components however few bytes it holds: a 16-byte scan repeated thousands
// of times makes as many passes over the picture. The decoder calls this between the rows of
// every scan and right after it has read the header of the next, so the file ends at the first
// scan past the limit, before that scan is decoded.
extern "C" void JpegCountScans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxJPEGScans)
        return;
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    errors->TooManyScans = true;
    std::longjmp(errors->Jump, 1);
}

enum class TDecodeResult { Done, Failed, NotHeld, Arithmetic, TooLarge, TooManyScans };

// Every 8 x 8 block of every component has its DC difference Huffman-coded in some scan, and no
// Huffman code is shorter than one bit: the data hold at most 8 blocks a byte, while a photo
// spends bytes on each block and even a flat picture at least a few bits. An arithmetic coder can
// spend almost nothing on a block, so its data bound nothing and such files are refused.
bool DataHoldBlocks(const jpeg_decompress_struct& info, size_t dataBytes, int64_t& blocks) {
    blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += int64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return blocks <= int64_t(dataBytes) * 8;
}

// Only plain data live in this frame, so that the jump back skips no destructor; Out belongs to
// the caller. Dimensions of the picture in Width and Height.
TDecodeResult DecodeInto(std::span<const uint8_t> data, bool eightBit, int64_t maxBytes,
                         TDibBitmap& out, TJpegErrors& errors, uint32_t& width, uint32_t& height) {
    jpeg_decompress_struct info;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegCountScans;
    info.err = jpeg_std_error(&errors.Pub);
    errors.Pub.error_exit = JpegErrorExit;
    errors.Pub.output_message = JpegSilent;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return errors.TooManyScans ? TDecodeResult::TooManyScans : TDecodeResult::Failed;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    if (info.arith_code) {
        jpeg_destroy_decompress(&info);
        return TDecodeResult::Arithmetic;
    }
    int64_t blocks = 0;
    const bool held = DataHoldBlocks(info, data.size(), blocks);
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
    // The two-pass quantiser keeps the whole picture in its own buffer first; a picture of
    // several scans keeps every block's 64 coefficients until the last scan.
    int64_t workSpace = info.quantize_colors ? int64_t(width) * height * 3 : 0;
    if (info.progressive_mode || info.comps_in_scan < info.num_components)
        workSpace += blocks * DCTSIZE2 * int64_t(sizeof(JCOEF));
    if (width == 0 || height == 0 || workSpace > maxBytes || rowBytes > maxBytes / height ||
        rowBytes * height > maxBytes - workSpace) {
        jpeg_destroy_decompress(&info);
        return TDecodeResult::TooLarge;
    }
    if (!held) {
        jpeg_destroy_decompress(&info);
        return TDecodeResult::NotHeld;
    }
    // Whatever the decoder would allocate beyond that estimate fails instead.
    info.mem->max_memory_to_use = long(std::max<int64_t>(1, maxBytes - rowBytes * height));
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
    case TDecodeResult::Failed:
        break;
    case TDecodeResult::NotHeld:
        throw EJPEGError(kFormatError + QStringLiteral("dane pliku nie mieszczą obrazu %1 × %2 "
                                                       "pikseli")
                                            .arg(width)
                                            .arg(height));
    case TDecodeResult::Arithmetic:
        throw EJPEGError(kFormatError +
                         QStringLiteral("kodowanie arytmetyczne nie jest obsługiwane"));
    case TDecodeResult::TooLarge:
        throw EJPEGError(kFormatError + QStringLiteral("obraz %1 × %2 pikseli przekracza "
                                                       "dopuszczalny rozmiar %3 MB")
                                            .arg(width)
                                            .arg(height)
                                            .arg(MaxBytes >> 20));
    case TDecodeResult::TooManyScans:
        throw EJPEGError(kFormatError +
                         QStringLiteral("plik ma więcej niż %1 skanów").arg(kMaxJPEGScans));
    }
    throw EJPEGError(kFormatError + QString::fromLocal8Bit(errors.Message));
}

} // namespace corvane
