#pragma once

#include "app/result_map.h"
#include "engine/coverage_files.h"
#include "engine/session.h"
#include "foundation/graph/integer_set.h"
#include "foundation/text/locale_service.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace corvane::test {

// The result map as the browsers see it: every request written down.
class TRecordingMap : public IResultMap {
public:
    void SelectObject(int objIndex) override { Calls << QStringLiteral("object %1").arg(objIndex); }
    void SelectBorder(int objIndex) override { Calls << QStringLiteral("border %1").arg(objIndex); }
    void SelectPath(int objIndex) override { Calls << QStringLiteral("path %1").arg(objIndex); }
    void ReactTerminalSetChanged(const TIntegerSet& set) override {
        QStringList members;
        for (int m : set.TrueList())
            members << QString::number(m);
        Calls << QStringLiteral("aset ") + members.join(u',');
    }
    void RefreshMap() override { Calls << QStringLiteral("refresh"); }

    QStringList Calls;
};

// A session over a small coverage of seven patches with five attribute columns:
// - 0, 1, 2, 3 a row of squares; with the individual resistance of column RES on, the edges
//   0-1, 1-2 and 2-3 weigh 1, 2 and 3;
// - 4 a square alone, with no class;
// - 5 two squares as one patch, 6 the square between them: two separate borders of one pair.
class TBrowserSession {
public:
    TBrowserSession() : Session({Shp, Borders, Orphans, Nodes, Paths, Factory, Factory}) {}

    static TCoverageSpec Spec() {
        using testing::TXY;
        std::vector<TXY> twoSquares = Square(19, 53);
        const std::vector<TXY> right = Square(21, 53);
        twoSquares.insert(twoSquares.end(), right.begin(), right.end());
        TCoverageSpec spec{{Square(19, 50), Square(20, 50), Square(21, 50), Square(22, 50),
                            Square(25, 52), twoSquares, Square(20, 53)},
                           {{"CLASS", 'N', 3},
                            {"RES", 'N', 5, 1},
                            {"NAME", 'C', 8},
                            {"WET", 'L', 1},
                            {"NOTE", 'C', 4}},
                           {{"2", "0.0", "alpha", "T", ""},
                            {"10", "0.0", "bravo", "F", ""},
                            {"2", "2.0", "charlie", "T", ""},
                            {"5", "2.0", "delta", "F", ""},
                            {"", "0.0", "echo", "T", ""},
                            {"5", "0.0", "foxtrot", "F", ""},
                            {"10", "0.0", "golf", "T", ""}}};
        spec.Parts = {{}, {}, {}, {}, {}, {0, 5}, {}};
        return spec;
    }

    // Loads the coverage and collects its topology.
    void Load(const TCoverageSpec& spec = Spec()) {
        File = WriteCoverage(Dir.path(), "patches", spec);
        Session.LoadCoverage(File);
        while (!Session.TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(Session.FinishTopology());
    }

    // A run over the patches with the individual resistance on, collected.
    void Run(const TArrayOfInteger& terminals) {
        Session.ClearTerminals();
        Session.IncludeTerminals(terminals);
        TMobilityDef def = Session.MobilityDef();
        def.UsePIR = true;
        def.PIRColumn = 1;
        Session.SetMobilityDef(def);
        Session.StartRun();
        while (!Session.RunCompleted())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Session.FinishRun();
    }

    static std::unique_ptr<TGeomObject> Factory() { return std::make_unique<TGeomObject>(); }

    TScopedFormatSettings Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir Dir;
    QString File;
    TMapObjectContainer Shp, Borders, Orphans, Nodes, Paths;
    TEngineSession Session;
};

} // namespace corvane::test
