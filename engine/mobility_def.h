#pragma once

#include <QString>

namespace corvane {

// The mobility settings of one travel-matrix build.
struct TMobilityDef {
    bool UsePCR = false;
    QString PCRFilename;
    int32_t PCRColumn = 0;
    bool UsePIR = false;
    int32_t PIRColumn = -1;
    bool UseTM = false;
    QString CTMFilename;

    // Every field equal, file names as exact text.
    bool Equals(const TMobilityDef& other) const { return *this == other; }
    bool operator==(const TMobilityDef&) const = default;
};

} // namespace corvane
