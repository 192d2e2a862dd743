#pragma once

#include "cell_coverage.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <fstream>

namespace corvane::bench {

// The process's CPU time, user and system, in seconds.
inline double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The machine's load average over the last minute.
inline double LoadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// The generated coverage of side × side patches with `inner` vertices per side, in file or
// shuffled record order: written once into a temporary folder, or into the folder named by
// CORVANE_SCALE_DIR, where it is kept and reused by later runs.
inline QString ScaleCoverageFile(int side, bool shuffled, int inner) {
    static QTemporaryDir temporary;
    const QByteArray kept = qgetenv("CORVANE_SCALE_DIR");
    const QString folder = kept.isEmpty() ? temporary.path() : QString::fromLocal8Bit(kept);
    QDir().mkpath(folder);
    const QString name = QDir(folder).filePath(
        QStringLiteral("cells_%1_%2.shp").arg(side * side).arg(shuffled ? "shuffled" : "file"));
    if (!QFileInfo::exists(name))
        TCellCoverage(side, side, inner, shuffled).Write(name);
    return name;
}

} // namespace corvane::bench
