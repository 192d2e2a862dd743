/*
 * A test double for a drawable: each query answers from a public field the test sets, the four hit
 * and transform queries count themselves in Calls, and destruction bumps an optional outside
 * counter. Copies made through the base copy path start as default stubs and take over only Props,
 * Hit and Position.
 */
#pragma once

#include "graphics/abstract_drawable.h"
#include "graphics/hit_stru.h"

#include <memory>

namespace corvane {

// A member whose answers the test sets, and which counts its destruction.
class TStubDrawable : public TAbstractDrawable {
public:
    TStubDrawable() = default;
    // The key becomes the id as a single int32 variant; with a null counter, destruction goes
    // uncounted.
    explicit TStubDrawable(int key, int* destroyed = nullptr) : Destroyed(destroyed) {
        SetId({TVariant(int32_t(key))});
    }
    ~TStubDrawable() override {
        if (Destroyed)
            ++*Destroyed;
    }

    int* Destroyed = nullptr;
    // All bits are set by default, so every property reports as supported.
    uint32_t Props = 0xFFFFFFFF;
    bool Hit = false;
    bool Visible = false;
    bool Succeeds = true;
    int Calls = 0;
    TRect Box;
    TPoint Offset;
    TDoublePoint Position;

    uint32_t SupportedProps() const override { return Props; }
    void CopyContents(TAbstractDrawable& dest) const override {
        TAbstractDrawable::CopyContents(dest);
        if (auto* d = dynamic_cast<TStubDrawable*>(&dest)) {
            d->Props = Props;
            d->Hit = Hit;
            d->Position = Position;
        }
    }
    TDoublePoint AbstractPosition() const override { return Position; }
    bool HitTest(TGeneralTransform*, const THitStru&) override {
        ++Calls;
        return Hit;
    }
    bool IsVisible(TGeneralTransform*, const TRect*, const TDoubleBox*, TViewport*) override {
        ++Calls;
        return Visible;
    }
    bool TransformForDrawing(TGeneralTransform*, TViewport*) override {
        ++Calls;
        return Succeeds;
    }
    bool TranslateRotate(double, double, double, double, const TDoublePoint*,
                         const TArrayOfInteger&, TGeneralTransform*) override {
        ++Calls;
        return Succeeds;
    }
    TRect EnclosingAllBox(TViewport*) override { return Box; }
    // Offsets add up, so two calls with (1, 2) leave Offset at (2, 4).
    void iOffset(TPoint o) override {
        Offset.x += o.x;
        Offset.y += o.y;
    }

protected:
    // The new stub has no destruction counter and CopyContents does not copy one, so copies are
    // never counted.
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override {
        return std::make_unique<TStubDrawable>();
    }
};

} // namespace corvane
