#include "engine/paths_generator.h"

#include "engine/engine_errors.h"
#include "engine/travel_matrix.h"
#include "foundation/graph/integer_set.h"
#include "foundation/graph/large_pages.h"
#include "platform/system_memory.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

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
    // The StartId of the last selection that held the source, which outlives a drop of the tree,
    // and whether the published results read its tree, which then is never dropped.
    int32_t LastUse = 0;
    bool Kept = false;
};

// The kept trees, one per searched patch, carved out of large blocks. The room of a dropped tree
// goes back to the system and serves the next new tree; a block is freed with its last tree.
class TTreeStore {
public:
    explicit TTreeStore(size_t patches) : m_patches(patches), m_trees(patches) {}

    // Each tree is written only by the step of its own source, and the sources are distinct.
    TKeptTree& operator[](int source) { return m_trees[source]; }
    const TKeptTree& operator[](int source) const { return m_trees[source]; }

    // Room for a tree of one byte a patch; called by the workers.
    uint8_t* NewTree() {
        std::lock_guard lock(m_mutex);
        for (const auto& block : m_blocks)
            if (!block->Free.empty()) {
                uint8_t* tree = block->Free.back();
                block->Free.pop_back();
                ++block->Live;
                return tree;
            }
        if (m_blocks.empty() || m_blocks.back()->Carved == m_blocks.back()->Capacity) {
            const size_t trees = std::clamp<size_t>(kBlockBytes / (m_patches + 1), 1, 1024);
            m_blocks.push_back(std::make_unique<TBlock>(trees, m_patches));
        }
        TBlock& block = *m_blocks.back();
        ++block.Live;
        return block.Memory.get() + block.Carved++ * m_patches;
    }

    // Counts a tree that a worker has completed.
    void Stored(const TKeptTree& tree) {
        std::lock_guard lock(m_mutex);
        m_bytes += OwnBytes(tree);
        if (tree.Targets && m_targets[tree.Targets.get()]++ == 0)
            m_bytes += TargetBytes(*tree.Targets);
    }

    // Frees a tree; only while no job runs.
    void Drop(TKeptTree& tree) {
        std::lock_guard lock(m_mutex);
        m_bytes -= OwnBytes(tree);
        if (tree.Targets) {
            const auto at = m_targets.find(tree.Targets.get());
            if (--at->second == 0) {
                m_bytes -= TargetBytes(*tree.Targets);
                m_targets.erase(at);
            }
        }
        const auto block = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const auto& b) {
            return tree.Pred >= b->Memory.get() && tree.Pred < b->Memory.get() + b->Bytes();
        });
        if (--(*block)->Live == 0) {
            m_blocks.erase(block);
        } else {
            ReleasePages(tree.Pred, m_patches);
            (*block)->Free.push_back(tree.Pred);
        }
        tree.Pred = nullptr;
        TFarPredecessors().swap(tree.Far);
        tree.Targets.reset();
        std::vector<double>().swap(tree.Distances);
    }

    int64_t Bytes() const {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    static constexpr size_t kBlockBytes = size_t{64} << 20;

    struct TBlock {
        TBlock(size_t trees, size_t treeBytes)
            : Memory(static_cast<uint8_t*>(AllocateLargePages(trees * treeBytes)),
                     TLargePageDeleter{trees * treeBytes}),
              Capacity(trees) {}
        size_t Bytes() const { return Memory.get_deleter().Bytes; }

        // Not initialised: the pages are taken only as trees are written.
        std::unique_ptr<uint8_t, TLargePageDeleter> Memory;
        size_t Capacity;
        size_t Carved = 0;
        size_t Live = 0;
        std::vector<uint8_t*> Free;
    };

    int64_t OwnBytes(const TKeptTree& tree) const {
        return static_cast<int64_t>(m_patches + tree.Far.capacity() * sizeof(TFarPredecessor) +
                                    tree.Distances.capacity() * sizeof(double));
    }
    static int64_t TargetBytes(const TArrayOfInteger& targets) {
        return static_cast<int64_t>(targets.capacity() * sizeof(int32_t));
    }

    const size_t m_patches;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<TBlock>> m_blocks;
    // Trees counted per job selection, whose bytes count once.
    std::map<const TArrayOfInteger*, int> m_targets;
    int64_t m_bytes = 0;
    std::vector<TKeptTree> m_trees;
};

