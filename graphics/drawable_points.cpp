/*
 * Implements the point objects: each node carries a mark whose logical rectangle comes from the
 * subclass's lgBoxAt, and the shared code in TDrawablePoint builds visibility, hit tests, frames
 * and the enclosing box from that rectangle. The shape, symbol, text, bar and pie kinds each
 * supply lgBoxAt and Draw. Text, bar and pie also copy and stream their own fields after the base
 * record. The symbol and text kinds select their drawer and font into the viewport's context while
 * measuring, so lgBoxAt and Draw both change that context's state.
 */
#include "graphics/drawable_points.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/io/streamer.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable_figures.h"
#include "graphics/font_drawers.h"
#include "graphics/gdi_routines.h"
#include "graphics/hit_stru.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

#include <QStringList>

#include <cmath>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

// Map files before this version hold single-byte texts.
constexpr int32_t kWideTextVersion = 220;

// The horizontal and vertical fields of an alignment code.
enum : int32_t { kAlignRight = 1, kAlignLeft = 2, kAlignBelow = 16, kAlignAbove = 32 };
// Compared against the whole 0xF00 field, so a code with both bits set (768) matches neither value
// and its lines are centred.
enum : int32_t { kLinesLeft = 256, kLinesRight = 512 };

// For example, code 0x121 gives 1 here (starting at the node), and Vertical gives 0x20, which is
// 32 (above).
int32_t Horizontal(int32_t code) {
    return code & 0xF;
}
int32_t Vertical(int32_t code) {
    return code & 0xF0;
}

// A degenerate rectangle used as the mark when no suitable drawer is attached.
TRect PointRect(TPoint p) {
    return {p.x, p.y, p.x, p.y};
}

// Refuses NaN and infinities with an EReadError naming the field, so chart records never bring
// such values into the object.
float ReadFiniteSingle(TStreamer& s, const char* what) {
    const float v = s.ReadSingle();
    if (!std::isfinite(v))
        throw EReadError(QStringLiteral("Invalid %1 in a chart record").arg(QLatin1String(what)));
    return v;
}

} // namespace

// TDrawablePoint

TDrawablePoint::TDrawablePoint() = default;
TDrawablePoint::~TDrawablePoint() = default;

// Only the first node changes, and an object with no nodes is left as it is.
void TDrawablePoint::iSetPos(TPoint p) {
    if (NP() >= 1)
        std::memcpy(static_cast<void*>(cPoint()), &p, sizeof p);
}

bool TDrawablePoint::TransformForDrawing(TGeneralTransform* proj, TViewport*) {
    return TransformNodes(proj, true);
}

// With no nodes the object is never visible. Without lmBox or a viewport there is nothing to test
// against, so the object counts as visible.
bool TDrawablePoint::IsVisible(TGeneralTransform* proj, const TRect* lmBox, const TDoubleBox*,
                               TViewport* vp) {
    if (NP() < 1)
        return false;
    if (!lmBox || !vp)
        return true;
    // Normalised so that the overlap test works whichever way the caller ordered the edges.
    const TRect visible = NormalizedRect(*lmBox);
    if (NP() == 1) {
        TPoint p;
        return proj && proj->Geo2Scr(cPoint()[0], p) &&
               RectsOverlap(NormalizedRect(lgBoxAt(p, *vp)), visible);
    }
    TPoint a, b;
    if (!proj || !proj->Geo2Scr(cBox().P1, a) || !proj->Geo2Scr(cBox().P2, b))
        return true;
    // The mark at the first corner stands for the size of every mark.
    const TRect mark = NormalizedRect(lgBoxAt(a, *vp));
    const int32_t hw = (mark.Right - mark.Left) / 2, hh = (mark.Bottom - mark.Top) / 2;
    TRect all = NormalizedRect({a.x, a.y, b.x, b.y});
    // For example, corners at (0,0) and (100,50) with a 20×10 mark give hw 10 and hh 5, so the
    // test box is (-10,-5,110,55).
    all = {all.Left - hw, all.Top - hh, all.Right + hw, all.Bottom + hh};
    return RectsOverlap(all, visible);
}

