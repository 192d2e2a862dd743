#pragma once

namespace corvane {

class TIntegerSet;

// What the browsers ask of the result map: a grid row picked by the user selects its object on the
// map, and a changed terminal set is drawn anew. The result map form implements it; a browser
// without a map (none given, or the template failed to open) asks nothing.
class IResultMap {
public:
    virtual ~IResultMap() = default;

    // A patch of the coverage.
    virtual void SelectObject(int objIndex) = 0;
    // A shared border, by its index in the topology's connections.
    virtual void SelectBorder(int objIndex) = 0;
    // An MST path of the last run, by its index in the run's paths.
    virtual void SelectPath(int objIndex) = 0;
    // Rebuilds the terminal-set layer from set.
    virtual void ReactTerminalSetChanged(const TIntegerSet& set) = 0;
    virtual void RefreshMap() = 0;
};

} // namespace corvane
