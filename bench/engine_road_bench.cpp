// The engine's road on generated coverages of 100,000 patches whose neighbours share their
// vertices exactly, in mesh order and in shuffled record order: load, each topology stage,
// travel-matrix build, a run with 1,000 terminals on all processors and the save, with the peak
// memory of each, and a plain sort of all the coverage's vertices as the floor of the topology.
#include "coverage_mesh.h"
#include "memory_usage.h"

#include "engine/coverage.h"
#include "engine/session.h"
#include "engine/topology.h"
#include "engine/travel_matrix.h"
#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "tables/shape_exporter.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

using namespace corvane;

namespace {

constexpr int kSide = 316;        // 99,856 patches
constexpr int kInnerVertices = 3; // per cell edge: rings of 17 vertices
constexpr int kTerminals = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes the mesh as a polygon shapefile with our writer, coordinates in degrees.
QString WriteMesh(const QString& folder, bool shuffled) {
    const bench::TCoverageMesh mesh = bench::MakeCoverageMesh(kSide, kInnerVertices, shuffled);
    const QString name = QDir(folder).filePath(shuffled ? "shuffled.shp" : "ordered.shp");
    TESRIShapeExporter writer(name);
    writer.AddColumn(QStringLiteral("CELL"), TExtUnitype::Create(varInteger), 0);
    writer.AddColumn(QStringLiteral("ROW"), TExtUnitype::Create(varInteger), 0);
    writer.CreateOnDisk();
    for (size_t i = 0; i < mesh.Rings.size(); ++i) {
        bench::SetRingImage(writer, mesh.Rings[i]);
        writer.SetVData(0, TVariant(int32_t(mesh.CellOfRecord[i])));
        writer.SetVData(1, TVariant(int32_t(mesh.CellOfRecord[i] / kSide)));
        writer.AppendRecord();
    }
    writer.Close();
    return name;
}

struct TStage {
    const char* Name;
    double Seconds;
    double PeakMiB;
};

void BM_EngineRoad(benchmark::State& state) {
    const bool shuffled = state.range(0) != 0;
    QTemporaryDir dir;
    const QString file = WriteMesh(dir.path(), shuffled);
    for (auto _ : state) {
        std::vector<TStage> stages;
        // Peaks are of the whole process, from what it holds when the stage starts.
        malloc_trim(0);
        auto stage = [&](const char* name, auto&& work) {
            bench::ResetPeakResident();
            const auto t0 = std::chrono::steady_clock::now();
            work();
            stages.push_back({name, Seconds(t0), bench::PeakResidentMiB()});
        };

        TMapObjectContainer shp, borders, orphans, nodes, paths;
        auto factory = [] { return std::make_unique<TGeomObject>(); };
        TShapefile coverage(file);
        stage("load", [&] { coverage.Open(shp); });

        // The floor: one sort of every vertex's coordinates.
        std::vector<TDoublePoint> all;
        for (int o = 0; o < shp.ObjCount(); ++o) {
            const auto& g = static_cast<const TGeomObject&>(*shp.Obj(o));
            all.insert(all.end(), g.cPoint(), g.cPoint() + g.NP());
        }
        stage("vertex_sort_floor", [&] {
            std::sort(all.begin(), all.end(), [](const TDoublePoint& a, const TDoublePoint& b) {
                return a.x < b.x || (a.x == b.x && a.y < b.y);
            });
        });
        all = {};

        using T = TShapefileTopology;
        T::TArrayOfPointReference pts;
        T::TBlockInventory blocks;
        T::TArrayOfConnection cnt;
        int64_t directoryBytes = 0;
        TArrayOfInteger orphanPts;
        TGraphAdjacencyIndexList adj;
        stage("topo_RawPts", [&] { pts = T::BuildRawPtsByBlocks(shp); });
        stage("topo_BlockInventory", [&] { blocks = T::BuildBlockInventory(pts, shp, false); });
        stage("topo_Connectivity", [&] {
            T::BuildConnectivity(
                pts, blocks, shp.ObjCount(), [] { return false; }, cnt, directoryBytes);
        });
        stage("topo_Orphans", [&] { orphanPts = T::FindOrphans(pts, blocks); });
        stage("topo_Adj", [&] { adj = T::BuildAdjacency(cnt, shp.ObjCount()); });
        pts = {};
        blocks = {};

        // The same road through the session, as the main window walks it.
        TEngineSession session({shp, borders, orphans, nodes, paths, factory, factory});
        stage("load_session", [&] { session.LoadCoverage(file); });
        stage("topology_job", [&] {
            while (!session.TopologyReady())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        stage("topology_layers", [&] { session.FinishTopology(); });
        std::mt19937 rng(5);
        TArrayOfInteger terminals;
        while (static_cast<int>(terminals.size()) < kTerminals)
            terminals.push_back(static_cast<int>(rng() % shp.ObjCount()));
        session.IncludeTerminals(terminals);
        stage("travel_matrix", [&] { session.RecalcTravelMatrixAndPaths(); });
        stage("run_1000_terminals", [&] {
            session.StartRun();
            while (!session.RunCompleted())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            session.FinishRun();
        });
        stage("save", [&] { session.SaveResults(dir.path(), true, true); });

        double topologySum = 0;
        for (const TStage& s : stages) {
            state.counters[std::string(s.Name) + "_s"] = s.Seconds;
            state.counters[std::string(s.Name) + "_peak_MiB"] = s.PeakMiB;
            if (std::string(s.Name).rfind("topo_", 0) == 0)
                topologySum += s.Seconds;
        }
        state.counters["topology_stages_s"] = topologySum;
        state.counters["patches"] = shp.ObjCount();
        state.counters["vertices"] = shp.NodeCount();
        state.counters["connections"] = static_cast<double>(cnt.size());
        state.counters["mst_paths"] = static_cast<double>(session.MSTPaths().size());
    }
}

BENCHMARK(BM_EngineRoad)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("shuffled")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
