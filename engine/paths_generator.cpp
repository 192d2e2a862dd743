#include "engine/paths_generator.h"

#include "engine/engine_errors.h"
#include "engine/travel_matrix.h"
#include "foundation/graph/integer_set.h"
#include "foundation/graph/large_pages.h"

#include <algorithm>
#include <mutex>

namespace corvane {

// A kept tree in the search graph's tree format (a byte a patch), with the path weights that its
// search kept.
struct TKeptTree {
    uint8_t* Pred = nullptr;
    TFarPredecessors Far;
    // The selection of the tree's job, sorted, and the path weights to its members below the
    // source, in that order.
    std::shared_ptr<const TArrayOfInteger> Targets;
    std::vector<double> Distances;
};

// The kept trees, one per searched patch, carved out of large blocks.
class TTreeStore {
public:
    explicit TTreeStore(size_t patches) : m_trees(patches) {}

    // Each tree is written only by the step of its own source, and the sources are distinct.
    TKeptTree& operator[](int source) { return m_trees[source]; }
    const TKeptTree& operator[](int source) const { return m_trees[source]; }

    // Room for a tree of n entries; called by the workers.
    uint8_t* NewTree(size_t n) {
        std::lock_guard lock(m_mutex);
        if (m_left == 0) {
            const size_t trees = std::clamp<size_t>(kBlockBytes / (n + 1), 1, 1024);
            // Not initialised: the pages are taken only as trees are written.
            const size_t bytes = trees * n;
            m_blocks.emplace_back(static_cast<uint8_t*>(AllocateLargePages(bytes)),
                                  TLargePageDeleter{bytes});
            m_next = m_blocks.back().get();
            m_left = trees;
        }
        uint8_t* tree = m_next;
        m_next += n;
        --m_left;
        return tree;
    }

private:
    static constexpr size_t kBlockBytes = size_t{64} << 20;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<uint8_t, TLargePageDeleter>> m_blocks;
    uint8_t* m_next = nullptr;
    size_t m_left = 0;
    std::vector<TKeptTree> m_trees;
};

// One shortest-path search per step, from the step's source, into the generator's trees.
class TPrecedessorsJob1 : public TSteppedJob {
public:
    // Step kFirstStep + i searches from selection[i].
    static constexpr int64_t kFirstStep = 1;

    TPrecedessorsJob1(const TSearchGraph& graph, TTreeStore& trees,
                      const TArrayOfInteger& selection, int noThreads)
        : TSteppedJob(static_cast<int64_t>(selection.size()), noThreads, TThreadPriority::tpNormal,
                      kFirstStep, false),
          Graph(graph), Selection(selection), Targets(SortedPatches(selection, graph.NodeCount())),
          Result(trees) {}

protected:
    void StepProc(int64_t stepNo, int) override {
        const int source = Selection[static_cast<size_t>(stepNo - kFirstStep)];
        if (source < 0 || source >= Graph.NodeCount())
            throw EEngine(QStringLiteral("Source patch %1 is not in the graph").arg(source));
        TKeptTree& tree = Result[source];
        if (tree.Pred)
            return;
        // A worker's buffers serve all its steps.
        thread_local TShortestPathSearch search;
        uint8_t* pred = Result.NewTree(static_cast<size_t>(Graph.NodeCount()));
        search.Run(Graph, Graph.Local(source), pred);
        const auto below = std::lower_bound(Targets->begin(), Targets->end(), source);
        std::vector<double> distances;
        distances.reserve(static_cast<size_t>(below - Targets->begin()));
        for (auto t = Targets->begin(); t != below; ++t)
            distances.push_back(search.Distance(Graph.Local(*t)));
        tree.Far = search.FarPredecessors();
        tree.Targets = Targets;
        tree.Distances = std::move(distances);
        tree.Pred = pred;
    }

private:
    static std::shared_ptr<const TArrayOfInteger> SortedPatches(TArrayOfInteger list, int n) {
        std::erase_if(list, [n](int p) { return p < 0 || p >= n; });
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return std::make_shared<const TArrayOfInteger>(std::move(list));
    }

