#include "engine/topology.h"

#include "engine/engine_errors.h"
#include "foundation/jobs/parallel_sort.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <tuple>

namespace corvane {

namespace {

constexpr int64_t kMaxPoints = 2147483647;

const TGeomObject& GeomAt(const TMapObjectContainer& layer, int o) {
    return static_cast<const TGeomObject&>(*layer.Obj(o));
}

TDoublePoint PointOf(const TMapObjectContainer& layer,
                     const TShapefileTopology::TPointReference& r) {
    return GeomAt(layer, r.ObjIndex).cPoint()[r.PtIndex - 1];
}

bool SamePoint(const TDoublePoint& a, const TDoublePoint& b) {
    return a.Equals(b);
}

// Orders doubles as numbers, NaN after everything, so that sorting stays well defined whatever
// the coordinates.
bool CoordLess(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

} // namespace

// ---- the job ----

class TShapefileTopology::TInitJob : public TGenericSteppedJob {
public:
    explicit TInitJob(TShapefileTopology& parent)
        : TGenericSteppedJob(100, 1, TThreadPriority::tpIdle, 1), Parent(parent) {}

protected:
    void Execute() override {
        SetStartTime(Now());
        QString stage;
        try {
            stage = QStringLiteral("RawPts");
            SetCurrentStep(10);
            Parent.RawPts = BuildRawPtsByBlocks(Parent.refGeomLayer);
            stage = QStringLiteral("BlockInventory");
            SetCurrentStep(20);
            TBlockInventory blocks;
            if (!Terminated())
                blocks = BuildBlockInventory(Parent.RawPts, Parent.refGeomLayer, false);
            stage = QStringLiteral("Connectivity");
            SetCurrentStep(50);
            if (!Terminated()) {
                Parent.Cnt.clear();
                BuildConnectivity(
                    Parent.RawPts, blocks, Parent.refGeomLayer.ObjCount(),
                    [this] { return Terminated(); }, Parent.Cnt, Parent.InitMemoryConsumption);
            }
            SetCurrentStep(95);
            stage = QStringLiteral("Orphans");
            if (!Terminated())
                Parent.OrphPts = FindOrphans(Parent.RawPts, blocks);
            stage = QStringLiteral("Adj");
            if (!Terminated())
                Parent.Adj = BuildAdjacency(Parent.Cnt, Parent.refGeomLayer.ObjCount());
            SetCurrentStep(100);
            if (!Terminated())
                Parent.InitOK = true;
        } catch (...) {
            const TCaughtException caught = DescribeCurrentException();
            RecordException(
                {0, caught.ClassName,
                 QStringLiteral("Error processing ") + stage + QStringLiteral(": ") + caught.Msg});
            Parent.InitOK = false;
        }
        const TDateTime end = Now();
        Parent.InitTime = end - StartTime();
        Finish(end);
    }

private:
    TShapefileTopology& Parent;
};

// ---- the topology ----

TShapefileTopology::TShapefileTopology(const TMapObjectContainer& geomLayer)
    : refGeomLayer(geomLayer) {
    InitJob = MakeJob<TInitJob>(*this);
    InitJob->Resume();
}

TShapefileTopology::~TShapefileTopology() {
    if (InitJob)
        InitJob->Stop();
}

bool TShapefileTopology::InitReady() {
    if (!InitJob)
        return true;
    if (!InitJob->Completed())
        return false;
    InitExceptionInfo = InitJob->GetExceptionInfo();
    InitJob.reset();
    return true;
}

int TShapefileTopology::InitPctDone() const {
    return InitJob ? InitJob->StepCountPct() : 100;
}

void TShapefileTopology::InitTerminateAndWaitFor() {
    if (InitJob)
        InitJob->Stop();
}

TDoublePoint TShapefileTopology::Pt2Coords(int p) const {
    return PointOf(refGeomLayer, RawPts[p]);
}

namespace {

// A vertex with its coordinates beside it, read once instead of at every comparison.
struct TKeyedPoint {
    double x, y;
    TShapefileTopology::TPointReference r;
};

// Every vertex of the layer sorted by x, y, patch and vertex number.
std::vector<TKeyedPoint> SortedVertices(const TMapObjectContainer& layer) {
    int64_t total = 0;
    for (int o = 0; o < layer.ObjCount(); ++o)
        total += GeomAt(layer, o).NP();
    if (total > kMaxPoints)
        throw EEngine(QStringLiteral("Total number of points (%1) exceeds limit of %2")
                          .arg(total)
                          .arg(kMaxPoints));
    std::vector<TKeyedPoint> keyed;
    keyed.reserve(static_cast<size_t>(total));
    for (int o = 0; o < layer.ObjCount(); ++o) {
        const TGeomObject& g = GeomAt(layer, o);
        const TDoublePoint* nodes = g.cPoint();
        for (int v = 1; v <= g.NP(); ++v)
            keyed.push_back({nodes[v - 1].x, nodes[v - 1].y, {o, v}});
    }
    auto byReference = [](const TKeyedPoint& a, const TKeyedPoint& b) {
        return std::tie(a.r.ObjIndex, a.r.PtIndex) < std::tie(b.r.ObjIndex, b.r.PtIndex);
    };
    const bool anyNaN = std::any_of(keyed.begin(), keyed.end(), [](const TKeyedPoint& k) {
        return std::isnan(k.x) || std::isnan(k.y);
    });
    if (anyNaN) {
        ParallelSort(keyed.begin(), keyed.end(), [&](const TKeyedPoint& a, const TKeyedPoint& b) {
            if (CoordLess(a.x, b.x) || CoordLess(b.x, a.x))
                return CoordLess(a.x, b.x);
            if (CoordLess(a.y, b.y) || CoordLess(b.y, a.y))
                return CoordLess(a.y, b.y);
            return byReference(a, b);
        });
    } else {
        ParallelSort(keyed.begin(), keyed.end(), [&](const TKeyedPoint& a, const TKeyedPoint& b) {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return byReference(a, b);
        });
    }
    return keyed;
}

} // namespace

TShapefileTopology::TArrayOfPointReference
TShapefileTopology::BuildRawPts(const TMapObjectContainer& layer) {
    const std::vector<TKeyedPoint> keyed = SortedVertices(layer);
    TArrayOfPointReference result;
    result.reserve(keyed.size());
    for (const TKeyedPoint& k : keyed)
        result.push_back(k.r);
    return result;
}

TShapefileTopology::TArrayOfPointReference
TShapefileTopology::BuildRawPtsByBlocks(const TMapObjectContainer& layer) {
    const std::vector<TKeyedPoint> keyed = SortedVertices(layer);
    // The blocks of exactly equal coordinates, each named by its first (lowest) reference.
    struct TBlock {
        TPointReference First;
        int32_t Start, End;
    };
    std::vector<TBlock> blocks;
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        const TDoublePoint p{keyed[i].x, keyed[i].y};
        while (j < keyed.size() && SamePoint(TDoublePoint{keyed[j].x, keyed[j].y}, p))
            ++j;
        blocks.push_back({keyed[i].r, static_cast<int32_t>(i), static_cast<int32_t>(j - 1)});
        i = j;
    }
    ParallelSort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) {
        return std::tie(a.First.ObjIndex, a.First.PtIndex) <
               std::tie(b.First.ObjIndex, b.First.PtIndex);
    });
    TArrayOfPointReference result;
    result.reserve(keyed.size());
    for (const TBlock& b : blocks)
        for (int32_t i = b.Start; i <= b.End; ++i)
            result.push_back(keyed[i].r);
    return result;
}

