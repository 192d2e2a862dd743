#include "engine/topology.h"

#include "engine/engine_errors.h"
#include "foundation/graph/large_pages.h"
#include "foundation/jobs/parallel_chunks.h"
#include "foundation/jobs/parallel_sort.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <thread>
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
    TInitJob(TShapefileTopology& parent, TJobGatePtr gate)
        : TGenericSteppedJob(kStepDone, 1, TThreadPriority::tpIdle, 1), Parent(parent),
          m_gate(std::move(gate)) {}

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
            PassGate(m_gate, terminated);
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
    const TJobGatePtr m_gate;
};

// ---- the topology ----

TShapefileTopology::TShapefileTopology(const TMapObjectContainer& geomLayer, TJobGatePtr gate)
    : refGeomLayer(geomLayer) {
    InitJob = MakeJob<TInitJob>(*this, std::move(gate));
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

namespace {

// The stop request as several threads look at it: once it has answered true, every later look
// answers true without asking again.
class TStopLatch {
public:
    explicit TStopLatch(const std::function<bool()>& terminated) : m_terminated(terminated) {}
    bool operator()() {
        if (m_stopped.load(std::memory_order_relaxed))
            return true;
        if (m_terminated && m_terminated()) {
            m_stopped.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    }

private:
    const std::function<bool()>& m_terminated;
    std::atomic<bool> m_stopped{false};
};

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The bits of a coordinate as the sort by number sees it: -0 is +0, every NaN one NaN.
uint64_t CanonicalBits(double v) {
    if (std::isnan(v))
        return 0x7FF8000000000000ull;
    return v == 0 ? 0 : Bits(v);
}

uint64_t Mix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t PlaceHash(uint64_t cx, uint64_t cy) {
    return Mix(cx ^ Mix(cy + 0x9E3779B97F4A7C15ull));
}

// Per vertex (numbered patch after patch), into head, the number of the first vertex of its
// block: the blocks the sort by coordinates, then reference, would cut. Vertices at one place by
// number (-0 beside +0, NaNs of any payload) follow each other there in reference order, and a
// block ends where the bits change; so a place's vertices, met in reference order, say where its
// blocks begin without sorting anything. The places are found by hashing, in partitions of the
// hash small enough for a table each to stay in cache; the references are listed by partition in
// work, which the caller reuses. False when terminated.
bool BlockHeads(const TMapObjectContainer& layer, const std::vector<int64_t>& first,
                const std::function<bool()>& terminated, TLargePageVector<int32_t>& head,
                TShapefileTopology::TArrayOfPointReference& work) {
    const int objects = layer.ObjCount();
    const int64_t total = first[static_cast<size_t>(objects)];
    TStopLatch stop(terminated);
    int shift = 64;
    while (shift > 48 && (total >> (64 - shift)) > 4096)
        --shift;
    const size_t partitions = size_t(1) << (64 - shift);
    auto partitionOf = [shift](const TDoublePoint& p) {
        const uint64_t h = PlaceHash(CanonicalBits(p.x), CanonicalBits(p.y));
        return shift == 64 ? size_t(0) : static_cast<size_t>(h >> shift);
    };
    // Ranges of patches of about equal vertex counts, one per thread.
    const int ranges = std::clamp<int>(static_cast<int>(total / (1 << 16)), 1,
                                       std::min(LogicalProcessorCount(), std::max(objects, 1)));
    std::vector<int> rangeStart(static_cast<size_t>(ranges) + 1, objects);
    for (int r = 0, o = 0; r < ranges; ++r) {
        while (o < objects && first[static_cast<size_t>(o)] < total * r / ranges)
            ++o;
        rangeStart[static_cast<size_t>(r)] = o;
    }
    std::vector<const TDoublePoint*> nodesOf(static_cast<size_t>(objects));
    // Twice over the vertices: counting each range's vertices per partition, then listing them.
    std::vector<std::vector<int64_t>> count(static_cast<size_t>(ranges));
    for (int pass = 0; pass < 2; ++pass) {
        ParallelChunks(ranges, 1, [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r) {
                std::vector<int64_t>& c = count[static_cast<size_t>(r)];
                if (pass == 0)
                    c.assign(partitions, 0);
                for (int o = rangeStart[static_cast<size_t>(r)];
                     o < rangeStart[static_cast<size_t>(r) + 1]; ++o) {
                    if (o % 1024 == 0 && stop())
                        return;
                    const TGeomObject& g = GeomAt(layer, o);
                    const TDoublePoint* nodes = g.cPoint();
                    nodesOf[static_cast<size_t>(o)] = nodes;
                    for (int v = 0; v < g.NP(); ++v) {
                        const size_t p = partitionOf(nodes[v]);
                        if (pass == 0)
                            ++c[p];
                        else
                            work[static_cast<size_t>(c[p]++)] = {o, v + 1};
                    }
                }
            }
        });
        if (stop())
            return false;
        if (pass == 1)
            break;
        // Within a partition the ranges follow each other, so references stay in order.
        int64_t at = 0;
        for (size_t p = 0; p < partitions; ++p)
            for (int r = 0; r < ranges; ++r) {
                const int64_t n = count[static_cast<size_t>(r)][p];
                count[static_cast<size_t>(r)][p] = at;
                at += n;
            }
    }
    // The partitions' starts are where the last range's lists ended before them.
    std::vector<int64_t> partitionEnd(count.back().begin(), count.back().end());
    count = {};
    ParallelChunks(int64_t(partitions), 64, [&](int64_t firstPartition, int64_t lastPartition) {
        // A place: the bits of its last vertex and where that vertex's block began.
        struct TPlace {
            uint64_t x, y;
            int32_t head;
        };
        std::vector<TPlace> places;
        std::vector<int32_t> table;
        if (stop())
            return;
        for (size_t p = size_t(firstPartition); p < size_t(lastPartition); ++p) {
            const TShapefileTopology::TPointReference* r =
                work.data() + (p == 0 ? 0 : partitionEnd[p - 1]);
            const TShapefileTopology::TPointReference* rEnd = work.data() + partitionEnd[p];
            size_t tableSize = 16;
            while (tableSize < 2 * size_t(rEnd - r))
                tableSize *= 2;
            table.assign(tableSize, -1);
            places.clear();
            for (; r < rEnd; ++r) {
                // The coordinates are read at random: asked for a few vertices ahead.
                if (rEnd - r > 16)
                    __builtin_prefetch(&nodesOf[static_cast<size_t>(r[16].ObjIndex)]);
                if (rEnd - r > 8)
                    __builtin_prefetch(nodesOf[static_cast<size_t>(r[8].ObjIndex)] + r[8].PtIndex -
                                       1);
                const TDoublePoint& at = nodesOf[static_cast<size_t>(r->ObjIndex)][r->PtIndex - 1];
                const uint64_t x = Bits(at.x), y = Bits(at.y);
                const uint64_t cx = CanonicalBits(at.x), cy = CanonicalBits(at.y);
                const int32_t g =
                    static_cast<int32_t>(first[static_cast<size_t>(r->ObjIndex)] + r->PtIndex - 1);
                size_t slot = PlaceHash(cx, cy) & (tableSize - 1);
                auto samePlace = [&](const TPlace& q) {
                    double qx, qy;
                    std::memcpy(&qx, &q.x, sizeof qx);
                    std::memcpy(&qy, &q.y, sizeof qy);
                    return CanonicalBits(qx) == cx && CanonicalBits(qy) == cy;
                };
                while (table[slot] >= 0 && !samePlace(places[static_cast<size_t>(table[slot])]))
                    slot = (slot + 1) & (tableSize - 1);
                if (table[slot] < 0) {
                    table[slot] = static_cast<int32_t>(places.size());
                    places.push_back({x, y, g});
                } else {
                    TPlace& place = places[static_cast<size_t>(table[slot])];
                    if (place.x != x || place.y != y)
                        place = {x, y, g};
                }
                head[static_cast<size_t>(g)] = places[static_cast<size_t>(table[slot])].head;
            }
        }
    });
    return !stop();
}

} // namespace

TShapefileTopology::TArrayOfPointReference
TShapefileTopology::BuildRawPtsByBlocks(const TMapObjectContainer& layer,
                                        const std::function<bool()>& terminated,
                                        TBlockInventory* inventory) {
    if (inventory)
        inventory->clear();
    const int objects = layer.ObjCount();
    std::vector<int64_t> first(static_cast<size_t>(objects) + 1, 0);
    for (int o = 0; o < objects; ++o)
        first[static_cast<size_t>(o) + 1] = first[static_cast<size_t>(o)] + GeomAt(layer, o).NP();
    const int64_t total = first.back();
    if (total > kMaxPoints)
        throw EEngine(QStringLiteral("Total number of points (%1) exceeds limit of %2")
                          .arg(total)
                          .arg(kMaxPoints));
    TArrayOfPointReference result(static_cast<size_t>(total));
    TLargePageVector<int32_t> blockOf(static_cast<size_t>(total));
    if (!BlockHeads(layer, first, terminated, blockOf, result))
        return {};
    // Blocks are numbered in the order of their first references, the vertices' order; a head
    // comes before the rest of its block, so its number is there when they ask for it.
    std::vector<int32_t> start;
    for (size_t g = 0; g < size_t(total); ++g) {
        if (g % kStopCheckInterval == 0 && terminated && terminated())
            return {};
        // Heads and their blocks lie anywhere before: asked for a few vertices ahead.
        if (g + 16 < size_t(total))
            __builtin_prefetch(&blockOf[static_cast<size_t>(blockOf[g + 16])]);
        if (blockOf[g] == static_cast<int32_t>(g)) {
            blockOf[g] = static_cast<int32_t>(start.size());
            start.push_back(1);
        } else {
            blockOf[g] = blockOf[static_cast<size_t>(blockOf[g])];
            ++start[static_cast<size_t>(blockOf[g])];
        }
    }
    int32_t at = 0;
    if (inventory)
        inventory->reserve(start.size());
    for (int32_t& s : start) {
        if (inventory)
            inventory->push_back({at, at + s - 1});
        const int32_t size = s;
        s = at;
        at += size;
    }
    for (int o = 0; o < objects; ++o) {
        if (o % 4096 == 0 && terminated && terminated()) {
            if (inventory)
                inventory->clear();
            return {};
        }
        const int64_t g0 = first[static_cast<size_t>(o)];
        for (int64_t g = g0; g < first[static_cast<size_t>(o) + 1]; ++g) {
            if (g + 16 < total)
                __builtin_prefetch(&start[static_cast<size_t>(blockOf[size_t(g) + 16])]);
            if (g + 8 < total)
                __builtin_prefetch(&result[static_cast<size_t>(
                                       start[static_cast<size_t>(blockOf[size_t(g) + 8])])],
                                   1);
            result[static_cast<size_t>(
                start[static_cast<size_t>(blockOf[static_cast<size_t>(g)])]++)] = {
                o, static_cast<int32_t>(g - g0 + 1)};
        }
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

// A step of a patch's vertex numbering from one location to another, listed under the lower of
// the two blocks.
struct TSegmentStep {
    int32_t Hi;   // the other block, above the one the step is listed under
    uint32_t Way; // the patch, and 1u << 31 when the step goes up to Hi
    bool Forward() const { return (Way >> 31) != 0; }
    int32_t Patch() const { return static_cast<int32_t>(Way & 0x7FFFFFFFu); }
    bool operator<(const TSegmentStep& o) const {
        return std::tie(Hi, Way) < std::tie(o.Hi, o.Way);
    }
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

// The counts of lists kept at start[i + 1] become where each list starts.
template <typename T> void CountsToStarts(std::vector<T>& start) {
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
}

// Once list i has been filled by start[i]++, start[i] is where list i + 1 starts: moved back.
template <typename T> void RestoreStarts(std::vector<T>& start) {
    for (size_t i = start.size() - 1; i > 0; --i)
        start[i] = start[i - 1];
    start[0] = 0;
}

// Sorts a short run by insertion, a long one by std::sort.
template <typename T> void SortRun(T* begin, T* end) {
    if (end - begin < 2)
        return;
    if (end - begin > 32) {
        std::sort(begin, end);
        return;
    }
    for (T* i = begin + 1; i < end; ++i)
        for (T* j = i; j > begin && *j < *(j - 1); --j)
            std::swap(*j, *(j - 1));
}

// Borders found by one thread, their vertices in one array.
struct TFoundBorders {
    struct TBorder {
        int32_t Lo, Hi;
        int64_t End; // of its vertices in Vertices
    };
    std::vector<TBorder> Borders;
    std::vector<int32_t> Vertices;
};

// The borders of patches lo < hi, appended to out; pairs is working space.
void BordersOfPair(int32_t lo, int32_t hi, const std::vector<int64_t>& first,
                   const TLargePageVector<TVertexAt>& byBlock, TCommonPairs& pairs,
                   TFoundBorders& out) {
    const TVertexAt* a = byBlock.data() + first[static_cast<size_t>(lo)];
    const TVertexAt* aEnd = byBlock.data() + first[static_cast<size_t>(lo) + 1];
    const TVertexAt* b = byBlock.data() + first[static_cast<size_t>(hi)];
    const TVertexAt* bEnd = byBlock.data() + first[static_cast<size_t>(hi) + 1];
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
        for (const TCommonPairs::TPtPair& p : chain)
            out.Vertices.push_back(p.Pt1);
        out.Borders.push_back({lo, hi, static_cast<int64_t>(out.Vertices.size())});
    }
}

} // namespace

// A border is a run of pairs (Pt1 + t, Pt2 - t) of which at least two lie at different places, so
// only pairs of patches where one steps from a location to another and the other steps back
// between the same two can have one: those pairs alone are looked at. Of the other patch's
// vertices at one location only the lowest and the highest can continue a run (the walk over
// pairs sorted by Pt1, then Pt2, goes on only from the last pair of one Pt1 to the first of the
// next), so listing those two gives the same borders in memory that grows with the vertices,
// not with their products at locations many vertices share. The steps are listed under their
// lower block and the candidate pairs under their higher patch by counting, so that only the
// short lists of one block or one patch are sorted; the pairs' borders are found on several
// threads and joined in the pairs' order.
void TShapefileTopology::BuildConnectivity(const TArrayOfPointReference& points,
                                           const TBlockInventory& blocks, int patchCount,
                                           const std::function<bool()>& terminated,
                                           TArrayOfConnection& cnt, int64_t& memory) {
    cnt.clear();
    memory = 0;
    TStopLatch stop(terminated);
    if (stop())
        return;
    int patches = std::max(patchCount, 0);
    for (const TPointReference& r : points)
        patches = std::max(patches, r.ObjIndex + 1);
    const size_t blockCount = blocks.size();
    // Per patch, its vertices from first[o]: the block of each, and all of them by block.
    std::vector<int64_t> first;
    TLargePageVector<int32_t> blockOf;
    TLargePageVector<TVertexAt> byBlock;
    // The steps under each block from stepStart[b].
    std::vector<int32_t> stepStart;
    TLargePageVector<TSegmentStep> steps;
    // The candidate pairs: lower patches under each higher one from pairStart[hi].
    std::vector<int64_t> pairStart;
    TLargePageVector<int32_t> pairLo;
    size_t blockOfBytes = 0;
    try {
        first.assign(static_cast<size_t>(patches) + 1, 0);
        for (const TPointReference& r : points)
            first[r.ObjIndex + 1] = std::max<int64_t>(first[r.ObjIndex + 1], r.PtIndex);
        for (int o = 0; o < patches; ++o)
            first[o + 1] += first[o];
        blockOf.assign(static_cast<size_t>(first[patches]), -1);
        byBlock.resize(static_cast<size_t>(first[patches]));
        std::vector<int64_t> fill(first.begin(), first.end() - 1);
        for (size_t b = 0; b < blockCount; ++b) {
            if (b % kStopCheckInterval == 0 && stop())
                return;
            for (int32_t i = blocks[b].StartIndex; i <= blocks[b].EndIndex; ++i) {
                // The patches of consecutive points lie anywhere: asked for a few points ahead.
                if (size_t(i) + 16 < points.size()) {
                    __builtin_prefetch(
                        &first[static_cast<size_t>(points[size_t(i) + 16].ObjIndex)]);
                    __builtin_prefetch(&fill[static_cast<size_t>(points[size_t(i) + 16].ObjIndex)]);
                }
                if (size_t(i) + 8 < points.size()) {
                    const TPointReference& ahead = points[size_t(i) + 8];
                    __builtin_prefetch(
                        &blockOf[static_cast<size_t>(first[ahead.ObjIndex] + ahead.PtIndex - 1)],
                        1);
                    __builtin_prefetch(&byBlock[static_cast<size_t>(fill[ahead.ObjIndex])], 1);
                }
                const TPointReference& r = points[i];
                blockOf[first[r.ObjIndex] + r.PtIndex - 1] = static_cast<int32_t>(b);
                byBlock[fill[r.ObjIndex]++] = {static_cast<int32_t>(b), r.PtIndex};
            }
        }
        fill = {};
        // Twice over the patches: counting the steps under each block, then placing them.
        stepStart.assign(blockCount + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            for (int o = 0; o < patches; ++o) {
                if (o % 4096 == 0 && stop())
                    return;
                for (int64_t v = first[o]; v + 1 < first[o + 1]; ++v) {
                    if (v + 17 < first[patches])
                        __builtin_prefetch(&stepStart[static_cast<size_t>(
                            std::max(std::min(blockOf[v + 16], blockOf[v + 17]), 0))]);
                    const int32_t x = blockOf[v], y = blockOf[v + 1];
                    if (x < 0 || y < 0 || x == y)
                        continue;
                    const size_t lo = static_cast<size_t>(std::min(x, y));
                    if (pass == 0)
                        ++stepStart[lo + 1];
                    else
                        steps[static_cast<size_t>(stepStart[lo]++)] = {
                            std::max(x, y), uint32_t(o) | (x < y ? 1u << 31 : 0u)};
                }
            }
            if (pass == 0) {
                CountsToStarts(stepStart);
                steps.resize(static_cast<size_t>(stepStart[blockCount]));
            } else {
                RestoreStarts(stepStart);
            }
        }
        blockOfBytes = blockOf.capacity() * sizeof(int32_t);
        blockOf = {};
        for (size_t b = 0; b < blockCount; ++b) {
            if (b % kStopCheckInterval == 0 && stop())
                return;
            SortRun(steps.data() + stepStart[b], steps.data() + stepStart[b + 1]);
        }
        // Pairs of patches stepping both ways between the same two locations; refused before
        // they are listed when they would not fit in memory. Twice over the steps: counting the
        // pairs under each higher patch, then placing them.
        const int64_t limit = PhysicalMemoryBytes() / 2 / int64_t(sizeof(uint64_t));
        pairStart.assign(static_cast<size_t>(patches) + 1, 0);
        int64_t count = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t b = 0; b < blockCount; ++b) {
                if (b % kStopCheckInterval == 0 && stop())
                    return;
                const TSegmentStep* end = steps.data() + stepStart[b + 1];
                for (const TSegmentStep* g = steps.data() + stepStart[b]; g < end;) {
                    const TSegmentStep *back = g, *runEnd = g;
                    while (runEnd < end && runEnd->Hi == g->Hi)
                        ++runEnd;
                    while (back < runEnd && !back->Forward())
                        ++back;
                    if (pass == 0) {
                        count += int64_t(back - g) * int64_t(runEnd - back);
                        if (count > limit)
                            throw std::bad_alloc();
                    }
                    for (const TSegmentStep* i = g; i < back; ++i)
                        for (const TSegmentStep* j = back; j < runEnd; ++j) {
                            const int32_t p = i->Patch(), q = j->Patch();
                            if (p == q)
                                continue;
                            const size_t hi = static_cast<size_t>(std::max(p, q));
                            if (pass == 0)
                                ++pairStart[hi + 1];
                            else
                                pairLo[static_cast<size_t>(pairStart[hi]++)] = std::min(p, q);
                        }
                    g = runEnd;
                }
            }
            if (pass == 0) {
                CountsToStarts(pairStart);
                pairLo.resize(static_cast<size_t>(pairStart[patches]));
            } else {
                RestoreStarts(pairStart);
            }
        }
        // Each patch's lower partners in order, once each, packed.
        int64_t kept = 0;
        for (int hi = 0; hi < patches; ++hi) {
            if (hi % 4096 == 0 && stop())
                return;
            int32_t* begin = pairLo.data() + pairStart[hi];
            int32_t* end = pairLo.data() + pairStart[hi + 1];
            SortRun(begin, end);
            end = std::unique(begin, end);
            pairStart[hi] = kept;
            for (const int32_t* p = begin; p < end; ++p)
                pairLo[static_cast<size_t>(kept++)] = *p;
        }
        pairStart[patches] = kept;
    } catch (const std::bad_alloc&) {
        throw EEngine(QStringLiteral("Common Points allocation error (2)"));
    } catch (...) {
        throw EEngine(QStringLiteral("Common Points error (2): ") + DescribeCurrentException().Msg);
    }
    memory = static_cast<int64_t>(
        first.capacity() * sizeof(int64_t) + byBlock.capacity() * sizeof(TVertexAt) + blockOfBytes +
        stepStart.capacity() * sizeof(int32_t) + steps.capacity() * sizeof(TSegmentStep) +
        pairStart.capacity() * sizeof(int64_t) + pairLo.capacity() * sizeof(int32_t));
    steps = {};
    stepStart = {};
    try {
        // The pairs cut into ranges of patches with about equal numbers of pairs, one per thread.
        const int64_t pairCount = pairStart[patches];
        std::vector<TFoundBorders> found;
        std::vector<int> rangeStart;
        const int ranges = static_cast<int>(
            std::clamp<int64_t>(pairCount / 4096, 1, std::min(LogicalProcessorCount(), patches)));
        for (int r = 0, hi = 0; r <= ranges; ++r) {
            while (hi < patches && pairStart[hi] < pairCount * r / ranges)
                ++hi;
            rangeStart.push_back(r == ranges ? patches : hi);
        }
        found.resize(static_cast<size_t>(ranges));
        ParallelChunks(ranges, 1, [&](int64_t begin, int64_t end) {
            TCommonPairs pairs;
            for (int64_t r = begin; r < end; ++r) {
                TFoundBorders& out = found[static_cast<size_t>(r)];
                for (int hi = rangeStart[static_cast<size_t>(r)];
                     hi < rangeStart[static_cast<size_t>(r) + 1]; ++hi) {
                    if (hi % 256 == 0 && stop())
                        return;
                    for (int64_t k = pairStart[hi]; k < pairStart[hi + 1]; ++k)
                        BordersOfPair(pairLo[static_cast<size_t>(k)], hi, first, byBlock, pairs,
                                      out);
                }
            }
        });
        if (stop())
            return;
        std::vector<size_t> offset(found.size() + 1, 0);
        for (size_t r = 0; r < found.size(); ++r)
            offset[r + 1] = offset[r] + found[r].Borders.size();
        cnt.resize(offset.back());
        ParallelChunks(ranges, 1, [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r) {
                TFoundBorders& f = found[static_cast<size_t>(r)];
                int64_t from = 0;
                TConnection* c = cnt.data() + offset[static_cast<size_t>(r)];
                for (const TFoundBorders::TBorder& b : f.Borders) {
                    if ((c - cnt.data()) % 4096 == 0 && stop())
                        return;
                    c->ObjIndex1 = b.Lo;
                    c->ObjIndex2 = b.Hi;
                    (c++)->Border.assign(f.Vertices.begin() + from, f.Vertices.begin() + b.End);
                    from = b.End;
                }
                f = {};
            }
        });
        if (stop())
            cnt.clear();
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
    // Each pair once: the borders of a pair follow each other. Every list is sized before it is
    // filled, one allocation a patch.
    auto firstOfPair = [&](size_t k) {
        return k == 0 || cnt[k].ObjIndex1 != cnt[k - 1].ObjIndex1 ||
               cnt[k].ObjIndex2 != cnt[k - 1].ObjIndex2;
    };
    TGraphAdjacencyIndexList adj(static_cast<size_t>(std::max(patchCount, 0)));
    std::vector<int32_t> degree(adj.size(), 0);
    for (size_t k = 0; k < cnt.size(); ++k)
        if (firstOfPair(k)) {
            ++degree[static_cast<size_t>(cnt[k].ObjIndex1)];
            ++degree[static_cast<size_t>(cnt[k].ObjIndex2)];
        }
    for (size_t v = 0; v < adj.size(); ++v)
        adj[v].reserve(static_cast<size_t>(degree[v]));
    for (size_t k = 0; k < cnt.size(); ++k)
        if (firstOfPair(k)) {
            adj[static_cast<size_t>(cnt[k].ObjIndex1)].push_back(cnt[k].ObjIndex2);
            adj[static_cast<size_t>(cnt[k].ObjIndex2)].push_back(cnt[k].ObjIndex1);
        }
    for (TArrayOfInteger& list : adj)
        SortIntegers(list);
    return adj;
}

