#pragma once

#include <QString>

namespace corvane {

// Progress reports of long loops; nothing installs one, so the loops that report find none.
struct TProgressProcs {
    void (*Start)(const QString& caption, int total) = nullptr;
    // False asks the loop to stop early.
    bool (*Step)(int count) = nullptr;
    void (*Finish)() = nullptr;
};

extern TProgressProcs* ProgressHook;

} // namespace corvane