TShapefileTopology::TBlockInventory
TShapefileTopology::BuildBlockInventory(const TArrayOfPointReference& points,
                                        const TMapObjectContainer& layer, bool sort) {
    TBlockInventory blocks;
    if (points.empty())
        return blocks;
    TDoublePoint current = PointOf(layer, points[0]);
    int32_t start = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const TDoublePoint p = PointOf(layer, points[i]);
        if (!SamePoint(p, current)) {
            blocks.push_back({start, static_cast<int32_t>(i) - 1});
            start = static_cast<int32_t>(i);
            current = p;
        }
    }
    blocks.push_back({start, static_cast<int32_t>(points.size()) - 1});
    if (sort)
        std::sort(blocks.begin(), blocks.end(),
                  [&](const TBlockInventoryRecord& a, const TBlockInventoryRecord& b) {
                      const TPointReference& ra = points[a.StartIndex];
                      const TPointReference& rb = points[b.StartIndex];
                      return std::tie(ra.ObjIndex, ra.PtIndex) < std::tie(rb.ObjIndex, rb.PtIndex);
                  });
    return blocks;
}

TShapefileTopology::TArrayOfPointReference
TShapefileTopology::ReorderRawPtsByBlocks(const TArrayOfPointReference& points,
                                          const TBlockInventory& blocks) {
    TArrayOfPointReference result;
    result.reserve(points.size());
    for (const TBlockInventoryRecord& b : blocks)
        result.insert(result.end(), points.begin() + b.StartIndex, points.begin() + b.EndIndex + 1);
    return result;
}

