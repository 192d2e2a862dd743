#pragma once

#include "engine/job_gate.h"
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

class TPrecedessorsJob1;
class TTreeStore;
struct TKeptTree;

// Shortest-path trees from terminal patches over one travel matrix, computed in parallel by a
// background job and kept, so that a tree is never computed twice over the same matrix. The
// matrix and the adjacency list must outlive the generator and stay unchanged while it exists.
//
// The searches run over a copy of the graph whose patches are renumbered so that neighbours lie
// near each other in memory, whatever the order of the coverage's records; the trees are kept in
// those numbers and translated when they are read. Each search also keeps its path weights to
// the lower-numbered patches of the job's selection, which PathTimeSum answers from.
//
// The kept trees stay under a budget of bytes where the selections and the published results
// allow: before a job searches, the trees outside its selection are dropped, least recently
// selected first, until the trees kept and those to come fit, and a dropped tree is searched
// again when a selection holds its source once more, giving the same tree. The trees of the
// selection and those the published results read (KeepTrees) are never dropped, whatever the
// budget: they may exceed it, and every other tree then goes.
class TPathsGenerator {
public:
    // positions, one per patch (their centroids), lay the searches' graph out along a
    // space-filling curve; without them it is laid out breadth first.
    TPathsGenerator(const TTravelMatrix& travelMatrix, const TGraphAdjacencyIndexList& adj,
                    std::vector<TDoublePoint> positions = {});
    ~TPathsGenerator();
    TPathsGenerator(const TPathsGenerator&) = delete;
    TPathsGenerator& operator=(const TPathsGenerator&) = delete;

    // Starts a job searching from every source in selection whose tree does not exist yet,
    // after dropping what the budget asks for.
    void Start(const TArrayOfInteger& selection);
    // Terminates and frees a running job; trees already stored stay.
    void Stop();
    // For tests: every search of the jobs started after this waits at gate once its tree is
    // stored; a stop lets it go.
    void SetSearchGate(TJobGatePtr gate) { m_searchGate = std::move(gate); }
    // Whether the last started job has completed; a completed job is freed here, after its
    // exception record has been copied.
    bool Ready();
    // Waits at most timeoutMs for the last started job to complete, then answers Ready().
    bool WaitReady(int timeoutMs);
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
    // NodePathTimeSum of GetNodePath(source, target), bit for bit, without building the path:
    // kept from the search when the target was in its job's selection.
    double PathTimeSum(int source, int target, std::vector<int32_t>& scratch) const;

    // Every member pair, larger member first, row by row of a lower triangle.
    static TPathEnumeration EnumerateFromSet(const TIntegerSet& set);
    TPathEnumeration EnumerateAll() const;
    int PredCount() const;

    // A quarter of the physical memory unless set; applies from the next Start on.
    void SetKeptTreeBudget(int64_t bytes) { m_budget = bytes; }
    int64_t KeptTreeBudget() const { return m_budget; }
    // The bytes the kept trees hold: their predecessor bytes and the path weights and far
    // predecessors kept with them. Read when no job runs.
    int64_t KeptTreeBytes() const;
    // The sources whose trees the published results read after their run, and read while later
    // jobs run: their trees are never dropped. Replaces the sources given before; only while no
    // job runs.
    void KeepTrees(const TArrayOfInteger& sources);

    const int SourceCount;
    int StartId() const { return m_startId; }
    TDateTime StartTime() const { return m_startTime; }
    const TTravelMatrix& TravelMatrix() const { return m_travelMatrix; }

private:
    // The kept tree of source; null when there is none.
    const TKeptTree* Tree(int source) const;
    // Calls visit(patch) for every patch before target on its path from source, target first
    // excluded, source last; false when there is no tree.
    template <typename Visit> bool WalkBack(int source, int target, Visit visit) const;
    // Drops trees outside the sorted selection and the published ones until the trees held and
    // needed more bytes fit the budget, or none is left to drop.
    void Trim(const TArrayOfInteger& selection, int64_t needed);

    const TTravelMatrix& m_travelMatrix;
    const TGraphAdjacencyIndexList& m_adj;
    // Made by the first Start and kept with the trees, whose numbers are its own.
    std::unique_ptr<TSearchGraph> m_graph;
    std::vector<TDoublePoint> m_positions;
    std::unique_ptr<TTreeStore> m_trees;
    int64_t m_budget;
    // The last started selection, sorted, without duplicates or patches outside the graph.
    std::shared_ptr<const TArrayOfInteger> m_selection;
    std::unique_ptr<TPrecedessorsJob1> PJob;
    int m_startId = 0;
    int m_completedId = -1;
    TDateTime m_startTime = 0;
    TSteppedJobExceptionInfo m_lastException;
    TJobGatePtr m_searchGate;
};

} // namespace corvane
