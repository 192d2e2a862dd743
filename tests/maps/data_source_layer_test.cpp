/*
 * Tests a range map layer built over the TParcels fixture: making objects from classified records,
 * choosing drawers from one or two range series, point and label kinds, synchronising, writing
 * edited geometry back, and reading layers back from a stream. SetUp rebuilds the same five rows
 * before each test. AreaLayer turns them into a layer over AREA. Each test changes rows through
 * Parcels.Row(key) or Remove, calls Generate, Synchronize or Post, and then checks the objects
 * through Keys (their record keys in layer order) and DrawerRows. Error texts are compared in
 * full, so a change to their wording or to the "Warstwa <name>: " prefix breaks these tests.
 */
#include "data/db_expression.h"
#include "foundation/core/date_time.h"
#include "foundation/text/locale_service.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable_points.h"
#include "graphics/drawer_square.h"
#include "maps/layer_registry.h"
#include "source_fixtures.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

TVariant Num(double v) {
    return TVariant(v);
}

// Decodes a UTF-8 literal, so that the Polish messages compare equal to the layer's QStrings.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Parcels 1..5 with their kinds and areas: oak 5, pine 15, oak 25, elm null, "" 30.
class DataSourceLayerTest : public ::testing::Test {
protected:
    // Runs before every test, so each test starts from these five rows whatever earlier tests
    // changed.
    void SetUp() override {
        Parcels.AddParcel(1, S("oak"), Num(5), I(1));
        Parcels.AddParcel(2, S("pine"), Num(15), I(2));
        Parcels.AddParcel(3, S("oak"), Num(25), I(1));
        // The null area exercises the range with two empty bounds.
        Parcels.AddParcel(4, S("elm"), kNull, I(3));
        // The empty kind lets the label tests check that an empty text makes no object.
        Parcels.AddParcel(5, S(""), Num(30), I(2));
        // Test AutomaticSynchronization sets a layer's stamp to 44000, below this 45000, to make
        // the source count as newer.
        Parcels.Table.Stamp = 45000;
    }

    // Areas in [0, 10), [10, 20) and null: parcels 1, 2 and 4.
    std::unique_ptr<TRangeMapLayer> AreaLayer() {
        auto l = ParcelLayer();
        l->Range1ExprStr = QStringLiteral("AREA");
        // Parcel 1 (area 5) gets row 0 and parcel 2 (15) gets row 1; parcel 3 (25) and parcel 5
        // (30) fall in no range.
        l->SetRange1(1, Range("0", "10"));
        l->SetRange1(2, Range("10", "20"));
        l->SetRange1(3, Range("", ""));
        for (int r = 0; r < 3; ++r)
            l->AutoDrawers().GetItem(0, r)->SetColor(TColorRef(0x10 * (r + 1)));
        return l;
    }

    // Fixes the formatting settings for the fixture's lifetime, so number texts such as the "15"
    // expected from the info query do not follow the machine's locale.
    TScopedFormatSettings Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    TParcels Parcels;
};

// The report line is the exception's message with "Warstwa " and the layer's name in front, as
// test SourceWithoutKey compares.
const QString kNoKeyLine = U("Warstwa Działki: Źródło: /data/missing.dbf: Źródło danych nie ma "
                             "indeksu kluczowego.");

} // namespace

TEST_F(DataSourceLayerTest, GenerateMakesAnObjectPerClassifiedRecord) {
    // Parcel 3 classifies but holds no valid geometry: no object.
    Parcels.Row(3)[2] = Num(12);
    Parcels.Row(3)[4] = TVariant::FromAnsiString("not a geometry");
    auto l = AreaLayer();
    l->Generate();
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 4}));
    // Area 5 gives row 0, area 15 gives row 1, and null gives row 2.
    EXPECT_EQ(DrawerRows(*l), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(l->ErrorReport.isEmpty());
    EXPECT_TRUE(l->SyncInfo.Generated);
    EXPECT_EQ(l->SyncInfo.AddedCount, 3);
    EXPECT_EQ(l->SyncInfo.DeletedCount, 0);
    EXPECT_EQ(l->SyncInfo.SyncGenSourceName, TParcels::Name);
    EXPECT_EQ(l->SyncInfo.Stamp, l->ObjStamp());
    EXPECT_GT(l->SyncInfo.Stamp, 0);
    // The source is not held open once generation ends.
    EXPECT_EQ(l->DataSource(), nullptr);
    auto* area = dynamic_cast<TDrawablePoly*>(l->Obj(0));
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->IsArea());
    // Five points: the closing point that repeats the first one counts as well.
    EXPECT_EQ(area->NP(), 5);

    // A second generation replaces the objects.
    l->SetRange1(3, Range("25", "35"));
    // Parcel 4's null no longer matches range 3, and parcel 5's 30 now does; every earlier object
    // is removed, which is why DeletedCount is 3.
    l->Generate();
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 5}));
    EXPECT_EQ(l->SyncInfo.DeletedCount, 3);
}