void TShapefileTopology::BuildConnectivity(const TArrayOfPointReference& points,
                                           const TBlockInventory& blocks,
                                           [[maybe_unused]] int patchCount,
                                           const std::function<bool()>& terminated,
                                           TArrayOfConnection& cnt, int64_t& memory) {
    cnt.clear();
    memory = 0;
    // The pair directory: every shared point as (higher patch, lower patch, pair). Sorted, it
    // lists the pairs of patches row by row as a matrix over the patches would, in memory that
    // grows with the shared points only.
    struct TEntry {
        int32_t Hi, Lo;
        TCommonPairs::TPtPair Pair;
    };
    std::vector<TEntry> directory;
    if (terminated())
        return;
    try {
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (terminated())
                return;
            const TBlockInventoryRecord& block = blocks[b];
            for (int32_t i = block.StartIndex; i <= block.EndIndex; ++i)
                for (int32_t j = i + 1; j <= block.EndIndex; ++j) {
                    const TPointReference& ri = points[i];
                    const TPointReference& rj = points[j];
                    if (ri.ObjIndex == rj.ObjIndex)
                        continue;
                    directory.push_back({rj.ObjIndex,
                                         ri.ObjIndex,
                                         {ri.PtIndex, rj.PtIndex, static_cast<int32_t>(b)}});
                }
        }
        // Entries are unique: two references meet once.
        ParallelSort(directory.begin(), directory.end(), [](const TEntry& a, const TEntry& b) {
            return std::tie(a.Hi, a.Lo, a.Pair.Pt1, a.Pair.Pt2) <
                   std::tie(b.Hi, b.Lo, b.Pair.Pt1, b.Pair.Pt2);
        });
    } catch (const std::bad_alloc&) {
        throw EEngine(QStringLiteral("Common Points allocation error (2)"));
    } catch (...) {
        throw EEngine(QStringLiteral("Common Points error (2): ") + DescribeCurrentException().Msg);
    }
    memory = static_cast<int64_t>(directory.capacity() * sizeof(TEntry));
    try {
        TCommonPairs pairs;
        int32_t row = -1;
        for (size_t k = 0; k < directory.size();) {
            if (directory[k].Hi != row) {
                row = directory[k].Hi;
                if (terminated())
                    return;
            }
            pairs.Pairs.clear();
            const int32_t lo = directory[k].Lo;
            for (; k < directory.size() && directory[k].Hi == row && directory[k].Lo == lo; ++k)
                pairs.Pairs.push_back(directory[k].Pair);
            for (const TCommonPairs::TChain& chain : pairs.MakeBorderChains(true)) {
                // Vertices repeated in one place touch in a single point: no border.
                const bool onePoint = std::all_of(chain.begin(), chain.end(), [&](const auto& p) {
                    return p.Block == chain.front().Block;
                });
                if (onePoint)
                    continue;
                TConnection c{lo, row, {}};
                c.Border.reserve(chain.size());
                for (const TCommonPairs::TPtPair& p : chain)
                    c.Border.push_back(p.Pt1);
                cnt.push_back(std::move(c));
            }
        }
    } catch (const std::bad_alloc&) {
        throw EEngine(QStringLiteral("Common Borders allocation error (3)"));
    } catch (...) {
        throw EEngine(QStringLiteral("Common Borders error: ") + DescribeCurrentException().Msg);
    }
}

TArrayOfInteger TShapefileTopology::FindOrphans(const TArrayOfPointReference& points,
                                                const TBlockInventory& blocks) {
    TArrayOfInteger orphans;
    for (const TBlockInventoryRecord& b : blocks) {
        const int32_t patch = points[b.StartIndex].ObjIndex;
        bool single = true;
        for (int32_t i = b.StartIndex + 1; i <= b.EndIndex && single; ++i)
            single = points[i].ObjIndex == patch;
        if (single)
            orphans.push_back(b.StartIndex);
    }
    return orphans;
}

TGraphAdjacencyIndexList TShapefileTopology::BuildAdjacency(const TArrayOfConnection& cnt,
                                                            int patchCount) {
    TArrayOfGraphEdge edges;
    for (size_t k = 0; k < cnt.size(); ++k) {
        if (k > 0 && cnt[k].ObjIndex1 == cnt[k - 1].ObjIndex1 &&
            cnt[k].ObjIndex2 == cnt[k - 1].ObjIndex2)
            continue;
        edges.push_back(TGraphEdge::Make(cnt[k].ObjIndex1, cnt[k].ObjIndex2));
    }
    return AdjacencyFromEdges(edges, patchCount);
}

void TShapefileTopology::Borders2Layer(const TGeomObjectFactory& drawableClass,
                                       TMapObjectContainer& resultLayer) const {
    std::vector<TDoublePoint> line;
    for (const TConnection& c : Cnt) {
        const TDoublePoint* nodes = GeomAt(refGeomLayer, c.ObjIndex1).cPoint();
        line.clear();
        for (int v : c.Border)
            line.push_back(nodes[v - 1]);
        std::unique_ptr<TGeomObject> o = drawableClass();
        o->SetId({TVariant(c.ObjIndex1)});
        o->SetFromCoordPoints(static_cast<int>(line.size()), line.data(), kImLine);
        resultLayer.AddObj(std::move(o));
    }
}

void TShapefileTopology::OrphanPoints2Layer(const TGeomObjectFactory& drawableClass,
                                            TMapObjectContainer& resultLayer) const {
    for (int32_t o : OrphPts) {
        const TDoublePoint p = Pt2Coords(o);
        std::unique_ptr<TGeomObject> obj = drawableClass();
        obj->SetId({TVariant(o)});
        obj->SetFromCoordPoints(1, &p, kImPoint);
        resultLayer.AddObj(std::move(obj));
    }
}

} // namespace corvane
