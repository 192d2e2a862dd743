#pragma once

#include "platform/threads.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvane {

class TStreamer;

// One section of a file that the loader copies ahead into its own streamer.
struct TMultiLoaderDirectoryEntry {
    int32_t Offset = 0;
    int32_t Len = 0;
    TStreamer* Streamer = nullptr;
};
using TMultiLoaderDirectory = std::vector<TMultiLoaderDirectoryEntry>;

// Reads the sections of a file ahead of the reader on its own thread, pausing in 50 ms steps while
// more than the overhead limit of copied bytes waits to be consumed. The base streamer and every
// section streamer up to Ready belong to the loader while it runs. A copy that fails ends the
// loader; a reader waiting for a later section then gets the failure as EReadError.
class TMultiLoaderThread : public TThread {
public:
    TMultiLoaderThread(TStreamer& baseStreamer, TMultiLoaderDirectory& dir, int64_t overheadLimit);
    ~TMultiLoaderThread() override;

    // Index of the last section copied, -1 before the first.
    int Ready() const;
    int64_t LoadOverhead() const;
    int64_t MaxOverhead() const;

    // Returns once section index is copied; EReadError when the loader failed or ended first, or
    // was never started.
    void WaitForSection(int index);
    // The reader has parsed a section of len bytes.
    void SectionConsumed(int64_t len);

protected:
    void Execute() override;

private:
    void LoadAll();

    TStreamer& m_base;
    TMultiLoaderDirectory& m_dir;
    const int64_t m_overheadLimit;

    mutable std::mutex m_gate;
    std::condition_variable m_changed;
    int m_ready = -1;
    int64_t m_loadOverhead = 0;
    int64_t m_maxOverhead = 0;
    bool m_finished = false;
    QString m_failure;
};

} // namespace corvane