// Weak mode returns true at the first node whose mark contains the pick point and skips nodes that
// fail to convert. Strong mode fails on the first node that does not convert or whose mark leaves
// the rectangle, so reaching the end means success.
bool TDrawablePoint::HitTest(TGeneralTransform* proj, const THitStru& hit) {
    if (!proj || !hit.VP || NP() < 1)
        return false;
    const TDoublePoint* pts = cPoint();
    const TDoublePoint at = hit.logCoordPoint;
    for (int i = 0; i < NP(); ++i) {
        TPoint p;
        const bool converts = proj->Geo2Scr(pts[i], p);
        if (hit.Strong && !converts)
            return false;
        if (!converts)
            continue;
        const TRect b = NormalizedRect(lgBoxAt(p, *hit.VP));
        if (hit.Strong) {
            // Both opposite corners of the normalised mark must lie in the pick rectangle.
            if (!PointInRect({b.Left, b.Top}, hit.logRect) ||
                !PointInRect({b.Right, b.Bottom}, hit.logRect))
                return false;
        } else if (b.Left < at.x && at.x < b.Right && b.Top < at.y && at.y < b.Bottom) {
            return true;
        }
    }
    return hit.Strong;
}

// Point objects have no lines to pick, so no line index is ever reported.
int TDrawablePoint::HitTestLines(TGeneralTransform*, const THitStru&) {
    return 0;
}

// With more than one node the first one gets an extra, larger square: lgHalfSize 4 gives
// Round32(6.0) = 6. drawArrows is not used.
void TDrawablePoint::DrawNodes(TViewport* vp, int lgHalfSize, bool) {
    for (const TPoint& p : iPoints())
        DrawNodeSquare(*vp->DC, p, lgHalfSize);
    if (NP() > 1)
        DrawNodeSquare(*vp->DC, iPoint()[0], Round32(1.5 * lgHalfSize));
}

void TDrawablePoint::DrawBridges(TViewport*) {}

// Outlines each node's mark exactly as lgBoxAt returns it, without normalising it.
void TDrawablePoint::DrawFrame(TViewport* vp) {
    for (const TPoint& p : iPoints()) {
        const TRect b = lgBoxAt(p, *vp);
        vp->DC->Rectangle(b.Left, b.Top, b.Right, b.Bottom);
    }
}

// With several nodes only their positions are boxed, so the marks around the outer nodes reach
// beyond the result.
TRect TDrawablePoint::EnclosingAllBox(TViewport* vp) {
    if (NP() == 1)
        return lgBoxAt(iPoint()[0], *vp);
    TIntBox b;
    EmptyIntBox(b, true);
    for (const TPoint& p : iPoints())
        ExtendIntBox(b, p, true);
    return {b.P1.x, b.P1.y, b.P2.x, b.P2.y};
}

// TDrawableShape

std::unique_ptr<TAbstractDrawable> TDrawableShape::NewOfSameClass() const {
    return std::make_unique<TDrawableShape>();
}

// Uses the shape drawer's box; any other drawer, or none, yields a single-point mark.
TRect TDrawableShape::lgBoxAt(TPoint p, TViewport&) {
    const auto* s = dynamic_cast<const TShapeDrawer*>(Drawer());
    return s ? s->GetLgBox(p) : PointRect(p);
}

// Returns without drawing when the drawer, viewport or nodes are missing. Only the shape-drawer
// path covers every node; the fallback sets one pixel.
void TDrawableShape::Draw(TViewport* vp) {
    TDrawer* d = Drawer();
    if (!d || !vp || NP() < 1)
        return;
    Dc& dc = *vp->DC;
    auto* s = dynamic_cast<TShapeDrawer*>(d);
    if (!s) {
        dc.SetPixel(iPoint()[0].x, iPoint()[0].y, d->Color());
        return;
    }
    // Dots are single pixels in the line colour at every node and bypass FillFigures.
    if (s->Style == sdsDOT) {
        for (const TPoint& p : iPoints())
            dc.SetPixel(p.x, p.y, s->pLineColor());
        return;
    }
    FillFigures(*s, *vp, [this, s](Dc& fdc) {
        for (const TPoint& p : iPoints()) {
            const TRect b = s->GetLgBox(p);
            switch (s->Style) {
            // The base runs along the Top edge (smaller y) and the apex sits at the middle of the
            // Bottom edge. The first vertex is repeated to close the outline.
            case sdsTRIANGLE: {
                const TPoint tri[] = {{b.Left, b.Top},
                                      {(b.Left + b.Right) / 2, b.Bottom},
                                      {b.Right, b.Top},
                                      {b.Left, b.Top}};
                fdc.Polygon(tri);
                break;
            }
            case sdsRECT:
                fdc.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
                break;
            // Every style other than dot, triangle and rectangle is drawn as an ellipse in the
            // mark's box.
            default:
                fdc.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
                break;
            }
        }
    });
}

