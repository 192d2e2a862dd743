#include "engine/paths_generator.h"

#include "engine/engine_errors.h"
#include "engine/travel_matrix.h"
#include "foundation/graph/integer_set.h"

namespace corvane {

// One shortest-path search per step, from the step's source, into the generator's trees.
class TPrecedessorsJob1 : public TSteppedJob {
public:
    // Step kFirstStep + i searches from selection[i].
    static constexpr int64_t kFirstStep = 1;

    TPrecedessorsJob1(const TTravelMatrix& travelMatrix, TArrayOfPrecedessor& result,
                      const TGraphAdjacencyIndexList& adj, const TArrayOfInteger& selection,
                      int noThreads)
        : TSteppedJob(static_cast<int64_t>(selection.size()), noThreads, TThreadPriority::tpNormal,
                      kFirstStep, false),
          // The matrix does not change while the job runs: its weights are read once, beside
          // the adjacency entries they belong to, instead of once per relaxation of every search.
          Graph(CompactGraph(
              adj, [&travelMatrix](int a, int b) { return travelMatrix.WeightFunction(a, b); })),
          Selection(selection), Result(result) {}

protected:
    void StepProc(int64_t stepNo, int) override {
        const int source = Selection[static_cast<size_t>(stepNo - kFirstStep)];
        if (source < 0 || static_cast<size_t>(source) >= Result.size())
            throw EEngine(QStringLiteral("Source patch %1 is not in the graph").arg(source));
        // Each step writes only its own source's entry, and the sources are distinct.
        if (!Result[source].empty())
            return;
        Result[source] = ShortestPathTree(Graph, source);
    }

private:
    const TCompactGraph Graph;
    const TArrayOfInteger Selection;
    TArrayOfPrecedessor& Result;
};

TPathsGenerator::TPathsGenerator(const TTravelMatrix& travelMatrix,
                                 const TGraphAdjacencyIndexList& adj)
    : SourceCount(static_cast<int>(adj.size())), m_travelMatrix(travelMatrix), m_adj(adj),
      fPred(adj.size()) {}

TPathsGenerator::~TPathsGenerator() {
    Stop();
}

void TPathsGenerator::Start(const TArrayOfInteger& selection) {
    Stop();
    m_startTime = Now();
    m_lastException = {};
    PJob = MakeJob<TPrecedessorsJob1>(m_travelMatrix, fPred, m_adj, selection,
                                      TGenericSteppedJob::NoProcessors());
    PJob->Resume();
    ++m_startId;
}

void TPathsGenerator::Stop() {
    if (PJob) {
        PJob->Stop();
        PJob.reset();
    }
}

bool TPathsGenerator::Ready() {
    if (m_completedId == m_startId)
        return true;
    if (!PJob || !PJob->Completed())
        return false;
    m_lastException = PJob->GetExceptionInfo();
    PJob.reset();
    m_completedId = m_startId;
    return true;
}

TDateTime TPathsGenerator::EstimatePending() const {
    return PJob ? PJob->EstimatePending() : 0;
}

int TPathsGenerator::JobStepCountPct() const {
    return PJob ? PJob->StepCountPct() : 100;
}

TNodePath TPathsGenerator::GetNodePath(int source, int target) const {
    if (source < 0 || source >= SourceCount)
        return {};
    const TArrayOfInteger& pred = fPred[source];
    return ReversePathAppend(PathFromPredecessors(pred, target), target);
}

int TPathsGenerator::PathStepCount(int source, int target) const {
    if (source < 0 || source >= SourceCount || fPred[source].empty() || target < 0 ||
        target >= SourceCount)
        return 0;
    const TArrayOfInteger& pred = fPred[source];
    int steps = 0;
    for (int node = pred[target]; node != -1 && steps < SourceCount; node = pred[node])
        ++steps;
    return steps;
}

double TPathsGenerator::PathTimeSum(int source, int target, std::vector<int32_t>& scratch) const {
    if (source < 0 || source >= SourceCount || fPred[source].empty() || target < 0 ||
        target >= SourceCount)
        return kNoConnection;
    const TArrayOfInteger& pred = fPred[source];
    scratch.clear();
    scratch.push_back(target);
    for (int node = pred[target]; node != -1 && scratch.size() <= pred.size(); node = pred[node])
        scratch.push_back(node);
    if (scratch.size() < 2)
        return kNoConnection;
    // Summed from the source on, as along the path itself.
    double sum = 0;
    for (size_t k = scratch.size() - 1; k > 0; --k)
        sum += m_travelMatrix.WeightFunction(scratch[k], scratch[k - 1]);
    return sum;
}

TPathEnumeration TPathsGenerator::EnumerateFromSet(const TIntegerSet& set) {
    const TArrayOfInteger& m = set.TrueList();
    const int64_t k = static_cast<int64_t>(m.size());
    TPathEnumeration result;
    result.reserve(static_cast<size_t>((k * k - k) / 2));
    for (int64_t i = 0; i < k; ++i)
        for (int64_t j = 0; j < i; ++j)
            result.push_back({m[i], m[j]});
    return result;
}

TPathEnumeration TPathsGenerator::EnumerateAll() const {
    const int64_t n = SourceCount;
    TPathEnumeration result;
    result.reserve(static_cast<size_t>((n * n - n) / 2));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < i; ++j)
            result.push_back({i, j});
    return result;
}

int TPathsGenerator::PredCount() const {
    int count = 0;
    for (const auto& p : fPred)
        count += p.empty() ? 0 : 1;
    return count;
}

} // namespace corvane