TEST_F(DataSourceLayerTest, TwoSeriesPickColumnAndRow) {
    auto l = ParcelLayer();
    // CLASS chooses the series-1 range and KIND the series-2 range; a range with equal bounds
    // matches that single value.
    l->Range1ExprStr = QStringLiteral("CLASS");
    l->Range2ExprStr = QStringLiteral("KIND");
    for (int c = 1; c <= 3; ++c)
        l->SetRange1(c,
                     Range(QByteArray::number(c).constData(), QByteArray::number(c).constData()));
    l->SetRange2(1, Range("elm", "elm"));
    // Text bounds compare as strings: "oak" and "pine" fall in oak..pine, "elm" has its own range,
    // and "" matches neither.
    l->SetRange2(2, Range("oak", "pine"));
    l->Generate();
    // 1 oak (row 0, col 1), 2 pine (row 1, col 1), 3 oak (row 0, col 1), 4 elm (row 2, col 0);
    // 5 "" matches no series-2 range.
    ASSERT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 3, 4}));
    const TDrawerSquare& t = l->AutoDrawers();
    // FindItem takes the series-2 range index first, then the series-1 index: parcel 1 (oak, class
    // 1) uses (1, 0), and parcel 4 (elm, class 3) uses (0, 2).
    EXPECT_EQ(l->Obj(0)->GetDrawers()[0], t.FindItem(1, 0));
    EXPECT_EQ(l->Obj(1)->GetDrawers()[0], t.FindItem(1, 1));
    EXPECT_EQ(l->Obj(3)->GetDrawers()[0], t.FindItem(0, 2));

    // Series-2 ranges without a series-2 expression: series 1 alone.
    l->Range2ExprStr.clear();
    l->Generate();
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    // With series 1 alone, classes 1, 2, 1, 3, 2 map to rows 0, 1, 0, 2, 1, and parcel 5 returns.
    EXPECT_EQ(DrawerRows(*l), (std::vector<int>{0, 1, 0, 2, 1}));

    // No series-1 expression: every record with drawer (0, 0).
    l->Range1ExprStr.clear();
    l->Generate();
    EXPECT_EQ(DrawerRows(*l), (std::vector<int>(5, 0)));
}

