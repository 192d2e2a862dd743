/*
 * Checks the projection classes and their stored records. The table test walks every row, creating
 * its projection and matching its name, GeoTIFF code, parameter count and ellipsoid use, and
 * checks name lookup. The parameter tests show that centre parameters are texts in degrees written
 * with a dot under any locale, while reading also accepts a comma. The record tests write a
 * projection with SaveToStreamer into a TBytesStream and read it back with
 * LoadProjectionFromStreamer. They also cover older layouts written by hand, bad counts and texts
 * that must throw, the control-point block on its own, and points loaded from a separate file when
 * the record asks for it.
 */
#include "foundation/geo/projections/projection.h"

#include "foundation/bytes_stream.h"
#include "foundation/io/file_stream.h"
#include "foundation/text/locale_service.h"
#include "foundation/core/numeric.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/geo/projections/projections.h"
#include "foundation/io/streamer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// The Polish locale uses a comma as its decimal separator, so texts still written with a dot show
// that the parameters do not follow the locale.
const QLocale kPolish(QLocale::Polish, QLocale::Poland);

TEST(ProjectionTable, RowsAndClassesByName) {
    const auto& table = ProjectionTable();
    struct TRow {
        const char* shortName;
        int geoTiff;
        int noParams;
        bool ellipsoidal;
    };
    // Fourteen rows in table order. Only the Albers conic has a third parameter and only
    // Gauss–Krüger is ellipsoidal. A GeoTIFF code of 0 means GeoTIFF is not enabled for that
    // projection.
    const TRow expected[kProjectionCount] = {
        {"CylEqD", 17, 2, false},         {"Stereo", 14, 2, false},
        {"AzimEqALambert", 10, 2, false}, {"AzimEqD", 12, 2, false},
        {"ConEqAAlbers", 11, 3, false},   {"GaussKruger", 1, 2, true},
        {"Hammer", 0, 2, false},          {"Mercator", 7, 2, false},
        {"MercatorOblique", 6, 2, false}, {"MercatorTrans", 1, 2, false},
        {"Miller", 20, 2, false},         {"Mollweide", 0, 2, false},
        {"Ortho", 21, 2, false},          {"Sinusoidal", 24, 2, false},
    };
    for (int i = 0; i < kProjectionCount; ++i) {
        const auto p = table[i].Create();
        EXPECT_EQ(p->ProjectionIndex(), i);
        EXPECT_EQ(p->GetShortName(), QString::fromLatin1(expected[i].shortName));
        EXPECT_EQ(p->GetGeoTIFFCode(), expected[i].geoTiff);
        EXPECT_EQ(p->IsGeoTIFFEnabled(), expected[i].geoTiff != 0);
        EXPECT_EQ(p->GetNoParams(), expected[i].noParams);
        EXPECT_EQ(p->IsEllipsoidal(), expected[i].ellipsoidal);
        // For every row the central x, the longitude, is parameter 2 and the central y is
        // parameter 1.
        EXPECT_EQ(p->GetCentralXParamIndex(), 2);
        EXPECT_EQ(p->GetCentralYParamIndex(), 1);
        EXPECT_EQ(ProjectionClassByName(p->GetShortName()), &table[i]);
    }
    EXPECT_EQ(table[7].LongName, std::u16string_view(u"Odwzorowanie Merkatora"));
    // A name carrying the suffix .prj still finds its row, and case does not matter. A name
    // matching no row, such as Lambert, and the empty name both fall back to row 0;
    // CreateProjection does the same for x.y.
    EXPECT_EQ(ProjectionClassByName(QStringLiteral("mercator.prj")), &table[7]);
    EXPECT_EQ(ProjectionClassByName(QStringLiteral("MOLLWEIDE")), &table[11]);
    EXPECT_EQ(ProjectionClassByName(QStringLiteral("Lambert")), &table[0]);
    EXPECT_EQ(ProjectionClassByName(QString()), &table[0]);
    EXPECT_NE(
        dynamic_cast<TMercatorProjection*>(CreateProjection(QStringLiteral("MERCATOR")).get()),
        nullptr);
    EXPECT_NE(dynamic_cast<TCylEqDProjection*>(CreateProjection(QStringLiteral("x.y")).get()),
              nullptr);
}

