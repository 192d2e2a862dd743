#pragma once

#include "foundation/core/arrays.h"

#include <vector>

namespace corvane {

// The points two patches share: per shared location, the vertex number in the lower-indexed
// patch (Pt1), in the higher-indexed one (Pt2) and the block of coincident points holding both.
struct TCommonPairs {
    struct TPtPair {
        int32_t Pt1 = 0;
        int32_t Pt2 = 0;
        int32_t Block = 0;
        bool operator==(const TPtPair&) const = default;
    };
    using TChain = std::vector<TPtPair>;

    std::vector<TPtPair> Pairs;

    void AddPair(int pt1, int pt2, int block) { Pairs.push_back({pt1, pt2, block}); }
    // By Pt1, then Pt2.
    void Sort();
    // Runs of at least two consecutive shared vertices, along which the two rings run in
    // opposite directions; with the contiguity check, runs cut by a ring's start are joined.
    // The list must be sorted.
    std::vector<TChain> MakeBorderChains(bool contiguityCheck) const;
    // The same as the Pt1 values of each run.
    TArrayOfArrayOfInteger MakeBorders(bool contiguityCheck) const;
};

} // namespace corvane
