#pragma once

#include "engine/paths_generator.h"
#include "foundation/core/arrays.h"
#include "foundation/graph/graph.h"

#include <functional>
#include <memory>

namespace corvane {

class TIntegerSet;
class TWeightMatrix;

using TArrayOfWeight = std::vector<double>;

// A pair of patch indices; First is -1 when there is none.
struct TSuspectedEdge {
    int32_t First = -1;
    int32_t Second = -1;
    bool operator==(const TSuspectedEdge&) const = default;
};

struct TPathStatistics {
    int32_t Count = 0;
    double WeightSum = 0, WeightMean = 0, WeightStdDev = 0;
    double StepsSum = 0, StepsMean = 0, StepsStdDev = 0;
};

// Lightest path weight between every two terminals (indices in ascending member order), over
// the generator's travel matrix; null for an empty set, and when stopRequested answers true
// (it is asked between rows).
std::unique_ptr<TWeightMatrix>
TerminalSetWeightMatrix(const TIntegerSet& set, const TPathsGenerator& generator,
                        const std::function<bool()>& stopRequested = {});

// Prim's tree over the matrix indices, grown from index 0. Ties go to the first (tree index,
// other index) pair in ascending order; an edge of kBlockedEdge or more joins its terminal
// without becoming a tree edge; incomplete when some terminal cannot be reached.
TPathEnumeration PrimMST(const TWeightMatrix& w, bool& incomplete);

// The row with most unreachable pairs left of the diagonal, and its first such column; (-1, -1)
// when every pair is connected.
TSuspectedEdge FindSuspectedEdge(const TWeightMatrix& w);

// The tree in patch indices; the suspected edge is set when incomplete, cleared otherwise, and
// left alone for a null matrix.
TPathEnumeration ComputeMST(const TIntegerSet& set, const TWeightMatrix* w,
                            TSuspectedEdge& suspected);

TArrayOfWeight PathWeights(const TPathsGenerator& generator, const TPathEnumeration& paths);
// Per patch, the number of paths through it, both end patches included.
TArrayOfInteger ComputeTransitDensity(int n, const TPathsGenerator& generator,
                                      const TPathEnumeration& paths);
// Per patch, the weight and step count of its lightest incident path (kNoConnection and 0 when
// it ends none); among equally light paths the first stays.
void LightestIncidentMSTPaths(int n, const TArrayOfWeight& weights,
                              const TPathsGenerator& generator, const TPathEnumeration& paths,
                              TArrayOfEdgeWeight& nodeWeight, TArrayOfInteger& nodeSteps);
// Population standard deviations; means and deviations are NaN without paths.
TPathStatistics PathStatistics(const TPathsGenerator& generator, const TPathEnumeration& paths,
                               const TArrayOfWeight& weights);

} // namespace corvane