TEST(ProjectionParams, NamesAndTextsInDegreesWithADotWhateverTheLocale) {
    // Polish format settings are in force for the scope, except inside the inner block below.
    TScopedFormatSettings polish(kPolish);
    auto p = CreateProjection(QStringLiteral("Stereo"));
    EXPECT_EQ(p->GetParamName(1), QStringLiteral("Środkowy równoleżnik"));
    EXPECT_EQ(p->GetParamName(2), QStringLiteral("Środkowy południk"));
    EXPECT_EQ(p->GetParamName(3), QString());
    // SetTrueCenter takes longitude then latitude in radians, and the parameters show them in
    // degrees, so 52.25 is parameter 1 and 19.5 parameter 2. Indices past the count give empty
    // names and texts.
    p->SetTrueCenter(DegToRad(19.5), DegToRad(52.25));
    EXPECT_EQ(p->GetParam(2), QStringLiteral("19.5"));
    EXPECT_EQ(p->GetParam(1), QStringLiteral("52.25"));
    EXPECT_EQ(p->GetParam(3), QString());
    double x, y;
    ASSERT_TRUE(p->GetTrueCenter(x, y));
    EXPECT_NEAR(x, DegToRad(19.5), 1e-15);
    EXPECT_NEAR(y, DegToRad(52.25), 1e-15);

    // Older maps hold their texts in the locale of the machine that saved them.
    p->SetParam(1, QStringLiteral("-33,75"));
    EXPECT_EQ(p->GetParam(1), QStringLiteral("-33.75"));
    {
        TScopedFormatSettings c(QLocale::c());
        // Under C settings a comma is still accepted, surrounding spaces are dropped and exponent
        // notation is read, so 1.5E1 comes back as 15.
        p->SetParam(2, QStringLiteral("7,5"));
        EXPECT_EQ(p->GetParam(2), QStringLiteral("7.5"));
        p->SetParam(2, QStringLiteral(" 1.5E1 "));
        EXPECT_EQ(p->GetParam(2), QStringLiteral("15"));
    }
    // Text that is not a number, and empty text for the first two parameters, throw EConvertError.
    // The degree-to-radian conversion rejects 1..5 and turns 180 into π.
    EXPECT_THROW(p->SetParam(1, QStringLiteral("north")), EConvertError);
    EXPECT_THROW(p->SetParam(2, QString()), EConvertError);
    EXPECT_THROW(Str2ParamRadian(QStringLiteral("1..5")), EConvertError);
    EXPECT_DOUBLE_EQ(Str2ParamRadian(QStringLiteral("180")), std::numbers::pi);

    auto albers = CreateProjection(QStringLiteral("ConEqAAlbers"));
    EXPECT_EQ(albers->GetParamName(3), QStringLiteral("Odstęp sieczności"));
    albers->SetParam(3, QStringLiteral("20"));
    EXPECT_EQ(albers->GetParam(3), QStringLiteral("20"));
    // An empty third parameter of the Albers conic is taken as 0 instead of throwing.
    albers->SetParam(3, QString());
    EXPECT_EQ(albers->GetParam(3), QStringLiteral("0"));
    albers->SetTrueCenter(DegToRad(-96), DegToRad(45));
    EXPECT_EQ(albers->GetParam(1), QStringLiteral("45"));
    EXPECT_EQ(albers->GetParam(2), QStringLiteral("-96"));
}