// TDrawableControlPoint

std::unique_ptr<TAbstractDrawable> TDrawableControlPoint::NewOfSameClass() const {
    return std::make_unique<TDrawableControlPoint>();
}

// The shape is drawn first, then the cross and the name. Each arm reaches w or h from the centre:
// for a 10-wide mark centred at 0, the horizontal arm runs from -10 to 10, half a mark past each
// edge. The name starts at the right end of that arm.
void TDrawableControlPoint::DrawNamed(TViewport* vp, const QString& Name) {
    if (NP() < 1)
        return;
    Draw(vp);
    Dc& dc = *vp->DC;
    const TRect b = NormalizedRect(lgBoxAt(iPoint()[0], *vp));
    const int32_t w = b.Right - b.Left, h = b.Bottom - b.Top;
    const TPoint c{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    dc.MoveTo(c.x - w, c.y);
    dc.LineTo(c.x + w, c.y);
    dc.MoveTo(c.x, c.y - h);
    dc.LineTo(c.x, c.y + h);
    TextOutString(dc, c.x + w, c.y, Name);
}

bool TDrawableControlPoint::HitTest(TGeneralTransform*, const THitStru&) {
    return false;
}

// TDrawableSymbol

std::unique_ptr<TAbstractDrawable> TDrawableSymbol::NewOfSameClass() const {
    return std::make_unique<TDrawableSymbol>();
}

// The symbol drawer is tested first, so it takes this branch even if it also counts as a font
// drawer. For example, node (100,100), half size (5,4) and code 0x11 give Left 100, Right 110, Top
// 92, Bottom 100.
TRect TDrawableSymbol::lgBoxAt(TPoint p, TViewport& vp) {
    if (const auto* s = dynamic_cast<const TSymbolDrawer*>(Drawer())) {
        const int32_t hx = s->HalfSize.x, hy = s->HalfSize.y, code = s->TextAlign();
        TRect r;
        switch (Horizontal(code)) {
        case kAlignRight:
            r.Left = p.x, r.Right = p.x + 2 * hx;
            break;
        case kAlignLeft:
            r.Left = p.x - 2 * hx, r.Right = p.x;
            break;
        default:
            r.Left = p.x - hx, r.Right = p.x + hx;
        }
        switch (Vertical(code)) {
        case kAlignBelow:
            r.Top = p.y - 2 * hy, r.Bottom = p.y;
            break;
        case kAlignAbove:
            r.Top = p.y, r.Bottom = p.y + 2 * hy;
            break;
        default:
            r.Top = p.y - hy, r.Bottom = p.y + hy;
        }
        return r;
    }
    // Measuring needs the drawer selected and its font in the context, so this call changes the
    // viewport's context. The measured box is centred on the node.
    if (auto* f = dynamic_cast<TAbstractFontDrawer*>(Drawer())) {
        f->Select(vp);
        vp.DC->SelectFont(f->Font);
        const TSize e = vp.DC->GetTextExtent(QString(QChar(0)));
        const int32_t left = p.x - e.cx / 2, top = p.y - e.cy / 2;
        return {left, top, left + e.cx, top + e.cy};
    }
    return PointRect(p);
}

// The offsets put the text origin at the box's Left and Bottom (larger y) edges. For half size
// (5,4) and code 0, the origin is (p.x-5, p.y+4), matching lgBoxAt.
void TDrawableSymbol::Draw(TViewport* vp) {
    if (!vp)
        return;
    Dc& dc = *vp->DC;
    if (auto* s = dynamic_cast<TSymbolDrawer*>(Drawer())) {
        const int32_t hx = s->HalfSize.x, hy = s->HalfSize.y, code = s->TextAlign();
        const int32_t h = Horizontal(code), v = Vertical(code);
        const int32_t dx = h == kAlignRight ? 0 : h == kAlignLeft ? -2 * hx : -hx;
        const int32_t dy = v == kAlignBelow ? 0 : v == kAlignAbove ? 2 * hy : hy;
        s->Select(*vp);
        const QString symbol = s->SymbolText();
        for (const TPoint& p : iPoints())
            dc.TextOut(p.x + dx, p.y + dy, symbol);
    } else if (auto* f = dynamic_cast<TAbstractFontDrawer*>(Drawer())) {
        f->Select(*vp);
        dc.SelectFont(f->Font);
        for (const TPoint& p : iPoints())
            dc.TextOut(p.x, p.y, QString(QChar(0)));
    }
}

// TDrawableText

struct TDrawableText::TLayout {
    // The text's lines with every CR removed.
    std::vector<QString> Lines;
    // The extent of each line. An empty line is measured as a space so that it still takes a
    // line's height.
    std::vector<TSize> Sizes;
    // The width of the widest line.
    int32_t W = 0;
    // The summed line heights plus the spacing between lines.
    int32_t H = 0;
    int32_t Spacing = 0;
    // The block's top-left corner from the node.
    int32_t dx = 0;
    int32_t dy = 0;
    // The drawer's whole alignment code. It stays 0 for font drawers that are not text drawers.
    int32_t Code = 0;
    int32_t LineAlign = 0;
    // False means the drawer is only a font drawer, so alignment and spacing are ignored and the
    // block is centred.
    bool TextDrawer = false;
};

std::unique_ptr<TAbstractDrawable> TDrawableText::NewOfSameClass() const {
    return std::make_unique<TDrawableText>();
}

// The loop starts at 1, so a leading LF is kept: "a\nb\r\nc" becomes "a b\r\nc".
QString TDrawableText::LF2Space(const QString& S) {
    QString r = S;
    for (qsizetype i = 1; i < r.size(); ++i)
        if (r[i] == u'\n' && r[i - 1] != u'\r')
            r[i] = u' ';
    return r;
}

// Returns a layout with no lines when there is no font drawer or no text. Otherwise it leaves the
// drawer and its font selected, which Draw relies on when it writes the lines.
TDrawableText::TLayout TDrawableText::Layout(TViewport& vp) {
    TLayout l;
    auto* f = dynamic_cast<TAbstractFontDrawer*>(Drawer());
    if (!f || Text.isEmpty())
        return l;
    Dc& dc = *vp.DC;
    f->Select(vp);
    dc.SelectFont(f->Font);
    // As many lines as the text holds: nothing bounds their number.
    for (QString line : Text.split(u'\n')) {
        line.remove(u'\r');
        const TSize e = dc.GetTextExtent(line.isEmpty() ? QStringLiteral(" ") : line);
        l.W = std::max(l.W, e.cx);
        l.H += e.cy;
        l.Lines.push_back(std::move(line));
        l.Sizes.push_back(e);
    }
    const auto* t = dynamic_cast<const TTextDrawer*>(f);
    l.TextDrawer = t != nullptr;
    if (!t) {
        l.dx = -l.W / 2;
        l.dy = l.H / 2;
        return l;
    }
    l.Spacing = t->logLineSpacing;
    // There are n-1 gaps: three lines of height 12 with spacing 2 give H = 36 + 4 = 40.
    l.H += int32_t(l.Lines.size() - 1) * l.Spacing;
    l.Code = t->TextAlign();
    l.LineAlign = l.Code & 0xF00;
    const int32_t h = Horizontal(l.Code), v = Vertical(l.Code);
    // dy runs from the node up to the block's top edge (larger y). A centred block of height 40
    // starts its first line at p.y + 20.
    l.dx = h == kAlignRight ? 0 : h == kAlignLeft ? -l.W : -l.W / 2;
    l.dy = v == kAlignBelow ? 0 : v == kAlignAbove ? l.H : l.H / 2;
    return l;
}

// The layout is measured again on every call. Without a text drawer the block is centred
// vertically. With odd H the halves are truncated: H 41 gives a box 40 high.
TRect TDrawableText::lgBoxAt(TPoint p, TViewport& vp) {
    const TLayout l = Layout(vp);
    if (l.Lines.empty())
        return PointRect(p);
    const int32_t left = p.x + l.dx;
    const int32_t v = l.TextDrawer ? Vertical(l.Code) : 0;
    if (v == kAlignBelow)
        return {left, p.y - l.H, left + l.W, p.y};
    if (v == kAlignAbove)
        return {left, p.y, left + l.W, p.y + l.H};
    return {left, p.y - l.H / 2, left + l.W, p.y + l.H / 2};
}

void TDrawableText::Draw(TViewport* vp) {
    if (!vp)
        return;
    const TLayout l = Layout(*vp);
    Dc& dc = *vp->DC;
    for (const TPoint& p : iPoints()) {
        int32_t y = p.y + l.dy;
        for (size_t i = 0; i < l.Lines.size(); ++i) {
            const int32_t free = l.W - l.Sizes[i].cx;
            const int32_t offset = l.LineAlign == kLinesLeft    ? 0
                                   : l.LineAlign == kLinesRight ? free
                                                                : free / 2;
            TextOutString(dc, p.x + l.dx + offset, y, l.Lines[i]);
            y -= l.Sizes[i].cy + l.Spacing;
        }
    }
}

// The base part is always copied. Text and Position are copied only when dest is also a text
// object.
void TDrawableText::CopyContents(TAbstractDrawable& dest) const {
    TDrawablePoint::CopyContents(dest);
    if (auto* d = dynamic_cast<TDrawableText*>(&dest)) {
        d->Text = Text;
        d->Position = Position;
    }
}

// The field order must match LoadFromStreamer. The text is always written in wide form, while
// loading chooses the form by comparing the stream version with 220.
void TDrawableText::SaveToStreamer(TStreamer& s) const {
    TDrawablePoint::SaveToStreamer(s);
    s.WriteInteger(Position);
    s.WriteWidestring(Text);
}

// The position is checked before the text is read, and Position is assigned only after the text
// read succeeds. A refused or failing record therefore leaves the old Position, although the base
// record has already been replaced.
void TDrawableText::LoadFromStreamer(TStreamer& s) {
    TDrawablePoint::LoadFromStreamer(s);
    const int32_t position = s.ReadInteger();
    if (position != dpCENTROID && position != dpMIDLINE)
        throw EReadError(QStringLiteral("Invalid text position %1").arg(position));
    Text = s.ReadString(kWideTextVersion);
    Position = TDrawablePosition(position);
}

// TDrawableBar

std::unique_ptr<TAbstractDrawable> TDrawableBar::NewOfSameClass() const {
    return std::make_unique<TDrawableBar>();
}

// Each measure goes through LgLength. The raw length's sign decides the swap: a width of 10 and a
// length of -30 at offset 0 first give Top p.y and Bottom p.y-30, which become p.y-30 and p.y.
TRect TDrawableBar::lgBoxAt(TPoint p, TViewport& vp) {
    TRect r;
    r.Left = p.x + LgLength(vp, lmOffsetX);
    r.Top = p.y + LgLength(vp, lmOffsetY);
    r.Right = r.Left + LgLength(vp, lmWidth);
    r.Bottom = r.Top + LgLength(vp, lmLength);
    if (lmLength < 0)
        std::swap(r.Top, r.Bottom);
    return r;
}

// Only the first node's bar is drawn, and only with an area drawer.
void TDrawableBar::Draw(TViewport* vp) {
    auto* a = dynamic_cast<TAreaDrawer*>(Drawer());
    if (!a || !vp || NP() < 1)
        return;
    const TRect b = lgBoxAt(iPoint()[0], *vp);
    FillFigures(*a, *vp, [&b](Dc& dc) { dc.Rectangle(b.Left, b.Top, b.Right, b.Bottom); });
}

// The bar fields are copied only when dest is also a bar.
void TDrawableBar::CopyContents(TAbstractDrawable& dest) const {
    TDrawablePoint::CopyContents(dest);
    if (auto* d = dynamic_cast<TDrawableBar*>(&dest)) {
        d->lmOffsetX = lmOffsetX;
        d->lmOffsetY = lmOffsetY;
        d->lmLength = lmLength;
        d->lmWidth = lmWidth;
    }
}

void TDrawableBar::SaveToStreamer(TStreamer& s) const {
    TDrawablePoint::SaveToStreamer(s);
    s.WriteSingle(lmOffsetX);
    s.WriteSingle(lmOffsetY);
    s.WriteSingle(lmLength);
    s.WriteSingle(lmWidth);
}

// All four values are read and checked before any is stored, so a refused record keeps the old
// sizes.
void TDrawableBar::LoadFromStreamer(TStreamer& s) {
    TDrawablePoint::LoadFromStreamer(s);
    const float x = ReadFiniteSingle(s, "bar offset");
    const float y = ReadFiniteSingle(s, "bar offset");
    const float length = ReadFiniteSingle(s, "bar length");
    const float width = ReadFiniteSingle(s, "bar width");
    lmOffsetX = x;
    lmOffsetY = y;
    lmLength = length;
    lmWidth = width;
}

// TDrawablePie

std::unique_ptr<TAbstractDrawable> TDrawablePie::NewOfSameClass() const {
    return std::make_unique<TDrawablePie>();
}

// A square of side 2r centred on the node.
TRect TDrawablePie::lgBoxAt(TPoint p, TViewport& vp) {
    const int32_t r = LgLength(vp, lmRadius);
    return {p.x - r, p.y - r, p.x + r, p.y + r};
}

// Non-finite angles, which can only arrive by direct assignment since loading refuses them, make
// the pie skip drawing. The radius is recovered from the box as Right minus the centre's x.
void TDrawablePie::Draw(TViewport* vp) {
    auto* a = dynamic_cast<TAreaDrawer*>(Drawer());
    if (!a || !vp || NP() < 1 || !std::isfinite(StartAngle) || !std::isfinite(EndAngle))
        return;
    const TPoint c = iPoint()[0];
    const TRect b = lgBoxAt(c, *vp);
    const double radius = b.Right - c.x;
    FillFigures(*a, *vp, [&](Dc& dc) {
        if (WholeCircle())
            dc.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
        else
            DrawPie(dc, c.x, c.y, radius, StartAngle, EndAngle);
    });
}

// Strong picks use the base test with the bounding square as the mark. Weak picks measure the
// distance with LmToLogical, and a pick exactly at the radius still counts.
bool TDrawablePie::HitTest(TGeneralTransform* proj, const THitStru& hit) {
    if (hit.Strong)
        return TDrawablePoint::HitTest(proj, hit);
    if (!proj || !hit.VP || NP() < 1)
        return false;
    TPoint p;
    if (!proj->Geo2Scr(cPoint()[0], p))
        return false;
    const double dx = p.x - hit.logCoordPoint.x, dy = hit.logCoordPoint.y - p.y;
    if (std::hypot(dx, dy) > LmToLogical(*hit.VP, lmRadius))
        return false;
    if (WholeCircle())
        return true;
    const double a = Azimuth(dx, dy);
    // When EndAngle is less than StartAngle, the sector runs through the azimuth's wrap point:
    // with Start 5.5 and End 0.5, azimuths 6.0 and 0.2 match but 3.0 does not.
    if (EndAngle >= StartAngle)
        return StartAngle <= a && a <= EndAngle;
    return a >= StartAngle || a <= EndAngle;
}

// The pie fields are copied only when dest is also a pie.
void TDrawablePie::CopyContents(TAbstractDrawable& dest) const {
    TDrawablePoint::CopyContents(dest);
    if (auto* d = dynamic_cast<TDrawablePie*>(&dest)) {
        d->lmRadius = lmRadius;
        d->StartAngle = StartAngle;
        d->EndAngle = EndAngle;
    }
}

void TDrawablePie::SaveToStreamer(TStreamer& s) const {
    TDrawablePoint::SaveToStreamer(s);
    s.WriteSingle(lmRadius);
    s.WriteSingle(StartAngle);
    s.WriteSingle(EndAngle);
}

// All three values are checked before any is stored, so a refused record keeps the old radius and
// angles.
void TDrawablePie::LoadFromStreamer(TStreamer& s) {
    TDrawablePoint::LoadFromStreamer(s);
    const float radius = ReadFiniteSingle(s, "pie radius");
    const float start = ReadFiniteSingle(s, "pie angle");
    const float end = ReadFiniteSingle(s, "pie angle");
    lmRadius = radius;
    StartAngle = start;
    EndAngle = end;
}

} // namespace corvane