TEST_F(DataSourceLayerTest, PointKindsAndLabels) {
    auto symbols = ParcelLayer(TParcels::Name, litSYMBOL);
    symbols->Generate();
    ASSERT_EQ(symbols->ObjCount(), 5);
    auto* symbol = dynamic_cast<TDrawableSymbol*>(symbols->Obj(0));
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->IsPoint());
    // Point coordinates are held in radians, so parcel 1's symbol is compared with DegToRad(1.5).
    EXPECT_NEAR(symbol->cPoint()[0].x, DegToRad(1.5), 1e-12);

    auto labels = ParcelLayer(TParcels::Name, litLABEL);
    labels->LabelExprStr = QStringLiteral("KIND");
    // The label position given here reappears as the Position of each text object.
    labels->Dummy = dpMIDLINE;
    labels->Generate();
    // Parcel 5 has an empty kind: no label.
    ASSERT_EQ(Keys(*labels), (std::vector<int64_t>{1, 2, 3, 4}));
    auto* text = dynamic_cast<TDrawableText*>(labels->Obj(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text, QStringLiteral("pine"));
    EXPECT_EQ(text->Position, dpMIDLINE);
    EXPECT_TRUE(text->IsPoint());

    // Label texts follow the records when synchronised; an emptied one goes.
    Parcels.Row(2)[1] = S("spruce");
    // Synchronising replaces parcel 2's text and removes parcel 3's object, whose kind is now
    // empty; the objects of the remaining parcels keep their order.
    Parcels.Row(3)[1] = S("");
    labels->Synchronize(true);
    ASSERT_EQ(Keys(*labels), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_EQ(dynamic_cast<TDrawableText*>(labels->Obj(1))->Text, QStringLiteral("spruce"));
}

TEST_F(DataSourceLayerTest, SourceWithoutKeyLeavesTheLayerEmpty) {
    auto l = AreaLayer();
    // The first generation gives three objects, so the counts after the failure show what the
    // failure removed.
    l->Generate();
    ASSERT_EQ(l->ObjCount(), 3);
    l->DataSourceName = QStringLiteral("/data/missing.dbf");
    // In fixed mode a failing source also removes the existing objects: DeletedCount counts all
    // three.
    l->SyncMode = lsmFIXED;
    try {
        l->Generate();
        FAIL() << "no error";
    } catch (const ELayerSourceError& e) {
        EXPECT_EQ(e.Message(),
                  U("Źródło: /data/missing.dbf: Źródło danych nie ma indeksu kluczowego."));
    }
    // The exception's message has no layer prefix; the report line adds it.
    EXPECT_EQ(l->ErrorReport, QStringList{kNoKeyLine});
    EXPECT_EQ(l->ObjCount(), 0);
    EXPECT_EQ(l->SyncInfo.DeletedCount, 3);
    // Even a failed generation leaves no source open.
    EXPECT_EQ(l->DataSource(), nullptr);

    // Outside the fixed mode the objects stay unless ClearAfterDSError asks otherwise.
    auto kept = AreaLayer();
    kept->Generate();
    kept->DataSourceName = QStringLiteral("/data/missing.dbf");
    // Outside fixed mode the same failure keeps all three objects.
    EXPECT_THROW(kept->Generate(), ELayerSourceError);
    EXPECT_EQ(kept->ObjCount(), 3);
    kept->SyncOptions.ClearAfterDSError = true;
    EXPECT_THROW(kept->Generate(), ELayerSourceError);
    EXPECT_EQ(kept->ObjCount(), 0);
}

TEST_F(DataSourceLayerTest, ExpressionErrorsNameTheirExpression) {
    // Returns the message of any Exception from Generate, or "no error"; the part before "\r"
    // names the failing expression and the part after it gives the detail.
    const auto messageOf = [](TRangeMapLayer& l) {
        try {
            l.Generate();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };
    auto l = AreaLayer();
    // The image expression evaluates to the number AREA rather than a BLOB, so the check comes
    // after the expression parses.
    l->ImageName = QStringLiteral("AREA");
    EXPECT_EQ(messageOf(*l),
              U("Błąd w wyrażeniu obrazu <AREA>\rWyrażenie obrazu <AREA> nie jest typu BLOB"));
    EXPECT_EQ(l->ErrorReport.size(), 1);
    EXPECT_TRUE(l->ErrorReport[0].startsWith(U("Warstwa Działki: Błąd w wyrażeniu obrazu <AREA>")));

    l = AreaLayer();
    l->ImageName = QStringLiteral("NOPE");
    // An unknown field fails while the expression is read, with the same heading.
    EXPECT_TRUE(messageOf(*l).startsWith(U("Błąd w wyrażeniu obrazu <NOPE>\r")));

    l = AreaLayer();
    l->Range1ExprStr = QStringLiteral("AREA +");
    EXPECT_TRUE(messageOf(*l).startsWith(U("Błąd w wyrażeniu przedziałów <AREA +>\r")));
    l = AreaLayer();
    l->Range2ExprStr = QStringLiteral("KIND KIND");
    EXPECT_TRUE(messageOf(*l).startsWith(U("Błąd w wyrażeniu przedziałów <KIND KIND>\r")));

    // A numeric expression against bounds that are no numbers.
    l = AreaLayer();
    // Bad bound in range 2 of series 1: the message names "1" and no series.
    l->SetRange1(2, Range("10", "twenty"));
    EXPECT_EQ(messageOf(*l), U("Błędne granice 1 przedziału"));
    l = AreaLayer();
    l->Range2ExprStr = QStringLiteral("CLASS");
    l->SetRange2(1, Range("1", "1"));
    l->SetRange2(2, Range("x", "y"));
    // Bad bounds in range 2 of series 2: the message reads "1 … w 2 serii".
    EXPECT_EQ(messageOf(*l), U("Błędne granice 1 przedziału w 2 serii"));
    // A text expression is not checked.
    l = AreaLayer();
    l->Range1ExprStr = QStringLiteral("KIND");
    // Bounds are checked as numbers only against a numeric expression; with the text KIND,
    // "twenty" would pass.
    EXPECT_EQ(messageOf(*l), QStringLiteral("no error"));

    l = ParcelLayer(TParcels::Name, litLABEL);
    l->LabelExprStr = QStringLiteral("KIND +");
    EXPECT_TRUE(messageOf(*l).startsWith(U("Błąd w wyrażeniu etykiety <KIND +>\r")));
}

// Parcel 2 is given a drawer of its own and parcel 4 a moved flag. The sync report then holds one
// line per object, in the layer's order, followed by the objects added and, in the second run, by
// the deletions.
TEST_F(DataSourceLayerTest, SynchronizeReportsEveryObject) {
    auto l = AreaLayer();
    l->Generate();
    ASSERT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 4}));
    // Parcel 2 is styled by hand: its own colour, the transparency of its row.
    auto manual = std::make_unique<TAreaDrawer>();
    manual->SetColor(0xABCDEF);
    manual->SetTransparency(true);
    TDrawer* own = manual.get();
    std::vector<std::unique_ptr<TDrawer>> added;
    added.push_back(std::move(manual));
    // The layer's manual drawers take ownership; own stays a plain pointer to the drawer, so it
    // can be checked after the synchronisation.
    l->ManualDrawers().Append(std::move(added));
    l->Obj(1)->SetDrawersOne(own);
    // The kPropFillColor flag keeps this colour through the synchronisation; the drawer's
    // transparency is not covered and follows the row's drawer.
    l->Obj(1)->Flags |= kFlagManualDrawer | kPropFillColor;
    // Parcel 4 was moved by hand: it stays when its record goes.
    l->Obj(2)->Flags |= kFlagMoved;
    l->SyncOptions.Report = true;

    Parcels.Row(1)[2] = Num(11); // 1 changes range
    // The moved flag keeps parcel 4's object although its record is gone, and no report line is
    // written for it.
    Parcels.Remove(4);           // its object was moved: stays
    Parcels.Row(3)[2] = Num(7);  // 3 now classifies: added
    Parcels.AddParcel(6, S("ash"), Num(1), I(1));
    l->Synchronize(true);

    EXPECT_EQ(l->SyncReport, (QStringList{U("sprawdzony i zmieniony <1>"), U("sprawdzony <2>"),
                                          U("dodany <3>"), U("dodany <6>")}));
    // Objects already in the layer keep their places, and new ones are appended in record order:
    // 3, then 6.
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 4, 3, 6}));
    // -1 marks the hand-styled drawer, which is in no row of the automatic square; parcel 1 moved
    // to row 1 with its area of 11.
    EXPECT_EQ(DrawerRows(*l), (std::vector<int>{1, -1, 2, 0, 0}));
    EXPECT_EQ(l->SyncInfo.ChangedCount, 1);
    EXPECT_EQ(l->SyncInfo.AddedCount, 2);
    EXPECT_EQ(l->SyncInfo.SynchronizedCount, 3);
    EXPECT_EQ(l->SyncInfo.DeletedCount, 0);
    EXPECT_FALSE(l->SyncInfo.Generated);
    // Manual is true here, while an object flagged as moved is kept, and false in the second run,
    // once the flag is cleared.
    EXPECT_TRUE(l->SyncInfo.Manual);
    // The hand-styled colour stays; the rest follows the record's row.
    EXPECT_EQ(own->Color(), TColorRef(0xABCDEF));
    EXPECT_FALSE(own->pTransparency());

    // A record that no longer classifies, and one that is gone.
    l->Obj(2)->Flags &= ~kFlagMoved;
    // 99 falls in no range, so parcel 6 is checked and then deleted, as is parcel 4, whose record
    // is gone.
    Parcels.Row(6)[2] = Num(99);
    l->Synchronize(false);
    EXPECT_EQ(l->SyncReport, (QStringList{U("sprawdzony i zmieniony <1>"), U("sprawdzony <2>"),
                                          U("sprawdzony i zmieniony <3>"), U("sprawdzony <6>"),
                                          U("usunięty <4>"), U("usunięty <6>")}));
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(l->SyncInfo.ChangedCount, 2);
    EXPECT_EQ(l->SyncInfo.DeletedCount, 2);
    EXPECT_EQ(l->SyncInfo.SynchronizedCount, 3);
    EXPECT_FALSE(l->SyncInfo.Manual);
}