TEST(ProjectionParams, GaussKrugerTakesItsEllipsoidWithTheTrueCentre) {
    auto p = CreateProjection(QStringLiteral("GaussKruger"));
    auto* gk = dynamic_cast<TGaussKrugerProjection*>(p.get());
    ASSERT_NE(gk, nullptr);
    EXPECT_EQ(p->EllipsParams().Name, QStringLiteral("WGS 84"));
    EXPECT_DOUBLE_EQ(p->EllipsParams().a, 6378.137);
    // Changes made through EllipsParams reach the Gauss–Krüger data at the next SetTrueCenter.
    // Alpha becomes a over 6371.007 and f becomes 1 / UserF, so 6378.388 and 297 give about 1.0012
    // and 1/297.
    p->EllipsParams().a = 6378.388;
    p->EllipsParams().UserF = 297;
    p->SetTrueCenter(DegToRad(19), DegToRad(10));
    EXPECT_DOUBLE_EQ(gk->EData().Alpha, 6378.388 / 6371.007);
    EXPECT_DOUBLE_EQ(gk->EData().f, 1 / 297.0);
    TDoublePoint cart;
    // A point on the central meridian 19° maps to x = 0, and its y is the meridian arc from the
    // central latitude 10° to 52°.
    ASSERT_EQ(p->Geo2Cart({DegToRad(19), DegToRad(52)}, cart), 1);
    EXPECT_EQ(cart.x, 0);
    EXPECT_DOUBLE_EQ(cart.y, gk->MeridianArc(DegToRad(52)) - gk->MeridianArc(DegToRad(10)));
}

// A streamer over growable bytes, at a version.
struct TRecordStream {
    explicit TRecordStream(int32_t version, QByteArray bytes = {}) {
        auto stream = std::make_unique<TBytesStream>(std::move(bytes));
        Bytes = stream.get();
        S = std::make_unique<TStreamer>(std::move(stream));
        S->Version = version;
    }
    void Rewind() { S->SetPosition(0); }

    TBytesStream* Bytes;
    std::unique_ptr<TStreamer> S;
};

// Every field gets a value other than its default, so a round trip shows each one was stored. The
// second control point's pixel y of 1e6 covers large values.
std::unique_ptr<TProjection> SampleProjection(const char* name) {
    auto p = CreateProjection(QString::fromLatin1(name));
    p->SetTrueCenter(DegToRad(19.25), DegToRad(52.5));
    p->SetResolution(3);
    p->SetKFactor(0.9993);
    p->SetScale(250000);
    p->SetFalseCenterCart(0.125, -0.0625);
    p->ShowCP = true;
    p->AutoLoadCP = false;
    p->CPFileName = QStringLiteral("raster/żuławy.cp");
    p->SetOrder(3);
    p->SetControlPoints({{QStringLiteral("Gdańsk"), {10.5, 20.25}, {0.32, 0.95}},
                         {QStringLiteral("B"), {-1, 1e6}, {-0.1, -0.2}}});
    return p;
}

TEST(ProjectionRecord, WrittenAndReadBackAtEachDoubleForm) {
    // Versions 221 and 220 differ in the width of their stored doubles.
    for (int32_t version : {221, 220}) {
        for (const char* name : {"AzimEqD", "GaussKruger", "ConEqAAlbers"}) {
            SCOPED_TRACE(testing::Message() << name << " at " << version);
            auto p = SampleProjection(name);
            if (p->GetNoParams() == 3)
                p->SetParam(3, QStringLiteral("12.5"));
            p->Setup();
            TRecordStream rs(version);
            p->SaveToStreamer(*rs.S);
            rs.Rewind();
            auto q = LoadProjectionFromStreamer(*rs.S);
            EXPECT_TRUE(rs.S->Eof());
            EXPECT_EQ(q->GetShortName(), p->GetShortName());
            for (int i = 1; i <= p->GetNoParams(); ++i)
                EXPECT_EQ(q->GetParam(i), p->GetParam(i));
            EXPECT_EQ(q->Scale(), 250000);
            EXPECT_EQ(q->KFactor(), 0.9993);
            // Resolution 3 reads back as 1, so it is not stored. LogEarthRadius is 1e7 over the
            // scale times 6371.007 times KFactor, here 40 × 6371.007 × 0.9993 ≈ 254662.
            EXPECT_EQ(q->Resolution(), 1);
            EXPECT_DOUBLE_EQ(q->LogEarthRadius(), 1e7 / 250000 * 6371.007 * 0.9993);
            EXPECT_EQ(q->XOff, 0.125);
            EXPECT_EQ(q->YOff, -0.0625);
            EXPECT_TRUE(q->ShowCP);
            EXPECT_FALSE(q->AutoLoadCP);
            EXPECT_EQ(q->CPFileName, p->CPFileName);
            EXPECT_EQ(q->Order(), 3);
            EXPECT_EQ(q->GetControlPoints(), p->GetControlPoints());
            EXPECT_EQ(q->EllipsParams().Name, p->EllipsParams().Name);
            EXPECT_EQ(q->EllipsParams().a, p->EllipsParams().a);
            EXPECT_EQ(q->EllipsParams().UserF, p->EllipsParams().UserF);
            const TDoublePoint geo{DegToRad(20), DegToRad(50)};
            TDoublePoint a, b;
            ASSERT_EQ(p->Geo2Cart(geo, a), 1);
            ASSERT_EQ(q->Geo2Cart(geo, b), 1);
            // Equal plane results from the original and the loaded projection show that the centre
            // and ellipsoid survived exactly, even in the 10-byte form.
            EXPECT_EQ(a, b);
        }
    }
}

