#pragma once

#include "engine/mst.h"

#include <QString>
#include <QStringList>

namespace corvane {

// "1024KB", "1MB", "1.50GB": whole kibibytes up to 1 MiB, whole mebibytes up to 1 GiB, then
// gibibytes with two decimals in the user's number format.
QString MemorySizeText(int64_t bytes);

// The statistics block of a run's MST paths: terminalCount members should give
// terminalCount - 1 paths, otherwise the block says how many are missing.
QStringList StatisticsLines(const TPathStatistics& stats, int pathCount, int terminalCount);

} // namespace corvane
