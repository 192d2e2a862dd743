/*
 * Builds a minimum spanning tree over a set of terminal patches and measures its paths.
 * TerminalSetWeightMatrix fills the lower triangle of a matrix of path weights between the set's
 * members, read from a TPathsGenerator; a source without a kept tree gives kNoConnection. PrimMST
 * grows a tree over the matrix indices, and ComputeMST maps it back to patches through the same
 * member list, naming a suspected edge when the tree is incomplete. PathWeights,
 * ComputeTransitDensity, LightestIncidentMSTPaths and PathStatistics then read weights, node paths
 * and step counts of those paths from the same generator.
 */
#include "engine/mst.h"

#include "engine/engine_errors.h"
#include "engine/travel_matrix.h"
#include "engine/weight_matrix.h"
#include "foundation/graph/integer_set.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

namespace corvane {

std::unique_ptr<TWeightMatrix> TerminalSetWeightMatrix(const TIntegerSet& set,
                                                       const TPathsGenerator& generator,
                                                       const std::function<bool()>& stopRequested) {
    const TArrayOfInteger& members = set.TrueList();
    const int k = static_cast<int>(members.size());
    if (k == 0)
        return nullptr;
    auto w = std::make_unique<TWeightMatrix>(k);
    // Rows are independent; they are shared out over the processors, each row written by one.
    const int threads = std::clamp(k / 64, 1, TGenericSteppedJob::NoProcessors());
    // One slot per thread, indexed by its first row, so workers record failures without locking.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    std::atomic<bool> stopped{false};
    auto fillRows = [&](int first) {
        try {
            std::vector<int32_t> scratch;
            for (int i = first; i < k; i += threads) {
                // Another thread saw the stop request; each thread leaves before its next row.
                if (stopped.load(std::memory_order_relaxed))
                    return;
                if (stopRequested && stopRequested()) {
                    stopped = true;
                    return;
                }
                // Only j < i is written, and members ascend, so the source is always the higher
                // patch, whose kept tree stores distances to selection members below it.
                for (int j = 0; j < i; ++j)
                    *w->GetItemWritePtr(i, j) =
                        generator.PathTimeSum(members[i], members[j], scratch);
            }
        } catch (...) {
            failures[static_cast<size_t>(first)] = std::current_exception();
        }
    };
    {
        // The jthreads join when the pool leaves scope, so every worker has finished before
        // failures or stopped are read; meanwhile the calling thread fills the rows from 0.
        std::vector<std::jthread> pool;
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(fillRows, t);
        fillRows(0);
    }
    // The first failure in thread order is rethrown, ahead of any stop.
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    if (stopped)
        return nullptr;
    return w;
}

TPathEnumeration PrimMST(const TWeightMatrix& w, bool& incomplete) {
    incomplete = false;
    const int k = w.Size();
    TPathEnumeration result;
    if (k <= 1)
        return result;
    result.reserve(static_cast<size_t>(k - 1));
    // For each index outside the tree: its lightest weight to the tree and the lowest tree index
    // giving it, so that the pick below is the first pair of the full tree-by-other scan.
    std::vector<char> inTree(k, 0);
    // best kNoConnection with bestFrom -1 marks an index no tree index reaches yet; a weight of
    // kNoConnection never replaces it, so such an index can never be picked.
    std::vector<double> best(k, kNoConnection);
    std::vector<int> bestFrom(k, -1);
    auto join = [&](int t) {
        inTree[t] = 1;
        for (int j = 0; j < k; ++j) {
            if (inTree[j])
                continue;
            const double x = w.Item(t, j);
            // Tree indices join in any order, so an equal weight from a lower tree index takes
            // over to keep the lowest-from tie rule.
            if (x < best[j] || (x == best[j] && bestFrom[j] >= 0 && t < bestFrom[j])) {
                best[j] = x;
                bestFrom[j] = t;
            }
        }
    };
    join(0);
    for (int step = 1; step < k; ++step) {
        int pick = -1;
        for (int j = 0; j < k; ++j) {
            if (inTree[j] || bestFrom[j] < 0)
                continue;
            // Ties keep the lower bestFrom, then the lower j, since only a strictly better entry
            // replaces pick.
            if (pick < 0 || best[j] < best[pick] ||
                (best[j] == best[pick] && bestFrom[j] < bestFrom[pick]))
                pick = j;
        }
        // Every index left is unreachable from the tree, which stops with fewer than k - 1 edges.
        if (pick < 0) {
            incomplete = true;
            break;
        }
        // An index reached only at kBlockedEdge or more still joins and offers its weights to the
        // others, but adds no edge.
        if (best[pick] < kBlockedEdge)
            result.push_back({bestFrom[pick], pick});
        join(pick);
    }
    return result;
}

TSuspectedEdge FindSuspectedEdge(const TWeightMatrix& w) {
    const int k = w.Size();
    // bestCount starts at 0, so a row needs at least one unreachable pair; equal counts keep the
    // earliest row.
    int bestRow = -1, bestCount = 0;
    for (int r = 0; r < k; ++r) {
        int count = 0;
        for (int c = 0; c < r; ++c)
            count += w.Item(r, c) == kNoConnection ? 1 : 0;
        if (count > bestCount) {
            bestCount = count;
            bestRow = r;
        }
    }
    if (bestRow < 0)
        return {};
    for (int c = 0; c < bestRow; ++c)
        if (w.Item(bestRow, c) == kNoConnection)
            return {bestRow, c};
    return {};
}

TPathEnumeration ComputeMST(const TIntegerSet& set, const TWeightMatrix* w,
                            TSuspectedEdge& suspected) {
    if (!w)
        return {};
    bool incomplete = false;
    TPathEnumeration edges = PrimMST(*w, incomplete);
    const TArrayOfInteger& members = set.TrueList();
    // w must come from this same set, since matrix index i stands for members[i].
    for (TPathEnumRecord& e : edges)
        e = {members[e.ObjIndex1], members[e.ObjIndex2]};
    if (incomplete) {
        const TSuspectedEdge s = FindSuspectedEdge(*w);
        suspected =
            s.First < 0 ? TSuspectedEdge{} : TSuspectedEdge{members[s.First], members[s.Second]};
    } else {
        // Only First is cleared; Second keeps its earlier value.
        suspected.First = -1;
    }
    return edges;
}

TArrayOfWeight PathWeights(const TPathsGenerator& generator, const TPathEnumeration& paths) {
    TArrayOfWeight result;
    result.reserve(paths.size());
    std::vector<int32_t> scratch;
    for (const TPathEnumRecord& e : paths)
        result.push_back(generator.PathTimeSum(e.ObjIndex1, e.ObjIndex2, scratch));
    return result;
}

namespace {
void CheckPatch(int patch, int n) {
    if (patch < 0 || patch >= n)
        throw EEngine(
            QStringLiteral("Patch %1 is outside the coverage of %2 patches").arg(patch).arg(n));
}

// The node count of path k less one, -1 for an empty path, without building the path.
int PathSteps(const TPathsGenerator& generator, const TPathEnumeration& paths, size_t k) {
    // PathStepCount counts the nodes walked back from the target, source included: source, a,
    // target gives 2. It gives 0 without a tree or path.
    const int steps = generator.PathStepCount(paths[k].ObjIndex1, paths[k].ObjIndex2);
    return steps > 0 ? steps : -1;
}
} // namespace

TArrayOfInteger ComputeTransitDensity(int n, const TPathsGenerator& generator,
                                      const TPathEnumeration& paths) {
    // A negative n gives an empty array, so any patch on a path then throws in CheckPatch.
    TArrayOfInteger density(static_cast<size_t>(std::max(n, 0)), 0);
    for (size_t k = 0; k < paths.size(); ++k)
        for (int patch : generator.NodePathOfEnum(static_cast<int>(k), paths)) {
            CheckPatch(patch, n);
            ++density[patch];
        }
    return density;
}

void LightestIncidentMSTPaths(int n, const TArrayOfWeight& weights,
                              const TPathsGenerator& generator, const TPathEnumeration& paths,
                              TArrayOfEdgeWeight& nodeWeight, TArrayOfInteger& nodeSteps) {
    nodeWeight.assign(static_cast<size_t>(std::max(n, 0)), kNoConnection);
    nodeSteps.assign(static_cast<size_t>(std::max(n, 0)), 0);
    for (size_t k = 0; k < paths.size(); ++k) {
        const TPathEnumRecord& e = paths[k];
        const int steps = PathSteps(generator, paths, k);
        for (int patch : {e.ObjIndex1, e.ObjIndex2}) {
            CheckPatch(patch, n);
            // The strict comparison keeps the first of equally light paths; weights[k] belongs to
            // paths[k], so weights needs an entry for each path.
            if (nodeWeight[patch] > weights[k]) {
                nodeWeight[patch] = weights[k];
                nodeSteps[patch] = steps;
            }
        }
    }
}

TPathStatistics PathStatistics(const TPathsGenerator& generator, const TPathEnumeration& paths,
                               const TArrayOfWeight& weights) {
    TPathStatistics s;
    s.Count = static_cast<int32_t>(weights.size());
    std::vector<double> steps(weights.size());
    for (size_t k = 0; k < weights.size(); ++k) {
        // paths must hold at least as many entries as weights; an empty path adds -1 to the step
        // sums.
        steps[k] = PathSteps(generator, paths, k);
        s.WeightSum += weights[k];
        s.StepsSum += steps[k];
    }
    if (s.Count == 0) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        s.WeightMean = s.WeightStdDev = s.StepsMean = s.StepsStdDev = nan;
        return s;
    }
    s.WeightMean = s.WeightSum / s.Count;
    s.StepsMean = s.StepsSum / s.Count;
    double wSq = 0, sSq = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
        wSq += (weights[k] - s.WeightMean) * (weights[k] - s.WeightMean);
        sSq += (steps[k] - s.StepsMean) * (steps[k] - s.StepsMean);
    }
    s.WeightStdDev = std::sqrt(wSq / s.Count);
    s.StepsStdDev = std::sqrt(sSq / s.Count);
    return s;
}

} // namespace corvane
