/*
 * Groups the vertices two patch rings share into borders: after sorting by the lower patch's
 * vertex, a run goes on while that number rises by one and the higher patch's falls by one, and
 * runs that are cut only where a ring closes are joined back.
 */
#include "engine/common_pairs.h"

#include <algorithm>

namespace corvane {

void TCommonPairs::Sort() {
    std::sort(Pairs.begin(), Pairs.end(), [](const TPtPair& a, const TPtPair& b) {
        return a.Pt1 < b.Pt1 || (a.Pt1 == b.Pt1 && a.Pt2 < b.Pt2);
    });
}

std::vector<TCommonPairs::TChain> TCommonPairs::MakeBorderChains(bool contiguityCheck) const {
    std::vector<TChain> chains;
    if (Pairs.size() < 2)
        return chains;
    auto close = [&](TChain& chain) {
        if (chain.size() < 2)
            return; // one shared point is no border
        // The higher patch's ring wraps from its last vertex to its first here: one border.
        if (contiguityCheck && !chains.empty() && chains.back().back().Pt1 == chain.front().Pt1) {
            // Example: runs (4,1),(5,0) and then (5,N),(6,N-1), where higher vertices 0 and N are
            // one point; the first run loses (5,0) and becomes (4,1),(5,N),(6,N-1).
            TChain& previous = chains.back();
            previous.pop_back();
            previous.insert(previous.end(), chain.begin(), chain.end());
        } else {
            chains.push_back(std::move(chain));
        }
    };
    TChain open{Pairs[0]};
    for (size_t i = 1; i < Pairs.size(); ++i) {
        const TPtPair& p = Pairs[i];
        const TPtPair& q = open.back();
        if (p.Pt1 == q.Pt1 + 1 && p.Pt2 == q.Pt2 - 1) {
            open.push_back(p);
        } else {
            close(open);
            open = TChain{p};
        }
    }
    close(open);
    // The lower patch's ring wraps from its last vertex to its first inside a border.
    if (contiguityCheck && chains.size() >= 2 &&
        chains.front().front().Block == chains.back().back().Block) {
        // Example with a lower ring whose vertex 9 repeats vertex 0: runs (0,7),(1,6) and
        // (8,8),(9,7) end in one block, so they become (8,8),(0,7),(1,6), kept as the first run.
        TChain joined = std::move(chains.back());
        chains.pop_back();
        joined.pop_back();
        joined.insert(joined.end(), chains.front().begin(), chains.front().end());
        chains.front() = std::move(joined);
    }
    return chains;
}

TArrayOfArrayOfInteger TCommonPairs::MakeBorders(bool contiguityCheck) const {
    TArrayOfArrayOfInteger borders;
    for (const TChain& chain : MakeBorderChains(contiguityCheck)) {
        TArrayOfInteger border;
        border.reserve(chain.size());
        for (const TPtPair& p : chain)
            border.push_back(p.Pt1);
        borders.push_back(std::move(border));
    }
    return borders;
}

} // namespace corvane
