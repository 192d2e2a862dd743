/*
 * Tests the drawing passes of a map layer against a recorded page. The LayerPasses fixture fills a
 * layer with probe objects that write lines into a shared log, all on an automatic drawer that
 * counts how often it is prepared. The Draw and DrawSelection helpers clear the log, run one pass
 * and return what the probes logged. The tests check what a hidden or empty layer skips, that a
 * pass prepares its drawer once and unprepares it, how often the break function is asked, and how
 * an error ends a pass. They also check how the module-wide drawing mode changes selection and
 * node marks, and how borrowing and cloned layers draw another layer's objects with their own
 * drawers and offset.
 */
#include "foundation/geo/projections/projections.h"
#include "graphics/area_drawers.h"
#include "layer_fixtures.h"
#include "maps/cloned_layer.h"
#include "probe_drawable.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// An area drawer that counts how often it is prepared.
class TCountingDrawer : public TAreaDrawer {
public:
    // Keeps a pointer to a counter owned by the caller, which must outlive the drawer.
    explicit TCountingDrawer(int* prepared) : m_prepared(prepared) {}
    // Counts the call, then prepares as an ordinary area drawer, so drawing looks the same as with
    // TAreaDrawer.
    void Prepare(TViewport& VP) override {
        ++*m_prepared;
        TAreaDrawer::Prepare(VP);
    }

private:
    int* m_prepared;
};

// The selection look is module-wide: every test puts it back.
struct TDrawingModeGuard {
    // Sets the mode on construction and writes 0 back on destruction rather than the earlier
    // value, so a nested guard would also end with mode 0.
    explicit TDrawingModeGuard(uint8_t mode) { LayerDrawingMode = mode; }
    ~TDrawingModeGuard() { LayerDrawingMode = 0; }
};

// A layer of probes over a recorded page.
class LayerPasses : public ::testing::Test {
protected:
    LayerPasses() {
        // The projection uses the viewport's resolution at scale 1e6; the offset checks below
        // compute their expected values through the same viewport.
        Proj.SetResolution(Page.VP.Resolution());
        Proj.SetScale(1e6);
        Layer.SetImType(litAREA);
        // A counting drawer replaces cell (0, 0) and is then fetched back through GetItem, which
        // returns the existing cell.
        Layer.AutoDrawers().SetItem(0, 0, std::make_unique<TCountingDrawer>(&Prepared));
        TDrawer* d = Layer.AutoDrawers().GetItem(0, 0);
        d->SetColor(0x00AA00);
        // A solid fill in 0x00AA00; each probe's draw line reports this colour and pattern.
        TAreaFillStyle solid;
        solid.Pattern = kPatternSolid;
        d->SetFillStyle(solid);
    }

    void AddProbes(int n) {
        for (int i = 0; i < n; ++i) {
            // Each probe shares the fixture's log and carries its index, which begins every line
            // it logs.
            auto p = std::make_unique<TProbeDrawable>(&Log, i);
            // The probe's drawer is set directly, without any of the layer's assignment calls.
            p->Drawer = Layer.AutoDrawers().GetItem(0, 0);
            Layer.AddObj(std::move(p));
        }
    }
    // Assumes every object is a probe, since static_cast does no check.
    TProbeDrawable& Probe(int i) { return static_cast<TProbeDrawable&>(*Layer.Obj(i)); }

    QStringList Draw(const TLayerDrawBreakFunc& breakFunc = {}) {
        Log.Calls.clear();
        // Runs one ordinary pass over the view rectangle; the two trailing flags stay false.
        Layer.Draw(Page.VP, Proj, View, breakFunc, false, false);
        return Log.Calls;
    }
    QStringList DrawSelection(bool moving) {
        Log.Calls.clear();
        Layer.DrawSelection(Page.VP, Proj, View, {}, moving);
        return Log.Calls;
    }
    // Returns the texts the recorded device context received, in call order, such as the message
    // of a drawing error.
    QStringList Recorded() const {
        QStringList texts;
        for (const TDcCall& c : Page.Rec->Calls())
            texts << c.Text;
        return texts;
    }

    TRecordedPage Page;
    TCylEqDProjection Proj;
    // Top is 300 and bottom is -300, so y grows upward in this rectangle.
    TRect View{-400, 300, 400, -300};
    TMapLayer Layer;
    TProbeLog Log;
    // Counts Prepare calls on the counting drawer over the whole test.
    int Prepared = 0;
};

