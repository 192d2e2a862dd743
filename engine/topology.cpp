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

#include <unistd.h>

namespace corvane {

namespace {

constexpr int64_t kMaxPoints = 2147483647;
// Items of a long loop between two looks at the stop request.
constexpr size_t kStopCheckInterval = 1 << 16;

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
        : TGenericSteppedJob(kStepDone, 1, TThreadPriority::tpIdle, 1), Parent(parent) {}

protected:
    void Execute() override {
        SetStartTime(Now());
        const std::function<bool()> terminated = [this] { return Terminated(); };
        QString stage;
        auto enter = [&](const char* name, int64_t step) {
            stage = QString::fromLatin1(name);
            SetCurrentStep(step);
        };
        try {
            enter("RawPts", kStepRawPts);
            TBlockInventory blocks;
            Parent.RawPts = BuildRawPtsByBlocks(Parent.refGeomLayer, terminated, &blocks);
            enter("BlockInventory", kStepBlockInventory);
            enter("Connectivity", kStepConnectivity);
            if (!Terminated()) {
                Parent.Cnt.clear();
                BuildConnectivity(Parent.RawPts, blocks, Parent.refGeomLayer.ObjCount(), terminated,
                                  Parent.Cnt, Parent.InitMemoryConsumption);
            }
            enter("Orphans", kStepOrphansAndAdj);
            if (!Terminated())
                Parent.OrphPts = FindOrphans(Parent.RawPts, blocks);
            stage = QStringLiteral("Adj");
            if (!Terminated())
                Parent.Adj = BuildAdjacency(Parent.Cnt, Parent.refGeomLayer.ObjCount());
            SetCurrentStep(kStepDone);
            if (!Terminated())
                Parent.InitOK = true;
        } catch (...) {
            RecordCurrentException(CurrentStep(), QStringLiteral("Error processing ") + stage +
                                                      QStringLiteral(": "));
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
// Empty when terminated.
std::vector<TKeyedPoint> SortedVertices(const TMapObjectContainer& layer,
                                        const std::function<bool()>& terminated) {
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
    bool sorted;
    if (anyNaN) {
        sorted = ParallelSort(
            keyed.begin(), keyed.end(),
            [&](const TKeyedPoint& a, const TKeyedPoint& b) {
                if (CoordLess(a.x, b.x) || CoordLess(b.x, a.x))
                    return CoordLess(a.x, b.x);
                if (CoordLess(a.y, b.y) || CoordLess(b.y, a.y))
                    return CoordLess(a.y, b.y);
                return byReference(a, b);
            },
            terminated);
    } else {
        sorted = ParallelSort(
            keyed.begin(), keyed.end(),
            [&](const TKeyedPoint& a, const TKeyedPoint& b) {
                if (a.x != b.x)
                    return a.x < b.x;
                if (a.y != b.y)
                    return a.y < b.y;
                return byReference(a, b);
            },
            terminated);
    }
    if (!sorted)
        keyed.clear();
    return keyed;
}

} // namespace

TShapefileTopology::TArrayOfPointReference
TShapefileTopology::BuildRawPts(const TMapObjectContainer& layer) {
    const std::vector<TKeyedPoint> keyed = SortedVertices(layer, {});
    TArrayOfPointReference result;
    result.reserve(keyed.size());
    for (const TKeyedPoint& k : keyed)
        result.push_back(k.r);
    return result;
}

TShapefileTopology::TArrayOfPointReference
TShapefileTopology::BuildRawPtsByBlocks(const TMapObjectContainer& layer,
                                        const std::function<bool()>& terminated,
                                        TBlockInventory* inventory) {
    if (inventory)
        inventory->clear();
    const std::vector<TKeyedPoint> keyed = SortedVertices(layer, terminated);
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
    const bool sorted = ParallelSort(
        blocks.begin(), blocks.end(),
        [](const TBlock& a, const TBlock& b) {
            return std::tie(a.First.ObjIndex, a.First.PtIndex) <
                   std::tie(b.First.ObjIndex, b.First.PtIndex);
        },
        terminated);
    TArrayOfPointReference result;
    if (!sorted)
        return result;
    result.reserve(keyed.size());
    if (inventory)
        inventory->reserve(blocks.size());
    for (const TBlock& b : blocks) {
        // Two blocks next to each other here never share their coordinates' bits: a block is
        // cut from another of the same place only by one of other bits between their first
        // references, whose block then lies between them.
        if (inventory)
            inventory->push_back({static_cast<int32_t>(result.size()),
                                  static_cast<int32_t>(result.size()) + b.End - b.Start});
        for (int32_t i = b.Start; i <= b.End; ++i)
            result.push_back(keyed[i].r);
    }
    return result;
}

TShapefileTopology::TBlockInventory
TShapefileTopology::BuildBlockInventory(const TArrayOfPointReference& points,
                                        const TMapObjectContainer& layer, bool sort,
                                        const std::function<bool()>& terminated) {
    TBlockInventory blocks;
    if (points.empty())
        return blocks;
    TDoublePoint current = PointOf(layer, points[0]);
    int32_t start = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        if (terminated && i % kStopCheckInterval == 0 && terminated())
            return {};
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

namespace {

// A step of a patch's vertex numbering from one location to another, by block.
struct TSegmentStep {
    int32_t Lo, Hi; // the two blocks, Lo < Hi
    int32_t Patch;
    int32_t Forward; // 1 from Lo to Hi, 0 back
};

// A vertex of a patch and the block of its location.
struct TVertexAt {
    int32_t Block;
    int32_t Pt;
};

int64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? int64_t(pages) * size : std::numeric_limits<int64_t>::max();
}

} // namespace

// A border is a run of pairs (Pt1 + t, Pt2 - t) of which at least two lie at different places, so
// only pairs of patches where one steps from a location to another and the other steps back
// between the same two can have one: those pairs alone are looked at. Of the other patch's
// vertices at one location only the lowest and the highest can continue a run (the walk over
// pairs sorted by Pt1, then Pt2, goes on only from the last pair of one Pt1 to the first of the
// next), so listing those two gives the same borders in memory that grows with the vertices,
// not with their products at locations many vertices share.
void TShapefileTopology::BuildConnectivity(const TArrayOfPointReference& points,
                                           const TBlockInventory& blocks, int patchCount,
                                           const std::function<bool()>& terminated,
                                           TArrayOfConnection& cnt, int64_t& memory) {
    cnt.clear();
    memory = 0;
    auto stop = [&] { return terminated && terminated(); };
    if (stop())
        return;
    int patches = std::max(patchCount, 0);
    for (const TPointReference& r : points)
        patches = std::max(patches, r.ObjIndex + 1);
    // Per patch, its vertices from first[o]: the block of each, and all of them by block.
    std::vector<int64_t> first;
    std::vector<int32_t> blockOf;
    std::vector<TVertexAt> byBlock;
    std::vector<TSegmentStep> steps;
    std::vector<uint64_t> candidates;
    try {
        first.assign(static_cast<size_t>(patches) + 1, 0);
        for (const TPointReference& r : points)
            first[r.ObjIndex + 1] = std::max<int64_t>(first[r.ObjIndex + 1], r.PtIndex);
        for (int o = 0; o < patches; ++o)
            first[o + 1] += first[o];
        blockOf.assign(static_cast<size_t>(first[patches]), -1);
        byBlock.resize(static_cast<size_t>(first[patches]));
        std::vector<int64_t> fill(first.begin(), first.end() - 1);
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (b % kStopCheckInterval == 0 && stop())
                return;
            for (int32_t i = blocks[b].StartIndex; i <= blocks[b].EndIndex; ++i) {
                const TPointReference& r = points[i];
                blockOf[first[r.ObjIndex] + r.PtIndex - 1] = static_cast<int32_t>(b);
                byBlock[fill[r.ObjIndex]++] = {static_cast<int32_t>(b), r.PtIndex};
            }
        }
        for (int o = 0; o < patches; ++o) {
            if (o % 4096 == 0 && stop())
                return;
            for (int64_t v = first[o]; v + 1 < first[o + 1]; ++v) {
                const int32_t x = blockOf[v], y = blockOf[v + 1];
                if (x >= 0 && y >= 0 && x != y)
                    steps.push_back({std::min(x, y), std::max(x, y), o, x < y ? 1 : 0});
            }
        }
        if (!ParallelSort(
                steps.begin(), steps.end(),
                [](const TSegmentStep& a, const TSegmentStep& b) {
                    return std::tie(a.Lo, a.Hi, a.Forward, a.Patch) <
                           std::tie(b.Lo, b.Hi, b.Forward, b.Patch);
                },
                terminated))
            return;
        // Pairs of patches stepping both ways between the same two locations; refused before
        // they are listed when they would not fit in memory.
        const int64_t limit = PhysicalMemoryBytes() / 2 / int64_t(sizeof(uint64_t));
        int64_t count = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t g = 0; g < steps.size();) {
                if (stop())
                    return;
                size_t back = g, end = g;
                while (end < steps.size() && steps[end].Lo == steps[g].Lo &&
                       steps[end].Hi == steps[g].Hi)
                    ++end;
                while (back < end && steps[back].Forward == 0)
                    ++back;
                if (pass == 0) {
                    count += int64_t(back - g) * int64_t(end - back);
                    if (count > limit)
                        throw std::bad_alloc();
                } else {
                    for (size_t i = g; i < back; ++i)
                        for (size_t j = back; j < end; ++j) {
                            const int32_t a = steps[i].Patch, b = steps[j].Patch;
                            if (a != b)
                                candidates.push_back((uint64_t(std::max(a, b)) << 32) |
                                                     uint32_t(std::min(a, b)));
                        }
                }
                g = end;
            }
            if (pass == 0)
                candidates.reserve(static_cast<size_t>(count));
        }
        if (!ParallelSort(candidates.begin(), candidates.end(), std::less<uint64_t>(), terminated))
            return;
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    } catch (const std::bad_alloc&) {
        throw EEngine(QStringLiteral("Common Points allocation error (2)"));
    } catch (...) {
        throw EEngine(QStringLiteral("Common Points error (2): ") + DescribeCurrentException().Msg);
    }
    memory = static_cast<int64_t>(
        first.capacity() * sizeof(int64_t) + blockOf.capacity() * sizeof(int32_t) +
        byBlock.capacity() * sizeof(TVertexAt) + steps.capacity() * sizeof(TSegmentStep) +
        candidates.capacity() * sizeof(uint64_t));
    steps = {};
    try {
        TCommonPairs pairs;
        for (size_t k = 0; k < candidates.size(); ++k) {
            if (k % 1024 == 0 && stop())
                return;
            const int32_t hi = static_cast<int32_t>(candidates[k] >> 32);
            const int32_t lo = static_cast<int32_t>(candidates[k] & 0xFFFFFFFFu);
            const TVertexAt* a = byBlock.data() + first[lo];
            const TVertexAt* aEnd = byBlock.data() + first[lo + 1];
            const TVertexAt* b = byBlock.data() + first[hi];
            const TVertexAt* bEnd = byBlock.data() + first[hi + 1];
            // The shared locations, found from the patch with fewer vertices.
            const bool fromLower = aEnd - a <= bEnd - b;
            const TVertexAt* s = fromLower ? a : b;
            const TVertexAt* sEnd = fromLower ? aEnd : bEnd;
            const TVertexAt* o = fromLower ? b : a;
            const TVertexAt* oEnd = fromLower ? bEnd : aEnd;
            auto byBlockLess = [](const TVertexAt& v, int32_t block) { return v.Block < block; };
            pairs.Pairs.clear();
            while (s < sEnd) {
                const int32_t block = s->Block;
                const TVertexAt* sRun = s;
                while (s < sEnd && s->Block == block)
                    ++s;
                const TVertexAt* oRun = std::lower_bound(o, oEnd, block, byBlockLess);
                const TVertexAt* oRunEnd = oRun;
                while (oRunEnd < oEnd && oRunEnd->Block == block)
                    ++oRunEnd;
                if (oRun == oRunEnd)
                    continue;
                const TVertexAt* lowerRun = fromLower ? sRun : oRun;
                const TVertexAt* lowerEnd = fromLower ? s : oRunEnd;
                const TVertexAt* higherRun = fromLower ? oRun : sRun;
                const TVertexAt* higherEnd = fromLower ? oRunEnd : s;
                const int32_t qMin = higherRun->Pt, qMax = (higherEnd - 1)->Pt;
                for (const TVertexAt* p = lowerRun; p < lowerEnd; ++p) {
                    pairs.AddPair(p->Pt, qMin, block);
                    if (qMax != qMin)
                        pairs.AddPair(p->Pt, qMax, block);
                }
            }
            pairs.Sort();
            for (const TCommonPairs::TChain& chain : pairs.MakeBorderChains(true)) {
                // Vertices repeated in one place touch in a single point: no border.
                const bool onePoint = std::all_of(chain.begin(), chain.end(), [&](const auto& p) {
                    return p.Block == chain.front().Block;
                });
                if (onePoint)
                    continue;
                TConnection c{lo, hi, {}};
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
