/*
 * Sends a document to the Qt printer chosen through SetCurrentPrinter. BeginPrintDocument wraps
 * that printer in a surface whose drawing calls all go into a recording made at the printer's
 * resolution, capped at 600 dpi. Nothing reaches the printer until EndDocument. It replays the
 * recording once per horizontal band into a 24-bit raster and scales each band onto the printed
 * page. Calling Abort before EndDocument leaves the page unprinted, and a second EndDocument does
 * nothing.
 */
#include "platform/gui/printer.h"
#include "platform/gui/raster_backend.h"
#include "platform/gui/surface_factory.h"
#include "platform/recording_backend.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace corvane {

namespace {

// Not owned. A PrinterBackend keeps a reference to this printer, so the printer passed to
// SetCurrentPrinter must outlive every surface made from it.
QPrinter* g_printer = nullptr;

// Pages are drawn through a raster of at most this resolution, so raster operations and clips
// behave as on screen; a page too large for one raster is drawn in bands of this many bytes.
constexpr double kMaxDpi = 600;
// This is 64 MiB. At 4 bytes a pixel, a page 4960 pixels wide gets bands of 67108864 / 19840 =
// 3382 rows.
constexpr int64_t kBandBytes = 64 << 20;

// The page is recorded and, when the document ends, drawn band by band and printed.
class PrinterBackend : public TPrinterSurface {
public:
    // m_dpi is declared before m_measurer and m_page, so it is already set when they are built
    // from it. A 1200 dpi printer is recorded at 600 dpi, and a 300 dpi printer at 300.
    PrinterBackend(QPrinter& printer, const QString& title)
        : m_printer(printer), m_dpi(std::min<double>(kMaxDpi, printer.resolution())),
          m_measurer(1, 1, 24, m_dpi, m_dpi), m_page(PageCaps(printer, m_dpi), &m_measurer) {
        m_printer.setDocName(title);
    }

    // Gives the printable area both in pixels at the recording resolution and in millimetres. The
    // caps therefore describe the recording, not the printer's own resolution.
    static TDeviceCaps PageCaps(QPrinter& printer, double dpi) {
        const QRect px = printer.pageLayout().paintRectPixels(int(dpi));
        const QRectF mm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
        TDeviceCaps c;
        c.pxWidth = px.width();
        c.pxHeight = px.height();
        c.mmWidth = mm.width();
        c.mmHeight = mm.height();
        c.dpiX = c.dpiY = dpi;
        return c;
    }

    // EndDocument checks this flag, so the recorded page is dropped and never printed.
    void Abort() override { m_aborted = true; }

    // Each band is a raster whose origin is its top row, so replaying the whole page into it keeps
    // only that band's rows. The scale maps recording pixels to printer pixels: it is 2 for a 1200
    // dpi printer recorded at 600.
    void EndDocument() override {
        if (m_aborted || m_ended)
            return;
        // Set before any early return, so an empty page or a failed begin is not tried again by a
        // later call.
        m_ended = true;
        const TDeviceCaps caps = m_page.Caps();
        if (caps.pxWidth <= 0 || caps.pxHeight <= 0)
            return;
        QPainter painter;
        if (!painter.begin(&m_printer))
            return;
        const double scale = m_printer.resolution() / m_dpi;
        // Clamped to at least one row for very wide pages and to at most the page height. Example:
        // 7016 rows in bands of 3382 start at 0, 3382 and 6764, and the last band is 252 rows
        // tall.
        const int32_t bandRows = int32_t(
            std::clamp<int64_t>(kBandBytes / (int64_t(caps.pxWidth) * 4), 1, caps.pxHeight));
        for (int32_t top = 0; top < caps.pxHeight; top += bandRows) {
            const int32_t rows = std::min(bandRows, caps.pxHeight - top);
            RasterBackend band(caps.pxWidth, rows, 24, m_dpi, m_dpi, TPoint{0, top});
            // A new raster starts black, so each band is whitened first to stand for blank paper.
            band.Image().fill(Qt::white);
            m_page.Replay(band, TPoint{0, 0});
            painter.drawImage(QRectF(0, top * scale, caps.pxWidth * scale, rows * scale),
                              band.Image());
        }
        painter.end();
    }

    TDeviceCaps Caps() const override { return m_page.Caps(); }
    void Polyline(std::span<const TPoint> points, const TDrawState& s) override {
        m_page.Polyline(points, s);
    }
    void PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts,
                     const TDrawState& s) override {
        m_page.PolyPolygon(points, counts, s);
    }
    void Rectangle(const TRect& r, const TDrawState& s) override { m_page.Rectangle(r, s); }
    void Ellipse(const TRect& r, const TDrawState& s) override { m_page.Ellipse(r, s); }
    void Pie(const TRect& r, TPoint radial1, TPoint radial2, const TDrawState& s) override {
        m_page.Pie(r, radial1, radial2, s);
    }
    void SetPixel(TPoint p, TColorRef color, const TDrawState& s) override {
        m_page.SetPixel(p, color, s);
    }
    TTextMetrics MeasureText(const TDeviceFont& font, const QString& text,
                             int32_t charExtra) override {
        return m_page.MeasureText(font, text, charExtra);
    }
    void TextOut(TPoint origin, const TDeviceFont& font, const QString& text, int32_t charExtra,
                 const TDrawState& s) override {
        m_page.TextOut(origin, font, text, charExtra, s);
    }
    void StretchDib(const TRect& dest, const TRect& src, const TDibView& dib, uint32_t rop,
                    const TDrawState& s) override {
        m_page.StretchDib(dest, src, dib, rop, s);
    }

private:
    QPrinter& m_printer;
    double m_dpi;
    RasterBackend m_measurer;
    RecordingBackend m_page;
    bool m_aborted = false;
    bool m_ended = false;
};

} // namespace

void SetCurrentPrinter(QPrinter* printer) {
    g_printer = printer;
}

QPrinter* CurrentPrinter() {
    return g_printer;
}

// Returns null when no printer is set, so the caller gets no surface and prints nothing.
std::unique_ptr<TPrinterSurface> BeginPrintDocument(const QString& title) {
    if (!g_printer)
        return nullptr;
    return std::make_unique<PrinterBackend>(*g_printer, title);
}

} // namespace corvane