TEST_F(LayerPasses, HiddenOrEmptyLayerPreparesAndDrawsNothing) {
    EXPECT_TRUE(Draw().isEmpty());
    AddProbes(3);
    Layer.SetVisible(false);
    Layer.SelectionAdd(Layer.Obj(0));
    // A hidden layer draws neither its objects nor its selection.
    EXPECT_TRUE(Draw().isEmpty());
    EXPECT_TRUE(DrawSelection(false).isEmpty());
    // Nothing was prepared, nothing reached the page, and the pen was never changed.
    EXPECT_EQ(Prepared, 0);
    EXPECT_TRUE(Page.Rec->Calls().empty());
    EXPECT_EQ(Page.DC.Pen(), BlackPen()) << "no pen was selected";
    Layer.SetVisible(true);
    Layer.SelectionClear();
    // Once visible again but with nothing selected, the selection pass still prepares nothing.
    EXPECT_TRUE(DrawSelection(false).isEmpty());
    EXPECT_EQ(Prepared, 0);
}

TEST_F(LayerPasses, ObjectsAreDrawnThroughOneReusedCopyAndDisplaced) {
    AddProbes(100);
    const int made = Log.Made;
    const QStringList calls = Draw();
    // One log line per probe.
    ASSERT_EQ(calls.size(), 100);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("0: draw colour 00aa00 pattern 15")));
    EXPECT_EQ(Log.Made, made + 1) << "one working copy for the whole pass";
    // Prepare runs once for all 100 objects.
    EXPECT_EQ(Prepared, 1);
    EXPECT_FALSE(Layer.AutoDrawers().FindItem(0, 0)->InUse()) << "unprepared afterwards";

    Layer.SetOffset({2, -1});
    const QStringList shifted = Draw();
    // An offset of (2, -1) reaches each probe as 20 and -10 LM units converted to logical ones,
    // ten LM units per offset unit.
    const int32_t dx = Page.VP.LM2Logical(20), dy = Page.VP.LM2Logical(-10);
    EXPECT_EQ(shifted[0], QStringLiteral("0: offset %1 %2").arg(dx).arg(dy));
    EXPECT_NE(dx, 0);
    // An invisible probe gets no calls at all, not even its offset line.
    Probe(5).Visible = false;
    for (const QString& line : Draw())
        EXPECT_FALSE(line.startsWith(QStringLiteral("5: "))) << "out of view";
}

TEST_F(LayerPasses, BreakFunctionIsAskedAfterEveryEighthObject) {
    AddProbes(100);
    // The function is first asked after object 0; answering true stops the pass with one object
    // drawn.
    EXPECT_EQ(Draw([] { return true; }).size(), 1) << "asked after the first object";
    int asked = 0;
    // It is asked after objects 0, 8 and 16, and the third answer stops the pass, so objects 0 to
    // 16 are drawn: seventeen lines.
    EXPECT_EQ(Draw([&] { return ++asked == 3; }).size(), 17) << "asked at 0, 8 and 16";
    EXPECT_EQ(asked, 3);
    // Breaking off still unprepares the drawer.
    EXPECT_FALSE(Layer.AutoDrawers().FindItem(0, 0)->InUse());
}

TEST_F(LayerPasses, AnErrorDrawsItsMessageAndEndsTheLayer) {
    AddProbes(5);
    // Probe 2 throws when drawn.
    Probe(2).Throws = true;
    QStringList calls;
    // The error is caught inside Draw and does not reach the caller.
    EXPECT_NO_THROW(calls = Draw());
    // Probes 0 and 1 are logged, and nothing is logged after probe 2.
    EXPECT_EQ(calls.size(), 2);
    // The error's text is the only text written to the page, and the last recorded call used a
    // black pen.
    EXPECT_EQ(Recorded(), QStringList{QStringLiteral("Obiekt 2 zepsuty")});
    EXPECT_EQ(Page.Rec->Calls().back().State.Pen.Color, kBlack);
    EXPECT_FALSE(Layer.AutoDrawers().FindItem(0, 0)->InUse());
}