namespace {

// The sorted members of list that are patches of the graph, each once.
std::shared_ptr<const TArrayOfInteger> SortedPatches(TArrayOfInteger list, int n) {
    std::erase_if(list, [n](int p) { return p < 0 || p >= n; });
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return std::make_shared<const TArrayOfInteger>(std::move(list));
}

} // namespace

// One shortest-path search per step, from the step's source, into the generator's trees.
class TPrecedessorsJob1 : public TSteppedJob {
public:
    // Step kFirstStep + i searches from selection[i].
    static constexpr int64_t kFirstStep = 1;

    // targets: the sorted patches of selection.
    TPrecedessorsJob1(const TSearchGraph& graph, TTreeStore& trees,
                      const TArrayOfInteger& selection,
                      std::shared_ptr<const TArrayOfInteger> targets, int noThreads,
                      TJobGatePtr gate)
        : TSteppedJob(static_cast<int64_t>(selection.size()), noThreads, TThreadPriority::tpNormal,
                      kFirstStep, false),
          Graph(graph), Selection(selection), Targets(std::move(targets)), Result(trees),
          Gate(std::move(gate)) {}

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
        uint8_t* pred = Result.NewTree();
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
        Result.Stored(tree);
        PassGate(Gate, [this] { return Terminated(); });
    }

private:
    const TSearchGraph& Graph;
    const TArrayOfInteger Selection;
    const std::shared_ptr<const TArrayOfInteger> Targets;
    TTreeStore& Result;
    const TJobGatePtr Gate;
};

TPathsGenerator::TPathsGenerator(const TTravelMatrix& travelMatrix,
                                 const TGraphAdjacencyIndexList& adj,
                                 std::vector<TDoublePoint> positions)
    : SourceCount(static_cast<int>(adj.size())), m_travelMatrix(travelMatrix), m_adj(adj),
      m_positions(std::move(positions)), m_trees(std::make_unique<TTreeStore>(adj.size())),
      m_budget(PhysicalMemoryBytes() > 0 ? PhysicalMemoryBytes() / 4
                                         : std::numeric_limits<int64_t>::max()) {}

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
    m_selection = SortedPatches(selection, SourceCount);
    // Room for the trees to come: one byte a patch and a weight a lower member each.
    int64_t needed = 0;
    for (size_t i = 0; i < m_selection->size(); ++i) {
        TKeptTree& tree = (*m_trees)[(*m_selection)[i]];
        tree.LastUse = m_startId + 1;
        if (!tree.Pred)
            needed += SourceCount + static_cast<int64_t>(i * sizeof(double));
    }
    Trim(*m_selection, needed);
    PJob = MakeJob<TPrecedessorsJob1>(*m_graph, *m_trees, selection, m_selection,
                                      TGenericSteppedJob::NoProcessors(), m_searchGate);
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
    // The far predecessors were not foreseen.
    Trim(*m_selection, 0);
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

void TPathsGenerator::Trim(const TArrayOfInteger& selection, int64_t needed) {
    if (m_trees->Bytes() + needed <= m_budget)
        return;
    // The published paths are read from their trees while a job runs: those are never dropped.
    std::vector<int> outside;
    for (int source = 0; source < SourceCount; ++source) {
        const TKeptTree& tree = (*m_trees)[source];
        if (tree.Pred && !tree.Kept &&
            !std::binary_search(selection.begin(), selection.end(), source))
            outside.push_back(source);
    }
    auto order = [this](int source) { return std::pair((*m_trees)[source].LastUse, source); };
    std::sort(outside.begin(), outside.end(), [&](int a, int b) { return order(a) < order(b); });
    for (int source : outside) {
        if (m_trees->Bytes() + needed <= m_budget)
            break;
        m_trees->Drop((*m_trees)[source]);
    }
}

int64_t TPathsGenerator::KeptTreeBytes() const {
    return m_trees->Bytes();
}

void TPathsGenerator::KeepTrees(const TArrayOfInteger& sources) {
    for (int source = 0; source < SourceCount; ++source)
        (*m_trees)[source].Kept = false;
    for (int source : sources)
        if (source >= 0 && source < SourceCount)
            (*m_trees)[source].Kept = true;
}

int TPathsGenerator::PredCount() const {
    int count = 0;
    for (int source = 0; source < SourceCount; ++source)
        count += Tree(source) ? 1 : 0;
    return count;
}

} // namespace corvane
