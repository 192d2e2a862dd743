/*
 * Tests cloned map layers. A clone takes a master layer either directly through SetMaster or by
 * position in a map through LinkMaster. It then borrows the master's legend visibility and drawer
 * layout while keeping its own drawers. The tests build layers with the fixture's TExposingLayer
 * and TFakeMap, link clones, and check names, refusals with their message lines, the master index
 * saved in the header, and which clones a master reports. The last test checks how layer group
 * names nest.
 */
#include "graphics/area_drawers.h"
#include "graphics/line_drawer.h"
#include "layer_fixtures.h"
#include "maps/cloned_layer.h"
#include "maps/legend_group.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace corvane;
using namespace corvane::testing;

namespace {

std::unique_ptr<TMapLayer> Named(const QString& name) {
    auto l = std::make_unique<TExposingLayer>();
    l->SetName(name);
    return l;
}

// The master index is a map position counted from 1: LinkMaster refuses 0 and any position past
// the last layer.
std::unique_ptr<TClonedMapLayer> CloneOf(int masterIndex, const QString& name = QString()) {
    auto c = std::make_unique<TClonedMapLayer>();
    c->SetName(name);
    c->SetMasterIndex(masterIndex);
    return c;
}

TEST(ClonedLayer, NameAndLegendVisibilityComeFromTheMaster) {
    auto roads = Named(QStringLiteral("Roads"));
    TClonedMapLayer c;
    // Without a master, the clone shows its default name and stays out of the legend.
    EXPECT_EQ(c.DisplayName(), QStringLiteral("Kalka"));
    EXPECT_FALSE(c.VisibleInLegend());
    c.SetMaster(roads.get());
    EXPECT_EQ(c.DisplayName(), QStringLiteral("Kalka (Roads)"));
    roads->SetVisibleInLegend(true);
    EXPECT_TRUE(c.VisibleInLegend());
    // The clone's own setting is ignored while it has a master.
    c.SetVisibleInLegend(false);
    EXPECT_TRUE(c.VisibleInLegend()) << "a clone follows its master";
    // An own name replaces the default name built from the master's.
    c.SetName(QStringLiteral("Cień"));
    EXPECT_EQ(c.DisplayName(), QStringLiteral("Cień"));
    int32_t w = 0, h = 0;
    TRecordedPage page;
    // A clone builds no legend group of its own.
    EXPECT_EQ(c.MakeLegendGroup(page.VP, w, h), nullptr);
}

TEST(ClonedLayer, ItselfOrAnotherCloneIsNoMaster) {
    TClonedMapLayer a, b;
    // Both refusals leave the master unset. nullptr is accepted without throwing.
    EXPECT_THROW(a.SetMaster(&a), EMapLayerError);
    b.SetMaster(Named(QStringLiteral("x")).get());
    EXPECT_THROW(a.SetMaster(&b), EMapLayerError);
    EXPECT_EQ(a.Master(), nullptr);
    a.SetMaster(nullptr);
}

TEST(ClonedLayer, MapLinksByPositionAndDropsWhatWouldLoop) {
    TFakeMap map;
    // Positions: roads is 1; good is 2, linked to 1; ofClone is 3, linked to the clone at 2; self
    // is 4, linked to itself; nowhere is 5, linked to 9; zero is 6, linked to 0.
    TMapLayer* roads = map.Add(Named(QStringLiteral("Roads")));
    auto* good = map.Add(CloneOf(1));
    auto* ofClone = map.Add(CloneOf(2, QStringLiteral("Halo")));
    auto* self = map.Add(CloneOf(4));
    auto* nowhere = map.Add(CloneOf(9));
    auto* zero = map.Add(CloneOf(0));

    QString line;
    EXPECT_TRUE(good->LinkMaster(map, line));
    EXPECT_EQ(good->Master(), roads);
    EXPECT_TRUE(line.isEmpty());

    struct {
        TClonedMapLayer* Clone;
        QString Line;
    } const refused[] = {
        {ofClone, QStringLiteral("Warstwa Halo: wzorcem kalki nie może być kalka ani ona sama")},
        {self, QStringLiteral("Warstwa Kalka: wzorcem kalki nie może być kalka ani ona sama")},
        {nowhere, QStringLiteral("Warstwa Kalka: brak warstwy wzorcowej (pozycja 9)")},
        {zero, QStringLiteral("Warstwa Kalka: brak warstwy wzorcowej (pozycja 0)")},
    };
    // Every refused link leaves no master and writes one message line naming the layer; the last
    // two cite the missing position.
    for (const auto& r : refused) {
        QString refusal;
        EXPECT_FALSE(r.Clone->LinkMaster(map, refusal));
        EXPECT_EQ(refusal, r.Line);
        EXPECT_EQ(r.Clone->Master(), nullptr);
        // With no master the clone answers without asking anyone.
        EXPECT_FALSE(r.Clone->VisibleInLegend());
        TArrayOfDrawer ad;
        // Starts at -1, so the test sees the clone write 0.
        int rows = -1;
        r.Clone->ExposeAutoDrawers(ad, &rows);
        EXPECT_TRUE(ad.empty());
        EXPECT_EQ(rows, 0);
    }

    // FixupMaster recomputes the index from the linked master's current place, so the stale 0
    // becomes 1. Once roads is erased from the map, the index becomes 0.
    good->SetMasterIndex(0);
    good->FixupMaster(map);
    EXPECT_EQ(good->MasterIndex(), 1);
    map.Layers.erase(map.Layers.begin());
    good->FixupMaster(map);
    EXPECT_EQ(good->MasterIndex(), 0);
}

TEST(ClonedLayer, HeaderCarriesTheMasterIndex) {
    for (const int32_t version : {220, 221}) {
        TClonedMapLayer c;
        c.SetName(QStringLiteral("Cień"));
        c.SetImType(litAREA);
        c.SetOffset({0.5, -0.5});
        c.SetMasterIndex(7);
        c.AutoDrawers().GetItem(0, 2)->SetColor(0x222222);
        // Written by one streamer and read from its bytes by another. The position reaching the
        // size shows that the header was read to its end.
        auto w = LayerStreamer(version);
        c.SaveHeaderToStreamer(*w, true);
        const QByteArray bytes = StreamBytes(*w);
        auto s = StreamerOver(bytes, version);
        TClonedMapLayer back;
        back.LoadHeaderFromStreamer(*s, true);
        EXPECT_EQ(s->Position(), s->Size());
        EXPECT_EQ(back.MasterIndex(), 7);
        EXPECT_EQ(back.Name(), c.Name());
        EXPECT_EQ(back.Offset(), c.Offset());
        EXPECT_EQ(back.AutoDrawers().FindItem(0, 2)->Color(), 0x222222u);
        // The index is the record's last Int32.
        int32_t last = 0;
        // Copied into an int32_t in the machine's byte order.
        std::memcpy(&last, bytes.constData() + bytes.size() - 4, 4);
        EXPECT_EQ(last, 7);
    }
}

TEST(ClonedLayer, SetImTypeChangesOnlyTheAutomaticDrawers) {
    TClonedMapLayer c;
    c.SetImType(litAREA);
    c.AutoDrawers().GetItem(1, 1)->SetColor(0x0000FF);
    // Switching from area to line turns the automatic drawer at (1, 1) into a line drawer that
    // keeps its colour. Manual drawers get no class.
    c.SetImType(litLINE);
    EXPECT_EQ(c.ImType(), litLINE);
    EXPECT_EQ(c.AutoDrawers().FindItem(1, 1)->ClassType(), TLineDrawer::Class());
    EXPECT_EQ(c.AutoDrawers().FindItem(1, 1)->Color(), 0x0000FFu);
    EXPECT_EQ(c.ManualDrawers().DrawerClass(), nullptr);
}

TEST(ClonedLayer, ExposesItsOwnDrawersAtTheMastersPositions) {
    TExposingLayer master;
    master.SetImType(litAREA);
    master.Rows = 3;
    master.Cols = 2;
    TClonedMapLayer c;
    c.SetImType(litAREA);
    c.AutoDrawers().GetItem(0, 0)->SetColor(0x010101);
    // The master's 3 rows by 2 columns set the layout. The drawers come from the clone's own
    // table, which grows to that size.
    c.SetMaster(&master);
    TArrayOfDrawer ad;
    int rows = 0;
    c.ExposeAutoDrawers(ad, &rows);
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(ad.size(), 6u);
    EXPECT_EQ(c.AutoDrawers().RowCount(), 3) << "the clone's table grows to the master's";
    EXPECT_EQ(c.AutoDrawers().ColCount(), 2);
    // The list runs row by row, two columns per row; FindItem is called with the column first,
    // then the row.
    int k = 0;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(ad[size_t(k++)], c.AutoDrawers().FindItem(col, r));
    EXPECT_EQ(ad[0]->Color(), 0x010101u);
}

TEST(ClonedLayer, ClonedLayersInMapOrder) {
    TFakeMap map;
    // Layout: roads is 1, the clones of roads are 2 and 4, rivers is 3, and a clone of rivers is
    // 5.
    TMapLayer* roads = map.Add(Named(QStringLiteral("Roads")));
    map.Add(CloneOf(1));
    map.Add(Named(QStringLiteral("Rivers")));
    map.Add(CloneOf(1));
    map.Add(CloneOf(3));
    for (int n = 1; n <= map.NoLayers(); ++n)
        if (auto* c = dynamic_cast<TClonedMapLayer*>(map.GetLayer(n))) {
            QString line;
            ASSERT_TRUE(c->LinkMaster(map, line));
        }
    const auto positions = [&](const TArrayOfMapLayer& layers) {
        std::vector<int> at;
        for (TMapLayer* l : layers)
            for (int n = 1; n <= map.NoLayers(); ++n)
                if (map.GetLayer(n) == l)
                    at.push_back(n);
        return at;
    };
    // The first flag adds the master itself. The second keeps only layers shown in the legend,
    // which gives nothing until roads is made visible there.
    EXPECT_EQ(positions(roads->GetClonedLayers(true, false, false)), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(positions(roads->GetClonedLayers(false, false, false)), (std::vector<int>{2, 4}));
    EXPECT_TRUE(roads->GetClonedLayers(true, true, false).empty()) << "not in the legend";
    roads->SetVisibleInLegend(true);
    // Shown[3] is the layer at position 4, the clone dropped from the next result.
    map.Shown[3] = false;
    EXPECT_EQ(positions(roads->GetClonedLayers(true, true, false)), (std::vector<int>{1, 2}));
    TMapLayer free;
    // A layer that is in no map has no clones.
    EXPECT_TRUE(free.GetClonedLayers(true, false, false).empty());
}

TEST(LayerGroups, NestLikeFolders) {
    // Group names nest with backslashes and compare without regard to case, letters such as Ł
    // included. A group belongs to a name that equals it, or whose text followed by a backslash
    // begins the group. So "Ab" is not in "a", "A" is not in its own sub-group "A\x", and the
    // empty name holds only the empty group.
    struct {
        const char* Group;
        const char* Name;
        bool Belongs;
    } const cases[] = {
        {"A\\x", "a", true},       {"Ab", "a", false},          {"A", "a", true},
        {"A\\B\\C", "a\\b", true}, {"A\\BC", "a\\b", false},    {"", "", true},
        {"A", "", false},          {"Łąka\\Las", "ŁĄKA", true}, {"A", "A\\x", false},
    };
    for (const auto& c : cases) {
        TMapLayer l;
        l.SetGroupName(QString::fromUtf8(c.Group));
        EXPECT_EQ(l.BelongsToGroup(QString::fromUtf8(c.Name)), c.Belongs)
            << c.Group << " in " << c.Name;
    }
    TMapLayer l;
    l.SetGroupName(QStringLiteral("Sieć\\Drogi"));
    // A layer belongs to a list when it belongs to any entry, so an empty list holds nothing.
    EXPECT_TRUE(l.BelongsToGroups({QStringLiteral("Rzeki"), QStringLiteral("sieć")}));
    EXPECT_FALSE(l.BelongsToGroups({QStringLiteral("Rzeki"), QStringLiteral("Drogi")}));
    EXPECT_FALSE(l.BelongsToGroups({}));
}

} // namespace