TEST_F(DataSourceLayerTest, SynchronizeWithoutChangeKeepsObjectsOfExistingRecords) {
    auto l = AreaLayer();
    l->Generate();
    // With Change off, found records keep the drawers they have: parcel 1 stays in row 0 although
    // its area is now 11.
    l->SyncOptions.Change = false;
    l->SyncOptions.Report = true;
    const TArrayOfDrawer before = l->Obj(0)->GetDrawers();
    Parcels.Row(1)[2] = Num(11);
    Parcels.Remove(2);
    l->Synchronize(true);
    // Found records are seen though not examined: only 2, whose record is gone, goes.
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(l->Obj(0)->GetDrawers(), before);
    EXPECT_EQ(l->SyncReport, QStringList{U("usunięty <2>")});
    EXPECT_EQ(l->SyncInfo.SynchronizedCount, 2);

    // Without Delete nothing goes.
    l->SyncOptions.Delete = false;
    Parcels.Remove(1);
    l->Synchronize(true);
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 4}));
}

TEST_F(DataSourceLayerTest, SynchronizeFailureIsReportedAndRaised) {
    auto l = AreaLayer();
    l->Generate();
    l->SyncOptions.Report = true;
    l->DataSourceName = QStringLiteral("/data/missing.dbf");
    EXPECT_THROW(l->Synchronize(true), ELayerSourceError);
    EXPECT_EQ(l->ErrorReport, QStringList{kNoKeyLine});
    // A failure goes to both reports, and the objects stay because ClearAfterDSError is off.
    EXPECT_EQ(l->SyncReport, QStringList{kNoKeyLine});
    EXPECT_EQ(l->ObjCount(), 3);

    // A statement the view refuses: its own error, whose full message follows "Błąd: ".
    l->DataSourceName = QStringLiteral("SELECT a WHERE b");
    QString refusal;
    try {
        // The refusal is taken from DataSourceFromName itself, so the test does not depend on its
        // wording.
        DataSourceFromName(l->DataSourceName, QString());
    } catch (const EDataSource& e) {
        refusal = e.FullMessage();
    }
    ASSERT_FALSE(refusal.isEmpty());
    // A refused statement raises the data source's own EDataSource, not ELayerSourceError.
    EXPECT_THROW(l->Synchronize(true), EDataSource);
    EXPECT_EQ(l->ErrorReport.last(), U("Warstwa Działki: ") + refusal);
    // The sync report shows the full message after "Błąd: ", while the error report puts the layer
    // prefix in front of it.
    EXPECT_EQ(l->SyncReport.last(), U("Błąd: ") + refusal);
    EXPECT_EQ(l->ObjCount(), 3);

    // A source that cannot be opened, with ClearAfterDSError.
    Parcels.Table.OpenError = QStringLiteral("locked");
    l->DataSourceName = TParcels::Name;
    l->SyncOptions.ClearAfterDSError = true;
    EXPECT_THROW(l->Synchronize(true), ELayerSourceError);
    EXPECT_EQ(l->ErrorReport.last(), U("Warstwa Działki: Źródło: /data/parcels.dbf: locked"));
    EXPECT_EQ(l->ObjCount(), 0);
    EXPECT_EQ(l->SyncInfo.DeletedCount, 3);
    // An empty layer synchronises by generating.
    Parcels.Table.OpenError.clear();
    // The layer is empty after the clearing, so synchronising generates all three objects again.
    l->Synchronize(true);
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 4}));
}

