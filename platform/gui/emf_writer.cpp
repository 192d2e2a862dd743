/*
 * Wraps the metafile library's device-context calls in plain functions over an opaque TWriter.
 * Open hooks a FILE stream onto the sink so the library's output reaches it, and sets the drawing
 * defaults. SetPen, SetBrush and Text select objects into the context and keep ownership of what
 * they create. A writer is freed by either Close, which completes the metafile and reports any
 * failure, or Discard, which drops it; the writer must not be used after either.
 */
#include "platform/gui/emf_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

// After the standard headers: the library's Windows headers define min and max.
#include <libEMF/emf.h>

namespace corvane::emf {

// The context, plus the pen and brush this wrapper created and keeps selected; the writer owns
// them until they are replaced or released.
struct TWriter {
    HDC Dc = 0;
    HPEN Pen = 0;
    HBRUSH Brush = 0;
    FILE* File = nullptr;
    TSink Sink;
    bool Discarded = false;
};

namespace {

// The library writes to a FILE; this one hands the bytes to the sink.
ssize_t SinkWrite(void* cookie, const char* data, size_t size) {
    // After Discard, bytes are reported as written but dropped, so closing the stream never feeds
    // the sink.
    auto* w = static_cast<TWriter*>(cookie);
    if (w->Discarded)
        return ssize_t(size);
    // A refused write fails with EIO, and the library's write error and Close then report that
    // failure.
    if (!w->Sink(data, size)) {
        errno = EIO;
        return -1;
    }
    return ssize_t(size);
}

void Release(TWriter* w) {
    // Stock objects are selected first, so the wrapper's own pen and brush are no longer selected
    // when they are deleted.
    SelectObject(w->Dc, GetStockObject(BLACK_PEN));
    SelectObject(w->Dc, GetStockObject(WHITE_BRUSH));
    if (w->Pen)
        DeleteObject(w->Pen);
    if (w->Brush)
        DeleteObject(w->Brush);
}

// Copies UTF-16 units into the library's wide type and adds a terminator; a negative length reads
// up to the source's own terminator.
std::vector<WCHAR> Wide(const char16_t* s, int length = -1) {
    std::vector<WCHAR> out;
    for (int i = 0; length < 0 ? s[i] != 0 : i < length; ++i)
        out.push_back(WCHAR(s[i]));
    out.push_back(0);
    return out;
}

} // namespace

TWriter* Open(TSink sink) {
    auto* w = new TWriter;
    w->Sink = std::move(sink);
    // Only the write callback is given, since the stream is only ever written.
    w->File = fopencookie(w, "w", cookie_io_functions_t{nullptr, SinkWrite, nullptr, nullptr});
    HDC dc = w->File ? CreateEnhMetaFileWithFILEW(0, w->File, nullptr, nullptr) : 0;
    if (!dc) {
        if (w->File)
            std::fclose(w->File);
        delete w;
        return nullptr;
    }
    w->Dc = dc;
    // Defaults are a transparent text background, odd-even filling to match the clip code's
    // counting, and baseline-left alignment, so Text's (x, y) is where the baseline starts.
    SetBkMode(dc, TRANSPARENT);
    SetPolyFillMode(dc, ALTERNATE);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    return w;
}

std::string Close(TWriter* w) {
    Release(w);
    std::string failure;
    // The library throws when a write fails; errno still holds the system's reason.
    errno = 0;
    try {
        HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(w->Dc);
        if (metafile) {
            DeleteEnhMetaFile(metafile);
            // Completing the metafile frees its context; clearing Dc stops the DeleteDC below from
            // touching it.
            w->Dc = 0;
        } else {
            failure = "The metafile could not be completed";
        }
    } catch (const std::exception& e) {
        failure = errno != 0 ? std::strerror(errno) : e.what();
    }
    // What the library keeps of a metafile it could not write.
    if (w->Dc)
        DeleteDC(w->Dc);
    errno = 0;
    // Closing the stream flushes the last buffered bytes, which can fail too; the first failure
    // found is the one returned.
    if (std::fclose(w->File) != 0 && failure.empty())
        failure = errno != 0 ? std::strerror(errno) : "The metafile could not be completed";
    delete w;
    return failure;
}

void Discard(TWriter* w) {
    Release(w);
    // Set before the stream is closed, so the flush at fclose drops the remaining bytes.
    w->Discarded = true;
    DeleteDC(w->Dc);
    std::fclose(w->File);
    delete w;
}

TCaps Caps(TWriter* w) {
    return TCaps{GetDeviceCaps(w->Dc, HORZRES), GetDeviceCaps(w->Dc, VERTRES),
                 GetDeviceCaps(w->Dc, HORZSIZE), GetDeviceCaps(w->Dc, VERTSIZE)};
}

void SetSubdivision(TWriter* w, int sub) {
    // With window extent sub and viewport extent 1, sub logical units make one device pixel; the
    // backend uses 16 units per pixel.
    SetMapMode(w->Dc, MM_ANISOTROPIC);
    SetWindowExtEx(w->Dc, sub, sub, nullptr);
    SetViewportExtEx(w->Dc, 1, 1, nullptr);
}

void SetPen(TWriter* w, int style, int width, bool cosmetic, uint32_t color) {
    HPEN pen;
    // A null pen ignores the width. A cosmetic pen uses CreatePen with width 0, one pixel wide.
    // Otherwise the pen is geometric, with round ends and joins and a width in logical units.
    if (style == PS_NULL) {
        pen = CreatePen(PS_NULL, 0, color);
    } else if (cosmetic) {
        pen = CreatePen(style, 0, color);
    } else {
        LOGBRUSH brush{BS_SOLID, color, 0};
        pen = ExtCreatePen(PS_GEOMETRIC | DWORD(style) | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                           DWORD(width), &brush, 0, nullptr);
    }
    // The new object is selected before the old one is deleted, so the context never holds a
    // deleted object.
    SelectObject(w->Dc, pen);
    if (w->Pen)
        DeleteObject(w->Pen);
    w->Pen = pen;
}

void SetBrush(TWriter* w, int kind, uint32_t color) {
    HBRUSH brush;
    if (kind == 1) {
        LOGBRUSH lb{BS_NULL, 0, 0};
        brush = CreateBrushIndirect(&lb);
    } else {
        brush = CreateSolidBrush(color);
    }
    SelectObject(w->Dc, brush);
    if (w->Brush)
        DeleteObject(w->Brush);
    w->Brush = brush;
}

void Polyline(TWriter* w, const int32_t* xy, int n) {
    std::vector<POINT> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pts[size_t(i)] = POINT{xy[2 * i], xy[2 * i + 1]};
    ::Polyline(w->Dc, pts.data(), n);
}

void PolyPolygon(TWriter* w, const int32_t* xy, const int32_t* counts, int polygons) {
    // The sum of the counts fixes how many coordinate pairs xy must hold.
    int total = 0;
    std::vector<INT> c(static_cast<size_t>(polygons));
    for (int i = 0; i < polygons; ++i) {
        c[size_t(i)] = counts[i];
        total += counts[i];
    }
    std::vector<POINT> pts(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
        pts[size_t(i)] = POINT{xy[2 * i], xy[2 * i + 1]};
    ::PolyPolygon(w->Dc, pts.data(), c.data(), UINT(polygons));
}

void Rectangle(TWriter* w, int l, int t, int r, int b) {
    ::Rectangle(w->Dc, l, t, r, b);
}

void Ellipse(TWriter* w, int l, int t, int r, int b) {
    ::Ellipse(w->Dc, l, t, r, b);
}

void Pie(TWriter* w, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    // The pie is built as a path. From the centre, ArcTo draws a line to the start of the arc and
    // then the arc, and CloseFigure returns to the centre. The path is then outlined with the pen
    // and filled with the brush.
    BeginPath(w->Dc);
    MoveToEx(w->Dc, (l + r) / 2, (t + b) / 2, nullptr);
    ArcTo(w->Dc, l, t, r, b, x1, y1, x2, y2);
    CloseFigure(w->Dc);
    EndPath(w->Dc);
    StrokeAndFillPath(w->Dc);
}

void SetPixel(TWriter* w, int x, int y, uint32_t color) {
    ::SetPixel(w->Dc, x, y, color);
}

void Text(TWriter* w, int x, int y, const char16_t* text, int length, const TTextSpec& spec) {
    LOGFONTW lf;
    std::memset(&lf, 0, sizeof lf);
    // A negative height asks for the character height, matching the pixel size given.
    lf.lfHeight = -spec.Height;
    lf.lfEscapement = spec.Escapement;
    lf.lfOrientation = spec.Escapement;
    lf.lfWeight = spec.Weight;
    lf.lfItalic = spec.Italic;
    lf.lfUnderline = spec.Underline;
    lf.lfStrikeOut = spec.StrikeOut;
    lf.lfCharSet = BYTE(spec.Charset);
    const std::vector<WCHAR> face = Wide(spec.Face);
    // At most 31 units are copied; memset left the rest zero, so the name stays terminated.
    for (size_t i = 0; i + 1 < face.size() && i < 31; ++i)
        lf.lfFaceName[i] = face[i];
    // A font is made for each call, then deselected and deleted. The background mode goes back to
    // the transparent default, while the colours are set afresh on every call.
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(w->Dc, font);
    SetTextColor(w->Dc, spec.Color);
    SetBkColor(w->Dc, spec.BkColor);
    SetBkMode(w->Dc, spec.Opaque ? OPAQUE : TRANSPARENT);
    SetTextCharacterExtra(w->Dc, spec.CharExtra);
    const std::vector<WCHAR> wide = Wide(text, length);
    TextOutW(w->Dc, x, y, wide.data(), length);
    SetBkMode(w->Dc, TRANSPARENT);
    SelectObject(w->Dc, old);
    DeleteObject(font);
}

void StretchDib(TWriter* w, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                const uint8_t* header40, const uint8_t* colors, int colorCount, const uint8_t* bits,
                uint32_t rop) {
    // BITMAPINFO is built from the 40-byte header followed by colorCount 4-byte colour table
    // entries.
    std::vector<uint8_t> info(40 + 4 * size_t(colorCount));
    std::memcpy(info.data(), header40, 40);
    if (colorCount > 0)
        std::memcpy(info.data() + 40, colors, 4 * size_t(colorCount));
    StretchDIBits(w->Dc, dx, dy, dw, dh, sx, sy, sw, sh, bits,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, rop);
}

} // namespace corvane::emf