TEST(ProjectionRecord, DoublesAreTenBytesBeforeVersion221) {
    // Scale, KFactor, XOff, YOff, name "", two flags, the block head, one point named "A" with
    // four doubles; then "Ortho", two texts "0", and the ellipsoid's name, a and UserF.
    auto p = CreateProjection(QStringLiteral("Ortho"));
    p->AutoLoadCP = false;
    p->SetControlPoints({{QStringLiteral("A"), {1, 2}, {0.1, 0.2}}});
    // Strings take a 4-byte length plus two bytes per character, so A is 4 + 2, Ortho 4 + 10 and
    // WGS 84 4 + 12. The lone 4 after Ortho is the parameter count. The ten doubles come on top:
    // 76 + 80 = 156 bytes at version 221 and 76 + 100 = 176 at 220.
    const int64_t fixed = 4 + 4 + 4 + 12 + (4 + 2) + (4 + 10) + 4 + 2 * (4 + 2) + (4 + 12);
    for (int32_t version : {221, 220}) {
        TRecordStream rs(version);
        p->SaveToStreamer(*rs.S);
        const int64_t doubleBytes = version >= 221 ? 8 : 10;
        EXPECT_EQ(rs.Bytes->Bytes.size(),
                  fixed + 4 * doubleBytes + 4 * doubleBytes + 2 * doubleBytes)
            << version;
    }
}

// Bytes of a string in the single-byte form.
void WriteAnsi(TStreamer& s, const char* text) {
    s.WriteANSIString(QString::fromLatin1(text));
}