TEST_F(DataSourceLayerTest, PostWritesEditedGeometriesBack) {
    auto l = AreaLayer();
    l->Generate();
    ASSERT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 4}));
    // 2 is moved, 4 is dropped from the layer, a new object has no record.
    auto* moved = dynamic_cast<TGeomObject*>(l->Obj(1));
    // The point {0.01, 0} is repeated; the stored geometry leaves one of the two out.
    const std::vector<TDoublePoint> tri{{0, 0}, {0.01, 0}, {0.01, 0}, {0, 0.01}, {0, 0}};
    moved->SetFromCoordPoints(int(tri.size()), tri.data(), kImArea);
    moved->Flags |= kFlagMoved;
    // RemoveObj gives up ownership of parcel 4's object, so the test deletes it.
    delete l->RemoveObj(2);
    // A new object with no key, flagged as moved, is counted as an addition.
    l->NewObj({{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}, {0.1, 0.1}})->Flags |= kFlagMoved;

    auto ds = Parcels.Db.Open({}, TParcels::Name);
    ds->Open(true, true);
    int added = -1, changed = -1, deleted = -1;
    // With true as the first argument the counts are computed, but the source keeps its five
    // records and the objects keep their moved flags.
    l->Post(true, *ds, true, true, true, added, changed, deleted);
    // Records 3, 4 and 5 have no object.
    EXPECT_EQ((std::vector<int>{added, changed, deleted}), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_TRUE(moved->FlagsAny(kFlagMoved));

    // With false the same counts are written: the records without an object go, the new object's
    // record joins, and the moved flags are cleared.
    l->Post(false, *ds, true, true, true, added, changed, deleted);
    EXPECT_EQ((std::vector<int>{added, changed, deleted}), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_FALSE(moved->FlagsAny(kFlagMoved));
    EXPECT_FALSE(l->Obj(2)->FlagsAny(kFlagMoved));
    // RefreshNavig comes before RecordCount, so the count reflects the records written by Post.
    ds->RefreshNavig();
    ASSERT_EQ(ds->RecordCount(), 3);
    std::vector<int64_t> keys;
    ds->SetToBegin();
    while (ds->GetNextRecord())
        keys.push_back(ds->KeyAsVariants()[0].IntValue());
    EXPECT_EQ(keys, (std::vector<int64_t>{1, 2, 3}));
    // Record 2 holds the edited geometry, the duplicate node gone.
    ASSERT_TRUE(ds->GetRecordForKey(TArrayOfVariant{I(2)}));
    auto stored = TGeomObject::CreateFromVariantGeom(ds->GetFieldAsVariant(5));
    // Four points: the five given, less the repeated one.
    EXPECT_EQ(stored->NP(), 4);

    EXPECT_THROW(
        {
            l->ImageName = QStringLiteral("AREA");
            l->Post(true, *ds, true, true, true, added, changed, deleted);
        },
        ELayerSourceError);
    // A computed image expression cannot receive geometry, so Post refuses it with the message
    // below.
    l->ImageName = QStringLiteral("TO_AREA(GEOM)");
    try {
        l->Post(true, *ds, true, true, true, added, changed, deleted);
        FAIL() << "no error";
    } catch (const ELayerSourceError& e) {
        EXPECT_EQ(e.Message(), U("Wyrażenie obrazu <TO_AREA(GEOM)> jest obliczeniowe"));
    }
    // Both refused calls leave the layer's objects as they were.
    EXPECT_EQ(Keys(*l), (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(DataSourceLayerTest, AutomaticSynchronizationWhenTheSourceIsNewer) {
    // A second table gives IsAutoSynchronizeRequired and References a source that the layer does
    // not use.
    Parcels.Db.Add(QStringLiteral("/data/other.dbf"), {{QStringLiteral("ID"), kUniInteger, 4}},
                   {1});
    auto l = AreaLayer();
    l->Generate(); // the stamp is now, after the table's
    EXPECT_FALSE(l->IsAutoSynchronizeRequired(nullptr));
    l->SyncInfo.Stamp = 44000;
    // 44000 is below the table's 45000, so the source counts as newer.
    EXPECT_TRUE(l->IsAutoSynchronizeRequired(nullptr));

    auto same = Parcels.Db.Open({}, TParcels::Name);
    auto another = Parcels.Db.Open({}, QStringLiteral("/data/other.dbf"));
    // Given an open source, the answer depends on whether it is the layer's own: the same table
    // says yes, another table says no.
    EXPECT_TRUE(l->IsAutoSynchronizeRequired(same.get()));
    EXPECT_FALSE(l->IsAutoSynchronizeRequired(another.get()));
    EXPECT_TRUE(l->References(*same));
    EXPECT_FALSE(l->References(*another));

    l->SyncMode = lsmDEMAND;
    // In demand mode synchronisation is never required automatically.
    EXPECT_FALSE(l->IsAutoSynchronizeRequired(nullptr));
    // A source that cannot be opened cannot tell.
    l->SyncMode = lsmAUTO;
    l->DataSourceName = QStringLiteral("/data/missing.dbf");
    // A source that cannot be opened gives false, and it is not kept afterwards.
    EXPECT_FALSE(l->IsAutoSynchronizeRequired(nullptr));
    EXPECT_EQ(l->DataSource(), nullptr);
}

TEST_F(DataSourceLayerTest, InformationQueryShowsTheRecords) {
    auto l = AreaLayer();
    l->Generate();
    auto stray = TGeomObject::CreateFromCoordPoints(0, nullptr, kImArea);
    stray->SetId({I(99)});
    auto keyless = TGeomObject::CreateFromCoordPoints(0, nullptr, kImArea);
    EXPECT_TRUE(l->GetInfoQuery({}).empty());
    // Row 0 holds the field names; then comes one row per object given. Parcel 2's record shows
    // its values, with "<obraz>" in the geometry field. The stray key 99 and the object without a
    // key find no record and show "?" in every field.
    const TArrayOfArrayOfInfoQuery q = l->GetInfoQuery({l->Obj(1), stray.get(), keyless.get()});
    ASSERT_EQ(q.size(), 4u);
    const auto row = [&q](size_t j) {
        QStringList values;
        for (const TInfoQueryRecord& r : q[j])
            values << r.Value;
        return values;
    };
    EXPECT_EQ(row(0), (QStringList{"ID", "KIND", "AREA", "CLASS", "GEOM"}));
    EXPECT_EQ(row(1), (QStringList{"2", "pine", "15", "2", U("<obraz>")}));
    EXPECT_EQ(row(2), QStringList(5, QStringLiteral("?")));
    EXPECT_EQ(row(3), QStringList(5, QStringLiteral("?")));
    // Leaving out BLOB fields drops GEOM, leaving four names.
    EXPECT_EQ(l->MakeFieldNamesArray(TFieldsListOptions::fnoNOBLOBS).size(), 4u);
}

TEST(DataSourceLayer, DependentFilesAndTheirNewFolders) {
    TRangeMapLayer l;
    // Each table once, whatever the case of the names another layer listed.
    l.DataSourceName = QStringLiteral("SELECT * FROM [/maps/a.dbf] AS x, [/maps/b.dbf] AS y");
    TArrayOfString dep{QStringLiteral("/MAPS/B.DBF")};
    l.GetDependentFiles(dep);
    // "/maps/b.dbf" is already listed, as "/MAPS/B.DBF", so only a.dbf is added: names compare
    // regardless of case.
    EXPECT_EQ(dep, (TArrayOfString{QStringLiteral("/MAPS/B.DBF"), QStringLiteral("/maps/a.dbf")}));

    // Replaces the /maps/ folder of every file the statement names; the second listing shows both
    // files under /new/.
    l.SetDependentPaths({QStringLiteral("/maps/")}, {QStringLiteral("/new/")});
    dep.clear();
    l.GetDependentFiles(dep);
    EXPECT_EQ(dep, (TArrayOfString{QStringLiteral("/new/a.dbf"), QStringLiteral("/new/b.dbf")}));

    l.DataSourceName = QStringLiteral("/maps/c.dbf");
    dep.clear();
    l.GetDependentFiles(dep);
    EXPECT_EQ(dep, TArrayOfString{QStringLiteral("/maps/c.dbf")});
    l.SetDependentPaths({QStringLiteral("/maps/")}, {QStringLiteral("/new/")});
    // For a plain file name, DataSourceName itself is rewritten.
    EXPECT_EQ(l.DataSourceName, QStringLiteral("/new/c.dbf"));
}

TEST_F(DataSourceLayerTest, AMapWithAFailingLayerStillLoads) {
    // The layers section as the map writes it: kinds, then each layer's header and objects.
    TSourceMap written;
    written.FileName = QStringLiteral("/data/map.tlw");
    auto* fixedOnStub = written.Add(AreaLayer());
    // Fixed mode over a name that does not resolve: this layer must load empty and report its
    // error rather than throw.
    fixedOnStub->DataSourceName = QStringLiteral("missing.dbf");
    fixedOnStub->SyncMode = lsmFIXED;
    auto* fixed = written.Add(AreaLayer());
    // A name relative to the map's folder, /data/, which is where the parcels table lies.
    fixed->DataSourceName = QStringLiteral("parcels.dbf");
    fixed->SyncMode = lsmFIXED;
    auto* stored = written.Add(AreaLayer());
    stored->Generate();
    // Changing the stored key shows that this layer's objects come from the stream, not from a new
    // generation.
    stored->Obj(0)->SetId({I(42)});

    auto s = RecordStreamer(220);
    for (const auto& layer : written.Layers)
        s->WriteInteger(SignatureFromLayerClass(*layer));
    for (const auto& layer : written.Layers) {
        layer->SaveHeaderToStreamer(*s, true);
        layer->SaveObjectsToStreamer(*s);
    }
    const int64_t size = s->Position();
    s->SetPosition(0);

    TSourceMap read;
    read.FileName = written.FileName;
    std::vector<int32_t> kinds;
    for (size_t i = 0; i < written.Layers.size(); ++i)
        kinds.push_back(s->ReadInteger());
    for (int32_t kind : kinds) {
        TMapLayer* l = read.Add(LayerClassFromSignature(kind)());
        l->LoadHeaderFromStreamer(*s, true);
        ASSERT_NO_THROW(l->LoadObjectsFromStreamer(*s));
    }
    EXPECT_EQ(s->Position(), size);
    ASSERT_EQ(read.NoLayers(), 3);
    EXPECT_EQ(read.GetLayer(1)->ObjCount(), 0);
    // The error line gives the source name as the layer holds it, not resolved against the map's
    // folder.
    EXPECT_EQ(read.GetLayer(1)->ErrorReport,
              QStringList{U("Warstwa Działki: Źródło: missing.dbf: Źródło danych nie ma "
                            "indeksu kluczowego.")});
    // The fixed layer over a name relative to the map's folder generates its objects.
    EXPECT_EQ(Keys(*read.GetLayer(2)), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_TRUE(read.GetLayer(2)->ErrorReport.isEmpty());
    EXPECT_EQ(Keys(*read.GetLayer(3)), (std::vector<int64_t>{42, 2, 4}));
    EXPECT_EQ(DrawerRows(*read.GetLayer(3)), (std::vector<int>{0, 1, 2}));
}

// A fixed layer written at version 220 stores no objects record at all. When reading, the version
// decides: below 202 an objects record is read and kept, and from 202 on none is read and the
// layer generates its objects from the source.
TEST_F(DataSourceLayerTest, FixedLayerStoresNoObjectsAndGeneratesFromVersion202On) {
    auto l = AreaLayer();
    l->Generate();
    l->SyncMode = lsmFIXED;
    auto written = RecordStreamer(220);
    l->SaveObjectsToStreamer(*written);
    EXPECT_EQ(written->Position(), 0) << "no objects record";

    // Older files still hold the objects: an empty record leaves the layer empty.
    for (const int32_t version : {201, 202}) {
        SCOPED_TRACE(version);
        auto s = RecordStreamer(version);
        // An objects record holding only a zero, which an older file would contain for an empty
        // layer.
        s->WriteInteger(0);
        s->SetPosition(0);
        auto back = AreaLayer();
        back->SyncMode = lsmFIXED;
        back->LoadObjectsFromStreamer(*s);
        // Below 202 the four bytes of the record are read; from 202 on nothing is read.
        EXPECT_EQ(s->Position(), version < 202 ? 4 : 0);
        EXPECT_EQ(Keys(*back),
                  version < 202 ? std::vector<int64_t>{} : (std::vector<int64_t>{1, 2, 4}));
    }
}
