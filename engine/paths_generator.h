#pragma once

#include "foundation/core/date_time.h"
#include "foundation/graph/graph.h"
#include "foundation/jobs/stepped_job.h"

#include <memory>
#include <vector>

namespace corvane {

class TIntegerSet;
class TTravelMatrix;

// An ordered patch pair; its path runs from ObjIndex1 to ObjIndex2.
struct TPathEnumRecord {
    int32_t ObjIndex1 = 0;
    int32_t ObjIndex2 = 0;
    bool operator==(const TPathEnumRecord&) const = default;
};
using TPathEnumeration = std::vector<TPathEnumRecord>;

// One predecessor array per patch, empty until that patch's tree has been computed.
using TArrayOfPrecedessor = std::vector<TArrayOfInteger>;

class TPrecedessorsJob1;

// Shortest-path trees from terminal patches over one travel matrix, computed in parallel by a
// background job and kept, so that a tree is never computed twice over the same matrix. The
// matrix and the adjacency list must outlive the generator and stay unchanged while a job runs.
class TPathsGenerator {
public:
    TPathsGenerator(const TTravelMatrix& travelMatrix, const TGraphAdjacencyIndexList& adj);
    ~TPathsGenerator();
    TPathsGenerator(const TPathsGenerator&) = delete;
    TPathsGenerator& operator=(const TPathsGenerator&) = delete;

    // Starts a job searching from every source in selection whose tree does not exist yet.
    void Start(const TArrayOfInteger& selection);
    // Terminates and frees a running job; trees already stored stay.
    void Stop();
    // Whether the last started job has completed; a completed job is freed here, after its
    // exception record has been copied.
    bool Ready();
    // The exception that ended the last job freed by Ready, at the step of the failed search.
    const TSteppedJobExceptionInfo& LastJobException() const { return m_lastException; }
    bool LastJobFailed() const { return m_lastException.Failed(); }

    TDateTime EstimatePending() const;
    int JobStepCountPct() const;

    // Source first, target last; empty when there is no path or source equals target.
    TNodePath GetNodePath(int source, int target) const;
    TNodePath NodePathOfEnum(int n, const TPathEnumeration& e) const {
        return GetNodePath(e[n].ObjIndex1, e[n].ObjIndex2);
    }
    // Steps of the path from source to target (its node count less one), 0 when there is none.
    int PathStepCount(int source, int target) const;
    // NodePathTimeSum of GetNodePath(source, target), without building the path.
    double PathTimeSum(int source, int target, std::vector<int32_t>& scratch) const;

    // Every member pair, larger member first, row by row of a lower triangle.
    static TPathEnumeration EnumerateFromSet(const TIntegerSet& set);
    TPathEnumeration EnumerateAll() const;
    int PredCount() const;

    const int SourceCount;
    int StartId() const { return m_startId; }
    TDateTime StartTime() const { return m_startTime; }
    const TTravelMatrix& TravelMatrix() const { return m_travelMatrix; }

private:
    const TTravelMatrix& m_travelMatrix;
    const TGraphAdjacencyIndexList& m_adj;
    TArrayOfPrecedessor fPred;
    std::unique_ptr<TPrecedessorsJob1> PJob;
    int m_startId = 0;
    int m_completedId = -1;
    TDateTime m_startTime = 0;
    TSteppedJobExceptionInfo m_lastException;
};

} // namespace corvane