TEST(ProjectionRecord, OlderLayouts) {
    {
        // Up to version 110: the name first, then the scale, a skipped double and the centre.
        TRecordStream rs(100);
        WriteAnsi(*rs.S, "Mercator.prj");
        rs.S->WriteDoubleLegacy(50000);
        rs.S->WriteDoubleLegacy(12345);
        rs.S->WriteDoubleLegacy(0.5);
        rs.S->WriteDoubleLegacy(-0.25);
        // Three texts are written though Mercator has two parameters; the third is read and
        // dropped.
        rs.S->WriteInteger(3);
        WriteAnsi(*rs.S, "45");
        WriteAnsi(*rs.S, "10");
        WriteAnsi(*rs.S, "ignored");
        rs.Rewind();
        auto p = LoadProjectionFromStreamer(*rs.S);
        EXPECT_TRUE(rs.S->Eof());
        EXPECT_NE(dynamic_cast<TMercatorProjection*>(p.get()), nullptr);
        EXPECT_EQ(p->Scale(), 50000);
        // Fields this layout lacks keep their defaults: KFactor 1, AutoLoadCP on and no control
        // points.
        EXPECT_EQ(p->KFactor(), 1);
        EXPECT_EQ(p->XOff, 0.5);
        EXPECT_EQ(p->YOff, -0.25);
        EXPECT_EQ(p->GetParam(1), QStringLiteral("45"));
        EXPECT_EQ(p->GetParam(2), QStringLiteral("10"));
        EXPECT_TRUE(p->AutoLoadCP);
        EXPECT_EQ(p->NoCP(), 0);
    }
    {
        // Version 111: no KFactor and no control points; the name after the centre.
        TRecordStream rs(111);
        rs.S->WriteDoubleLegacy(20000);
        rs.S->WriteDoubleLegacy(0.5);
        rs.S->WriteDoubleLegacy(-0.25);
        WriteAnsi(*rs.S, "Sinusoidal.prj");
        rs.S->WriteInteger(2);
        // A comma text from an old record is read and shown with a dot.
        WriteAnsi(*rs.S, "1,5");
        WriteAnsi(*rs.S, "-20");
        rs.Rewind();
        auto p = LoadProjectionFromStreamer(*rs.S);
        EXPECT_TRUE(rs.S->Eof());
        EXPECT_EQ(p->GetShortName(), QStringLiteral("Sinusoidal"));
        EXPECT_EQ(p->GetParam(1), QStringLiteral("1.5"));
        EXPECT_EQ(p->Scale(), 20000);
    }
    {
        // Version 205: every field but the ellipsoid, strings single-byte.
        TRecordStream old(205);
        old.S->WriteDoubleLegacy(30000);
        old.S->WriteDoubleLegacy(1);
        old.S->WriteDoubleLegacy(0);
        old.S->WriteDoubleLegacy(0);
        WriteAnsi(*old.S, "");
        old.S->WriteInteger(0);
        old.S->WriteInteger(0);
        // The control-point block head: block version, order 2 and no points.
        old.S->WriteInteger(kControlPointBlockVersion);
        old.S->WriteInteger(2);
        old.S->WriteInteger(0);
        // With no ellipsoid in the record, Gauss–Krüger keeps WGS 84, and the central meridian 21°
        // maps to x = 0.
        WriteAnsi(*old.S, "GaussKruger");
        old.S->WriteInteger(2);
        WriteAnsi(*old.S, "0");
        WriteAnsi(*old.S, "21");
        old.Rewind();
        auto q = LoadProjectionFromStreamer(*old.S);
        EXPECT_TRUE(old.S->Eof());
        EXPECT_EQ(q->EllipsParams().Name, QStringLiteral("WGS 84"));
        TDoublePoint cart;
        EXPECT_EQ(q->Geo2Cart({DegToRad(21), DegToRad(45)}, cart), 1);
        EXPECT_EQ(cart.x, 0);
    }
}

TEST(ProjectionRecord, BadCountsAndTextsAreRefused) {
    {
        TRecordStream rs(221);
        rs.S->WriteDoubleLegacy(20000);
        rs.S->WriteDoubleLegacy(1);
        rs.S->WriteDoubleLegacy(0);
        rs.S->WriteDoubleLegacy(0);
        rs.S->WriteWidestring(QString());
        rs.S->WriteInteger(0);
        rs.S->WriteInteger(0);
        rs.S->WriteInteger(kControlPointBlockVersion);
        rs.S->WriteInteger(2);
        // A point count of fifty million in the block head is refused with EReadError.
        rs.S->WriteInteger(50000000);
        rs.Rewind();
        EXPECT_THROW(LoadProjectionFromStreamer(*rs.S), EReadError);
    }
    {
        TRecordStream rs(221);
        auto p = CreateProjection(QStringLiteral("Ortho"));
        p->AutoLoadCP = false;
        // The base class writes only the general part, so the projection part after it can be
        // written by hand; here a parameter count of 2^30 is refused.
        p->TGeneralTransform::SaveToStreamer(*rs.S);
        rs.S->WriteWidestring(QStringLiteral("Ortho"));
        rs.S->WriteInteger(1 << 30);
        rs.Rewind();
        EXPECT_THROW(LoadProjectionFromStreamer(*rs.S), EReadError);
    }
    {
        TRecordStream rs(221);
        auto p = CreateProjection(QStringLiteral("Ortho"));
        p->AutoLoadCP = false;
        p->TGeneralTransform::SaveToStreamer(*rs.S);
        rs.S->WriteWidestring(QStringLiteral("Ortho"));
        rs.S->WriteInteger(1);
        // A parameter text that is not a number fails as a conversion, not as a read error.
        rs.S->WriteWidestring(QStringLiteral("north"));
        rs.Rewind();
        EXPECT_THROW(LoadProjectionFromStreamer(*rs.S), EConvertError);
    }
    {
        TRecordStream rs(221);
        SampleProjection("Ortho")->SaveToStreamer(*rs.S);
        // Dropping the last 3 bytes leaves the ellipsoid's final double incomplete, and the read
        // fails.
        rs.Bytes->Bytes.chop(3);
        rs.Rewind();
        EXPECT_THROW(LoadProjectionFromStreamer(*rs.S), EReadError);
    }
}

