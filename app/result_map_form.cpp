#include "app/result_map_form.h"

#include "app/browser_form.h"
#include "engine/session.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

namespace corvane {

namespace {

std::unique_ptr<TGeomObject> NewGeomObject() {
    return std::make_unique<TGeomObject>();
}

// A result map without a view: it holds the engine's layers as plain containers, draws nothing
// and selects nothing.
class TPlainResultMap : public TBrowserForm, public IResultMapForm {
public:
    explicit TPlainResultMap(QWidget* parent)
        : TBrowserForm(QStringLiteral("MapForm"), QStringLiteral("Map"), parent) {}

    TBrowserForm& Form() override { return *this; }
    bool OpenMap() override { return true; }
    QString LoadRefusal() const override { return QString(); }
    TResultLayers ResultLayers() override {
        return {m_shp, m_borders, m_orphanPoints, m_nodes, m_paths, NewGeomObject, NewGeomObject};
    }
    void CoverageLoaded() override {}
    void RunCollected(const TArrayOfInteger&) override {}
    void ResultsCleared() override {}
    void FocusView() override {}

    void SelectObject(int) override {}
    void SelectBorder(int) override {}
    void SelectPath(int) override {}
    void ReactTerminalSetChanged(const TIntegerSet&) override {}
    void RefreshMap() override {}

private:
    TMapObjectContainer m_shp, m_borders, m_orphanPoints, m_nodes, m_paths;
};

} // namespace

std::unique_ptr<IResultMapForm> CreateResultMapForm(IAppServices&, QWidget* parent) {
    return std::make_unique<TPlainResultMap>(parent);
}

} // namespace corvane