namespace {

// Adds count objects to the layer, made by drawableClass on this thread and given their contents
// by fill(k, object) on several: the factory is the caller's, the contents only the objects' own.
// The layer's slots grow as one AddObj after another would grow them.
template <typename Fill>
void AddFilledObjects(size_t count, const TGeomObjectFactory& drawableClass,
                      TMapObjectContainer& layer, const Fill& fill) {
    std::vector<std::unique_ptr<TGeomObject>> made(count);
    for (std::unique_ptr<TGeomObject>& o : made)
        o = drawableClass();
    ParallelChunks(static_cast<int64_t>(count), 4096, [&](int64_t begin, int64_t end) {
        for (int64_t k = begin; k < end; ++k)
            fill(static_cast<size_t>(k), *made[static_cast<size_t>(k)]);
    });
    const int64_t needed = int64_t(layer.ObjCount()) + int64_t(count) - layer.Capacity();
    if (needed > 0)
        layer.SetCapacity(layer.Capacity() +
                          static_cast<int>((needed + TMapObjectContainer::kGrowth - 1) /
                                           TMapObjectContainer::kGrowth *
                                           TMapObjectContainer::kGrowth));
    for (std::unique_ptr<TGeomObject>& o : made)
        layer.AddObj(std::move(o));
}

} // namespace

void TShapefileTopology::Borders2Layer(const TGeomObjectFactory& drawableClass,
                                       TMapObjectContainer& resultLayer) const {
    AddFilledObjects(Cnt.size(), drawableClass, resultLayer, [&](size_t k, TGeomObject& o) {
        thread_local std::vector<TDoublePoint> line;
        const TConnection& c = Cnt[k];
        const TDoublePoint* nodes = GeomAt(refGeomLayer, c.ObjIndex1).cPoint();
        line.clear();
        for (int v : c.Border)
            line.push_back(nodes[v - 1]);
        o.SetId({TVariant(c.ObjIndex1)});
        o.SetFromCoordPoints(static_cast<int>(line.size()), line.data(), kImLine);
    });
}

void TShapefileTopology::OrphanPoints2Layer(const TGeomObjectFactory& drawableClass,
                                            TMapObjectContainer& resultLayer) const {
    AddFilledObjects(OrphPts.size(), drawableClass, resultLayer, [&](size_t k, TGeomObject& o) {
        const TDoublePoint p = Pt2Coords(OrphPts[k]);
        o.SetId({TVariant(OrphPts[k])});
        o.SetFromCoordPoints(1, &p, kImPoint);
    });
}

} // namespace corvane