TEST(ControlPointBlock, SizesByVersionAndNameForm) {
    const TArrayOfControlPoint points{{QStringLiteral("A"), {1, 2}, {0.1, 0.2}}};
    for (int32_t version : {221, 220, 0}) {
        TRecordStream rs(version);
        WriteControlPointBlock(*rs.S, 4, points);
        const int doubleBytes = version >= 221 ? 8 : 10;
        // A one-point block is a 12-byte head, the name A in 4 + 2 bytes and four doubles: 8 bytes
        // each from version 221 and 10 before, giving 50 or 58.
        EXPECT_EQ(rs.Bytes->Bytes.size(), 12 + 4 + 2 + 4 * doubleBytes) << version;
        rs.Rewind();
        int32_t order = 0;
        TArrayOfControlPoint back;
        ReadControlPointBlock(*rs.S, order, back);
        EXPECT_EQ(order, 4);
        EXPECT_EQ(back, points);
    }
    // Block version 101 holds single-byte names.
    TRecordStream rs(221);
    rs.S->WriteInteger(101);
    rs.S->WriteInteger(1);
    rs.S->WriteInteger(1);
    rs.S->WriteANSIString(QStringLiteral("Łódź"));
    for (double v : {1.0, 2.0, 0.1, 0.2})
        rs.S->WriteDoubleLegacy(v);
    rs.Rewind();
    int32_t order = 0;
    TArrayOfControlPoint back;
    ReadControlPointBlock(*rs.S, order, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Name, QStringLiteral("Łódź"));
    EXPECT_EQ(back[0].GeoCoord, (TDoublePoint{0.1, 0.2}));

    TRecordStream negative(221);
    // Block version 102, order 1 and a negative point count, which is refused with EReadError.
    negative.S->WriteInteger(102);
    negative.S->WriteInteger(1);
    negative.S->WriteInteger(-1);
    negative.Rewind();
    EXPECT_THROW(ReadControlPointBlock(*negative.S, order, back), EReadError);
}

TEST(ControlPointBlock, FileIsReadWhenARecordAsksForIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("points.cp"));
    const TArrayOfControlPoint inFile{{QStringLiteral("P1"), {0, 0}, {0.3, 0.9}},
                                      {QStringLiteral("P2"), {100, 0}, {0.31, 0.9}}};
    {
        // The inner scope ends this streamer before the projection reads the file.
        TStreamer s(std::make_unique<TFileStream>(file, TFileMode::fmCreate));
        s.Version = 0;
        WriteControlPointBlock(s, 1, inFile);
        EXPECT_EQ(s.Size(), 12 + 2 * (4 + 4 + 40)) << "a control-point file holds 10-byte values";
    }
    auto p = SampleProjection("Stereo");
    p->AutoLoadCP = true;
    p->CPFileName = file;
    TRecordStream rs(221);
    p->SaveToStreamer(*rs.S);
    rs.Rewind();
    auto q = LoadProjectionFromStreamer(*rs.S);
    // With AutoLoadCP on, loading takes the points and order 1 from the file instead of the
    // order-3 points saved in the record.
    EXPECT_EQ(q->GetControlPoints(), inFile);
    EXPECT_EQ(q->Order(), 1);

    // A Windows drive path and a directory both fail to open with EFOpenError, so a failed file
    // read stops the load.
    p->CPFileName = QStringLiteral("C:\\maps\\points.cp");
    TRecordStream drive(221);
    p->SaveToStreamer(*drive.S);
    drive.Rewind();
    EXPECT_THROW(LoadProjectionFromStreamer(*drive.S), EFOpenError);

    p->CPFileName = dir.path();
    TRecordStream folder(221);
    p->SaveToStreamer(*folder.S);
    folder.Rewind();
    EXPECT_THROW(LoadProjectionFromStreamer(*folder.S), EFOpenError);
}

} // namespace
} // namespace corvane