TEST_F(LayerPasses, SelectionLooksFollowTheDrawingMode) {
    AddProbes(3);
    // Object 2 is selected whole, and object 0 with its nodes 2 and 3.
    Layer.SelectionAdd(Layer.Obj(2));
    const TArrayOfInteger nodes{2, 3};
    Layer.SelectionAdd(Layer.Obj(0), &nodes);
    Layer.SelectionColor = 0x0000FF;
    Layer.NodeColor = 0x808080;
    const QString sel = QStringLiteral("0000ff"), node = QStringLiteral("808080");
    const QString own = QStringLiteral("0: draw colour 00aa00 pattern 15");
    const QString look = QStringLiteral("0: draw colour 0000ff pattern 43");
    // For each mode and moving flag, the exact lines for object 0. Modes 1 and 4 draw in the
    // selection colour with pattern 43. Mode 2 adds node, frame and selected-node marks when
    // still, but only draws the object's own look when moving. Mode 3 adds bridges and arrowed
    // nodes; when moving it also draws the object itself and drops the frame.
    struct {
        uint8_t Mode;
        bool Moving;
        QStringList Object0;
    } const cases[] = {
        {0, false, {own}},
        {1, false, {look}},
        {4, true, {look}},
        {2,
         false,
         {QStringLiteral("0: nodes [pen 0 %1, brush 1]").arg(node),
          QStringLiteral("0: frame [pen 0 %1, brush 1]").arg(sel),
          QStringLiteral("0: selected nodes 2,3 [pen 0 %1, brush 1]").arg(sel)}},
        {2, true, {own}},
        {3,
         false,
         {QStringLiteral("0: bridges [pen 2 %1, brush 0]").arg(node),
          QStringLiteral("0: nodes with arrows [pen 0 %1, brush 1]").arg(sel),
          QStringLiteral("0: frame [pen 0 %1, brush 1]").arg(sel),
          QStringLiteral("0: selected nodes 2,3 [pen 0 %1, brush 0]").arg(sel)}},
        {3,
         true,
         {own, QStringLiteral("0: bridges [pen 2 %1, brush 0]").arg(node),
          QStringLiteral("0: nodes with arrows [pen 0 %1, brush 1]").arg(sel),
          QStringLiteral("0: selected nodes 2,3 [pen 0 %1, brush 0]").arg(sel)}},
    };
    for (const auto& c : cases) {
        // A fresh guard per case, so each case runs in its own mode and ends at 0.
        const TDrawingModeGuard mode(c.Mode);
        const QStringList calls = DrawSelection(c.Moving);
        QStringList object0;
        // Only object 0's lines are kept, and draw lines are cut before the bracketed pen and
        // brush.
        for (QString line : calls.filter(QStringLiteral("0: "))) {
            // Drawing itself happens with the drawer's own pen; only marks are compared whole.
            if (line.contains(QStringLiteral(": draw ")))
                line = line.left(line.indexOf(QStringLiteral(" [")));
            object0 << line;
        }
        EXPECT_EQ(object0, c.Object0) << int(c.Mode) << " moving " << c.Moving;
        // Object 1 is not selected but object 2 is, so object 2 must show up as well.
        EXPECT_EQ(calls.filter(QStringLiteral("1: ")).size(), 0) << "not selected";
        EXPECT_FALSE(calls.filter(QStringLiteral("2: ")).isEmpty());
        // The look is gone after the pass.
        EXPECT_EQ(Layer.AutoDrawers().FindItem(0, 0)->Color(), 0x00AA00u);
        EXPECT_EQ(Layer.AutoDrawers().FindItem(0, 0)->pFillStyle().Pattern, kPatternSolid);
        EXPECT_EQ(Page.DC.Pen(), BlackPen()) << "pens restored";
    }
}

TEST_F(LayerPasses, NodeMarksInOrdinaryDrawingOnlyInModeThreeForEditedLayers) {
    AddProbes(1);
    Layer.NodeColor = 0x808080;
    {
        const TDrawingModeGuard mode(3);
        // Mode 3 alone adds nothing to an ordinary pass of a layer in select mode.
        EXPECT_EQ(Draw().size(), 1);
        TLayerAct act = Layer.Act();
        // Editing nodes adds a node mark after the drawing.
        act.Mode = lemEDITNODES;
        Layer.SetAct(act);
        const QStringList calls = Draw();
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[1], QStringLiteral("0: nodes [pen 0 808080, brush 1]"));
        act.Mode = lemSELECT;
        Layer.SetAct(act);
        // Back in select mode, being the snap base is enough to get the marks.
        Layer.IsSnapBase = true;
        EXPECT_EQ(Draw().size(), 2);
    }
    // Outside the guard the mode is 0 again and the marks go, even though the layer is still the
    // snap base.
    EXPECT_EQ(Draw().size(), 1) << "mode 0";
}

TEST_F(LayerPasses, BorrowedObjectsDrawWithTheBorrowersDrawers) {
    AddProbes(2);
    auto manual = std::make_unique<TAreaDrawer>();
    manual->SetColor(0x111111);
    std::vector<std::unique_ptr<TDrawer>> column;
    column.push_back(std::move(manual));
    Layer.ManualDrawers().Append(std::move(column));
    // Probe 1 moves to the single manual drawer, 0x111111.
    Probe(1).Drawer = Layer.ManualDrawers().FindItem(0, 0);
    Probe(1).Flags |= kFlagManualDrawer;

    // The duplicate has copies of both tables; they are recoloured below so its drawing can be
    // told apart from the source's.
    std::unique_ptr<TMapLayer> copy = Layer.MakeHeaderDuplicate(nullptr);
    copy->AutoDrawers().FindItem(0, 0)->SetColor(0x222222);
    copy->ManualDrawers().FindItem(0, 0)->SetColor(0x333333);
    // Borrowing takes the source's objects without their drawers: each object draws with the
    // copy's drawer at the same position.
    copy->BorrowObjectsOf(Layer);
    EXPECT_TRUE(copy->ObjectsBorrowed());
    Log.Calls.clear();
    copy->Draw(Page.VP, Proj, View, {}, false, false);
    ASSERT_EQ(Log.Calls.size(), 2);
    // 0x222222 and 0x333333 are the copy's colours for automatic (0, 0) and manual (0, 0).
    EXPECT_TRUE(Log.Calls[0].startsWith(QStringLiteral("0: draw colour 222222")));
    EXPECT_TRUE(Log.Calls[1].startsWith(QStringLiteral("1: draw colour 333333")));
    EXPECT_EQ(Probe(0).Drawer, Layer.AutoDrawers().FindItem(0, 0))
        << "the objects stay as they are";
    // Destroying the borrower leaves both objects in the source layer.
    copy.reset();
    EXPECT_EQ(Layer.ObjCount(), 2);
}

} // namespace

