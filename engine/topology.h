#pragma once

#include "engine/common_pairs.h"
#include "engine/job_gate.h"
#include "foundation/core/date_time.h"
#include "foundation/core/points.h"
#include "foundation/graph/graph.h"
#include "foundation/jobs/stepped_job.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class TGeomObject;
class TMapObjectContainer;

// Makes the objects that fill the result layers (points of nodes and orphans, lines of borders
// and paths): a layer's default object class.
using TGeomObjectFactory = std::function<std::unique_ptr<TGeomObject>()>;

// The polygon topology of a coverage, built by a background job: the borders that patches share,
// the points that belong to one patch only, and the patch graph's adjacency list.
class TShapefileTopology {
public:
    // A vertex of a patch: vertex PtIndex (from 1 over all parts) of object ObjIndex.
    struct TPointReference {
        int32_t ObjIndex = 0;
        int32_t PtIndex = 0;
        bool operator==(const TPointReference&) const = default;
    };
    using TArrayOfPointReference = std::vector<TPointReference>;

    // A run of references at exactly the same coordinates, both ends included.
    struct TBlockInventoryRecord {
        int32_t StartIndex = 0;
        int32_t EndIndex = 0;
        bool operator==(const TBlockInventoryRecord&) const = default;
    };
    using TBlockInventory = std::vector<TBlockInventoryRecord>;

    // One shared border of two patches (ObjIndex1 < ObjIndex2): vertex numbers of ObjIndex1.
    struct TConnection {
        int32_t ObjIndex1 = 0;
        int32_t ObjIndex2 = 0;
        TArrayOfInteger Border;
        bool operator==(const TConnection&) const = default;
    };
    using TArrayOfConnection = std::vector<TConnection>;

    class TInitJob;
    // The steps of the job, which are also its percentage.
    static constexpr int64_t kStepRawPts = 10;
    static constexpr int64_t kStepBlockInventory = 20;
    static constexpr int64_t kStepConnectivity = 50;
    static constexpr int64_t kStepOrphansAndAdj = 95;
    static constexpr int64_t kStepDone = 100;

    // Starts the job over the layer, which must stay unchanged until the job is collected. The
    // job waits at gate, when given, between the point inventory and the connectivity.
    explicit TShapefileTopology(const TMapObjectContainer& geomLayer, TJobGatePtr gate = nullptr);
    ~TShapefileTopology();
    TShapefileTopology(const TShapefileTopology&) = delete;
    TShapefileTopology& operator=(const TShapefileTopology&) = delete;

    // True when there is no job; a completed job is collected here (record copied, job freed).
    bool InitReady();
    int InitPctDone() const;
    void InitTerminateAndWaitFor();
    TDoublePoint Pt2Coords(int p) const;

    void Borders2Layer(const TGeomObjectFactory& drawableClass,
                       TMapObjectContainer& resultLayer) const;
    void OrphanPoints2Layer(const TGeomObjectFactory& drawableClass,
                            TMapObjectContainer& resultLayer) const;

    // The stages; each reads only its arguments, so they can run alone.
    static TArrayOfPointReference BuildRawPts(const TMapObjectContainer& layer);
    static TBlockInventory BuildBlockInventory(const TArrayOfPointReference& points,
                                               const TMapObjectContainer& layer, bool sort,
                                               const std::function<bool()>& terminated = {});
    static TArrayOfPointReference ReorderRawPtsByBlocks(const TArrayOfPointReference& points,
                                                        const TBlockInventory& blocks);
    // The three above without sorting the coordinates (the places are found by hashing, on
    // several threads): BuildRawPts, the sorted inventory and the reordering, with the same result.
    // The stages below that take terminated stop early, with an empty or partial result, when it
    // answers true; it is asked often enough that a stop takes effect at once. blocks, when given,
    // gets BuildBlockInventory of the result (unsorted) without reading the coordinates again.
    static TArrayOfPointReference BuildRawPtsByBlocks(const TMapObjectContainer& layer,
                                                      const std::function<bool()>& terminated = {},
                                                      TBlockInventory* blocks = nullptr);
    // Fills cnt and memory (bytes of the structures that find the shared points). Time and
    // memory grow with the vertices, also where many vertices share a location; what would not
    // fit in memory is refused.
    static void BuildConnectivity(const TArrayOfPointReference& points,
                                  const TBlockInventory& blocks, int patchCount,
                                  const std::function<bool()>& terminated, TArrayOfConnection& cnt,
                                  int64_t& memory);
    static TArrayOfInteger FindOrphans(const TArrayOfPointReference& points,
                                       const TBlockInventory& blocks);
    static TGraphAdjacencyIndexList BuildAdjacency(const TArrayOfConnection& cnt, int patchCount);

    const TMapObjectContainer& refGeomLayer;
    TArrayOfPointReference RawPts;
    TArrayOfConnection Cnt;
    TArrayOfInteger OrphPts;
    TGraphAdjacencyIndexList Adj;
    bool InitOK = false;
    TSteppedJobExceptionInfo InitExceptionInfo;
    TDateTime InitTime = 0;
    int64_t InitMemoryConsumption = 0;

private:
    std::unique_ptr<TInitJob> InitJob;
};

} // namespace corvane