    const TSearchGraph& Graph;
    const TArrayOfInteger Selection;
    const std::shared_ptr<const TArrayOfInteger> Targets;
    TTreeStore& Result;
};

TPathsGenerator::TPathsGenerator(const TTravelMatrix& travelMatrix,
                                 const TGraphAdjacencyIndexList& adj,
                                 std::vector<TDoublePoint> positions)
    : SourceCount(static_cast<int>(adj.size())), m_travelMatrix(travelMatrix), m_adj(adj),
      m_positions(std::move(positions)), m_trees(std::make_unique<TTreeStore>(adj.size())) {}

TPathsGenerator::~TPathsGenerator() {
    Stop();
}

void TPathsGenerator::Start(const TArrayOfInteger& selection) {
    Stop();
    m_startTime = Now();
    m_lastException = {};
    // The matrix does not change while the generator exists: its weights are read once, beside
    // the arcs they belong to.
    if (!m_graph) {
        TArrayOfInteger order;
        if (m_positions.size() == m_adj.size())
            order = SpaceFillingOrder(m_positions);
        m_graph = std::make_unique<TSearchGraph>(
            m_adj, [this](int a, int b) { return m_travelMatrix.WeightFunction(a, b); },
            std::move(order));
        m_positions = {};
    }
    PJob = MakeJob<TPrecedessorsJob1>(*m_graph, *m_trees, selection,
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

bool TPathsGenerator::WaitReady(int timeoutMs) {
    if (m_completedId != m_startId && PJob)
        PJob->WaitCompleted(timeoutMs);
    return Ready();
}

TDateTime TPathsGenerator::EstimatePending() const {
    return PJob ? PJob->EstimatePending() : 0;
}

int TPathsGenerator::JobStepCountPct() const {
    return PJob ? PJob->StepCountPct() : 100;
}

const TKeptTree* TPathsGenerator::Tree(int source) const {
    if (source < 0 || source >= SourceCount || !m_graph)
        return nullptr;
    const TKeptTree& tree = (*m_trees)[source];
    return tree.Pred ? &tree : nullptr;
}

template <typename Visit>
bool TPathsGenerator::WalkBack(int source, int target, Visit visit) const {
    const TKeptTree* tree = Tree(source);
    if (!tree || target < 0 || target >= SourceCount)
        return false;
    auto before = [&](int local) { return m_graph->Predecessor(tree->Pred, tree->Far, local); };
    // A tree has no cycles; the bound only guards against a corrupted one.
    int steps = 0;
    for (int node = before(m_graph->Local(target)); node != -1 && steps < SourceCount;
         node = before(node), ++steps)
        visit(m_graph->Node(node));
    return true;
}

TNodePath TPathsGenerator::GetNodePath(int source, int target) const {
    TNodePath back;
    WalkBack(source, target, [&](int patch) { back.push_back(patch); });
    return ReversePathAppend(back, target);
}

int TPathsGenerator::PathStepCount(int source, int target) const {
    int steps = 0;
    WalkBack(source, target, [&](int) { ++steps; });
    return steps;
}

double TPathsGenerator::PathTimeSum(int source, int target, std::vector<int32_t>& scratch) const {
    const TKeptTree* kept = Tree(source);
    if (!kept || target < 0 || target >= SourceCount)
        return kNoConnection;
    const TKeptTree& tree = *kept;
    if (tree.Targets) {
        const auto at = std::lower_bound(tree.Targets->begin(), tree.Targets->end(), target);
        const size_t i = static_cast<size_t>(at - tree.Targets->begin());
        if (i < tree.Distances.size() && *at == target)
            return tree.Distances[i];
    }
    scratch.clear();
    scratch.push_back(target);
    WalkBack(source, target, [&](int patch) { scratch.push_back(patch); });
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
    for (int source = 0; source < SourceCount; ++source)
        count += Tree(source) ? 1 : 0;
    return count;
}

} // namespace corvane
