/*
 * A test double that records a drawing pass. TProbeDrawable implements TAbstractDrawable so that
 * each drawing call appends one line to a shared TProbeLog. Each line is tagged with the object's
 * Tag and, when a viewport is passed, with the pen style, pen colour and brush style current on
 * its device context. Copies made through NewOfSameClass and CopyContents share the log, and each
 * copy raises Made.
 */
#pragma once

#include "foundation/core/errors.h"
#include "graphics/abstract_drawable.h"
#include "graphics/drawer.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvane::testing {

// What a drawing pass asked of its objects, in order.
struct TProbeLog {
    // Lines read "tag: what", followed by a bracketed pen and brush part when the call had a
    // viewport.
    QStringList Calls;
    int Made = 0; // objects constructed, the layer's working copies included
};

// An object that writes every drawing call into a log, with the colour of its drawer and the
// pen selected at the time, and can be told to fail.
class TProbeDrawable : public TAbstractDrawable {
public:
    // Only an object with a log counts itself in Made. Note writes to Log without checking it, so
    // an object made with the default arguments needs a log before any call that notes.
    explicit TProbeDrawable(TProbeLog* log = nullptr, int tag = 0) : Log(log), Tag(tag) {
        if (Log)
            ++Log->Made;
    }

    TProbeLog* Log = nullptr;
    int Tag = 0;
    TDrawer* Drawer = nullptr;
    // When set, Draw throws EConvertError naming the Tag before anything is logged.
    bool Throws = false;
    // IsVisible returns this whatever transform, rectangle or viewport it is given.
    bool Visible = true;

    uint32_t SupportedProps() const override { return 0; }
    // The base fields are copied first. dest must really be a TProbeDrawable, because the
    // static_cast does not check.
    void CopyContents(TAbstractDrawable& dest) const override {
        TAbstractDrawable::CopyContents(dest);
        auto& d = static_cast<TProbeDrawable&>(dest);
        d.Log = Log;
        d.Tag = Tag;
        d.Drawer = Drawer;
        d.Throws = Throws;
        d.Visible = Visible;
    }
    // The list always has exactly one element, which is null when no drawer is set.
    TArrayOfDrawer GetDrawers() const override { return {Drawer}; }
    void SetDrawers(const TArrayOfDrawer& v) override { Drawer = v.empty() ? nullptr : v[0]; }
    void SetDrawersOne(TDrawer* v) override { Drawer = v; }
    bool IsVisible(TGeneralTransform*, const TRect*, const TDoubleBox*, TViewport*) override {
        return Visible;
    }
    bool TransformForDrawing(TGeneralTransform*, TViewport*) override { return true; }
    void iOffset(TPoint o) override { Note(QStringLiteral("offset %1 %2").arg(o.x).arg(o.y)); }
    void Draw(TViewport* vp) override {
        if (Throws)
            throw EConvertError(QStringLiteral("Obiekt %1 zepsuty").arg(Tag));
        // The colour is printed as six hex digits, 000000 without a drawer; a pattern of -9 marks
        // a missing drawer.
        Note(QStringLiteral("draw colour %1 pattern %2")
                 .arg(Drawer ? Drawer->Color() : 0, 6, 16, QLatin1Char('0'))
                 .arg(Drawer ? Drawer->pFillStyle().Pattern : -9),
             vp);
    }
    void DrawFrame(TViewport* vp) override { Note(QStringLiteral("frame"), vp); }
    void DrawNodes(TViewport* vp, int, bool drawArrows) override {
        Note(drawArrows ? QStringLiteral("nodes with arrows") : QStringLiteral("nodes"), vp);
    }
    void DrawSelectedNodes(TViewport* vp, int, const TArrayOfInteger& nodes) override {
        QStringList n;
        for (int32_t k : nodes)
            n << QString::number(k);
        Note(QStringLiteral("selected nodes ") + n.join(QLatin1Char(',')), vp);
    }
    void DrawBridges(TViewport* vp) override { Note(QStringLiteral("bridges"), vp); }

protected:
    // The new object shares the log and so raises Made, but starts with Tag 0; CopyContents brings
    // the Tag over afterwards.
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override {
        return std::make_unique<TProbeDrawable>(Log);
    }

private:
    // Reads the pen and brush current at the moment of the call, so the line shows what the layer
    // had selected when it asked for the drawing.
    void Note(const QString& what, TViewport* vp = nullptr) {
        QString line = QStringLiteral("%1: ").arg(Tag) + what;
        if (vp) {
            const TPen& pen = vp->DC->Pen();
            line += QStringLiteral(" [pen %1 %2, brush %3]")
                        .arg(pen.Style)
                        .arg(pen.Color, 6, 16, QLatin1Char('0'))
                        .arg(vp->DC->Brush().Style);
        }
        Log->Calls << line;
    }
};

} // namespace corvane::testing