namespace {

TEST_F(LayerPasses, CloneDrawsTheMastersObjectsWithItsOwnDrawersAndOffset) {
    AddProbes(4);
    // GetItem(0, 2) grows the master's automatic table to three rows.
    Probe(1).Drawer = Layer.AutoDrawers().GetItem(0, 2);
    auto own = std::make_unique<TAreaDrawer>();
    own->SetColor(0x00BB00);
    std::vector<std::unique_ptr<TDrawer>> column;
    column.push_back(std::move(own));
    Layer.ManualDrawers().Append(std::move(column));
    // Probes 2 and 3 go to the master's manual drawer; assigning Flags replaces any earlier flags.
    for (const int i : {2, 3}) {
        Probe(i).Drawer = Layer.ManualDrawers().FindItem(0, 0);
        Probe(i).Flags = kFlagManualDrawer;
    }
    Probe(2).Flags |= kPropFillColor; // its own fill colour, the clone's style otherwise

    TClonedMapLayer clone;
    clone.SetImType(litAREA);
    // The clone's own table starts with one automatic cell, coloured 0x0000C0.
    clone.AutoDrawers().GetItem(0, 0)->SetColor(0x0000C0);
    clone.SetMaster(&Layer);
    clone.SetOffset({0.5, -0.5});
    Log.Calls.clear();
    clone.Draw(Page.VP, Proj, View, {}, false, false);
    EXPECT_EQ(clone.AutoDrawers().RowCount(), 3) << "grown to the master's rows";
    const QString offset =
        QStringLiteral("offset %1 %2").arg(Page.VP.LM2Logical(5)).arg(Page.VP.LM2Logical(-5));
    // Row 2's colour is formatted as six lowercase hex digits, matching the log lines; a new
    // drawer in that row keeps whatever colour it is created with.
    const QString row2 = QStringLiteral("%1").arg(clone.AutoDrawers().FindItem(0, 2)->Color(), 6,
                                                  16, QLatin1Char('0'));
    QStringList calls;
    // Each line is cut before " pattern", so only the offset and colour are compared.
    for (const QString& line : Log.Calls)
        calls << line.left(line.indexOf(QStringLiteral(" pattern")));
    // Each probe first receives the clone's offset, where (0.5, -0.5) gives 5 and -5 LM units, and
    // then draws. Automatic objects use the clone's drawer at their row, probe 2 uses the master's
    // manual drawer for its own fill, and probe 3 uses the clone's (0, 0).
    EXPECT_EQ(calls, (QStringList{
                         QStringLiteral("0: ") + offset, QStringLiteral("0: draw colour 0000c0"),
                         QStringLiteral("1: ") + offset, QStringLiteral("1: draw colour ") + row2,
                         QStringLiteral("2: ") + offset, QStringLiteral("2: draw colour 00bb00"),
                         QStringLiteral("3: ") + offset, QStringLiteral("3: draw colour 0000c0")}));
    // All three of the clone's drawers are unprepared after the pass.
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(clone.AutoDrawers().FindItem(0, r)->InUse());
    EXPECT_EQ(Probe(1).Drawer, Layer.AutoDrawers().FindItem(0, 2)) << "the master's objects stay";

    // The master itself is drawn in place.
    for (const QString& line : Draw())
        EXPECT_FALSE(line.contains(QStringLiteral("offset")));
    int asked = 0;
    Log.Calls.clear();
    // The break function answers true at its first ask, after object 0, which leaves that object's
    // two lines.
    clone.Draw(
        Page.VP, Proj, View, [&] { return ++asked == 1; }, false, false);
    EXPECT_EQ(Log.Calls.size(), 2);
    // A hidden clone draws nothing.
    clone.SetVisible(false);
    Log.Calls.clear();
    clone.Draw(Page.VP, Proj, View, {}, false, false);
    EXPECT_TRUE(Log.Calls.isEmpty());
}

} // namespace
