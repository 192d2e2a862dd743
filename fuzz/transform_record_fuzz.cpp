/*
 * Decodes one transform record from fuzzed bytes at a stream version picked from kVersions, then
 * runs a few points through whatever was loaded; only Exception is caught. The seeds are real
 * projections, polynomial transforms and control-point blocks saved at every version. Each seed is
 * prefixed with its record byte and version-index byte, so the harness decodes it the same way.
 */
#include "fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "foundation/geo/control_points.h"
#include "foundation/geo/polynomial_transform.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/io/streamer.h"

#include <memory>

namespace {

// The stream versions whose layouts differ.
constexpr int32_t kVersions[] = {0, 100, 110, 111, 112, 204, 205, 219, 220, 221};

// recCount is the number of record kinds and the modulus for the first byte; the remaining value
// after projection and polynomial goes to the control-point case.
enum TRecord : uint8_t { recProjection, recPolynomial, recControlPoints, recCount };

// A round trip of a few points through the loaded transform.
void Use(const corvane::TGeneralTransform& t) {
    using namespace corvane;
    for (const TDoublePoint geo : {TDoublePoint{0, 0}, TDoublePoint{DegToRad(19), DegToRad(52)},
                                   TDoublePoint{DegToRad(-179), DegToRad(-89)}}) {
        TDoublePoint cart, back;
        // The reverse conversion runs only when the forward one returns 1.
        if (t.Geo2Cart(geo, cart) == 1)
            t.Cart2Geo(back, cart);
    }
}

} // namespace

// A record of a map's transform: the first byte chooses the record (projection, polynomial
// transform, control-point block), the second the stream version.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    // Two header bytes are needed before any stream data.
    if (size < 2)
        return 0;
    // Any version byte is valid: with ten versions, byte 23 picks index 3, which is version 111.
    auto s = fuzz::VersionedStreamer(kVersions[data[1] % std::size(kVersions)], data + 2, size - 2);
    try {
        switch (data[0] % recCount) {
        case recProjection:
            Use(*LoadProjectionFromStreamer(*s));
            break;
        case recPolynomial: {
            TPolynomialTransform t;
            t.AutoLoadCP = false;
            t.xLoadFromStreamer(*s);
            // Setup follows the load and comes before the points go through.
            t.Setup();
            Use(t);
            break;
        }
        default: {
            int32_t order;
            TArrayOfControlPoint points;
            // The order and points that are read are discarded; only the read itself is exercised.
            ReadControlPointBlock(*s, order, points);
        }
        }
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    auto bytes = [](uint8_t record, uint8_t version, TStreamer& s) {
        // The second byte is the index into kVersions, not the version, matching how the harness
        // reads it.
        return QByteArray(1, char(record)) + char(version) + StreamerBytes(s);
    };
    const TArrayOfControlPoint points = {
        {QStringLiteral("Gdańsk"), {10, 20}, {DegToRad(18.6), DegToRad(54.4)}},
        {QStringLiteral("B"), {900, 30}, {DegToRad(23), DegToRad(54)}},
        {QStringLiteral("C"), {500, 700}, {DegToRad(20), DegToRad(50)}},
        {QStringLiteral("D"), {50, 650}, {DegToRad(15), DegToRad(51)}},
    };
    std::vector<QByteArray> seeds;
    for (uint8_t version = 0; version < std::size(kVersions); ++version) {
        const int32_t v = kVersions[version];
        for (const char* name : {"AzimEqD", "GaussKruger", "ConEqAAlbers", "Mercator"}) {
            auto p = CreateProjection(QLatin1String(name));
            p->SetTrueCenter(DegToRad(19.25), DegToRad(52.5));
            p->SetScale(250000);
            p->AutoLoadCP = false;
            p->SetControlPoints(points);
            // Only projections that report three parameters get the third one set.
            if (p->GetNoParams() == 3)
                p->SetParam(3, QStringLiteral("12.5"));
            p->Setup();
            auto s = VersionedStreamer(v);
            p->SaveToStreamer(*s);
            seeds.push_back(bytes(recProjection, version, *s));
        }
        TPolynomialTransform t;
        t.SetControlPoints(points);
        t.SetOrder(1);
        t.SetScale(75000);
        t.AutoLoadCP = false;
        // The name is non-empty, so the saved record carries one.
        t.CPFileName = QStringLiteral("a/b.cp");
        auto s = VersionedStreamer(v);
        t.SaveToStreamer(*s);
        seeds.push_back(bytes(recPolynomial, version, *s));
        auto cp = VersionedStreamer(v);
        // Four points are written with order 2.
        WriteControlPointBlock(*cp, 2, points);
        seeds.push_back(bytes(recControlPoints, version, *cp));
    }
    return seeds;
}

} // namespace corvane::fuzz
