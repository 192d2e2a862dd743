#pragma once

// A plain transform, a recording page and pick questions for the drawable tests.
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "graphics/hit_stru.h"
#include "graphics/viewport.h"
#include "platform/dc.h"
#include "platform/recording_backend.h"

#include <cmath>
#include <memory>
#include <vector>

namespace corvane::testing {

// Geographic (x, y) to logical (K x, K y) and to the plane unchanged; points whose x lies beyond
// FailBeyond convert nowhere.
class TLinearTransform : public TGeneralTransform {
public:
    double K = 1000;
    double FailBeyond = 1e9;

    void SetTrueCenter(double, double) override {}
    bool GetTrueCenter(double& x, double& y) const override {
        x = y = 0;
        return true;
    }
    bool Geo2ScrDouble(const TDoublePoint& geo, TDoublePoint& scr) const override {
        if (std::abs(geo.x) > FailBeyond)
            return false;
        scr = {geo.x * K, geo.y * K};
        return true;
    }
    bool Geo2Scr(const TDoublePoint& geo, TPoint& scr) const override {
        TDoublePoint d;
        if (!Geo2ScrDouble(geo, d))
            return false;
        scr = {Round32(d.x), Round32(d.y)};
        return true;
    }
    bool Scr2Geo(TDoublePoint& geo, const TPoint& scr) const override {
        geo = {scr.x / K, scr.y / K};
        return true;
    }
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override {
        if (std::abs(geo.x) > FailBeyond)
            return 0;
        cart = geo;
        return 1;
    }
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override {
        geo = cart;
        return true;
    }
};

// A 96-dpi surface of 800 x 600 pixels that records, in the map's mapping at zoom 1 (logical y
// up, 5.2917 logical units a tenth of a millimetre, about 14 a pixel).
struct TRecordedPage {
    RecordingBackend* Rec;
    Dc DC;
    TViewport VP;
    TRecordedPage()
        : TRecordedPage(
              std::make_unique<RecordingBackend>(TDeviceCaps{800, 600, 211.6667, 158.75, 96, 96})) {
    }
    explicit TRecordedPage(std::unique_ptr<RecordingBackend> r)
        : Rec(r.get()), DC(std::move(r)), VP(DC) {
        VP.SetMapping(mmAnisotropic, 400, 300);
        VP.SetZoom(1.0);
    }
    const std::vector<TDcCall>& Calls() const { return Rec->Calls(); }
    std::vector<const TDcCall*> Calls(TDcCallKind kind) const {
        std::vector<const TDcCall*> out;
        for (const TDcCall& c : Rec->Calls())
            if (c.Kind == kind)
                out.push_back(&c);
        return out;
    }
    std::vector<TPoint> Device(const std::vector<TPoint>& logical) {
        std::vector<TPoint> d;
        for (const TPoint& p : logical)
            d.push_back(DC.LPtoDP(p));
        return d;
    }
};

// The pick question of a square of half size h (logical units) around the logical point c.
inline THitStru PickAround(const TGeneralTransform& proj, TViewport* vp, TPoint c, int32_t h,
                           bool strong = false) {
    THitStru hit;
    hit.logRect = {c.x - h, c.y - h, c.x + h, c.y + h};
    hit.logCoordPoint = {double(c.x), double(c.y)};
    proj.Scr2Geo(hit.GeoBox.P1, TPoint{c.x - h, c.y - h});
    proj.Scr2Geo(hit.GeoBox.P2, TPoint{c.x + h, c.y + h});
    const TDoubleBox& g = hit.GeoBox;
    hit.AsGeoPolyline = {g.P1, TDoublePoint{g.P2.x, g.P1.y}, g.P2, TDoublePoint{g.P1.x, g.P2.y},
                         g.P1};
    hit.Strong = strong;
    hit.VP = vp;
    return hit;
}

} // namespace corvane::testing
