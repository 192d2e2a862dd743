/*
 * Runs a loader thread that copies each directory section from the base streamer into that
 * section's own streamer, and lets readers block until a given section is ready. One mutex guards
 * the progress counters, the finished flag and the failure text. One condition variable wakes both
 * sides, and every wait also ends on a timeout.
 */
#include "foundation/io/multi_loader.h"

#include "foundation/core/errors.h"
#include "foundation/io/stream.h"
#include "foundation/io/streamer.h"

#include <algorithm>
#include <chrono>

namespace corvane {

namespace {

// Timeouts bound each wait, so a termination request or a missed wake-up is seen within these
// intervals.
constexpr std::chrono::milliseconds kLoaderPause{50};
constexpr std::chrono::milliseconds kReaderPause{10};

} // namespace

TMultiLoaderThread::TMultiLoaderThread(TStreamer& baseStreamer, TMultiLoaderDirectory& dir,
                                       int64_t overheadLimit)
    : m_base(baseStreamer), m_dir(dir), m_overheadLimit(overheadLimit) {}

TMultiLoaderThread::~TMultiLoaderThread() {
    // The thread is stopped first, since Execute uses the streamer and directory references held
    // here.
    Stop();
}

int TMultiLoaderThread::Ready() const {
    std::lock_guard lock(m_gate);
    return m_ready;
}

int64_t TMultiLoaderThread::LoadOverhead() const {
    std::lock_guard lock(m_gate);
    return m_loadOverhead;
}

int64_t TMultiLoaderThread::MaxOverhead() const {
    std::lock_guard lock(m_gate);
    return m_maxOverhead;
}

void TMultiLoaderThread::Execute() {
    QString failure;
    try {
        LoadAll();
    } catch (...) {
        failure = DescribeCurrentException().Msg;
        if (failure.isEmpty())
            failure = QStringLiteral("Stream read error");
    }
    // The finished flag is set on success too, so a reader waiting for a section past the last one
    // gets an error instead of waiting forever.
    std::lock_guard lock(m_gate);
    m_failure = failure;
    m_finished = true;
    m_changed.notify_all();
}

void TMultiLoaderThread::LoadAll() {
    const int64_t baseSize = m_base.Size();
    for (size_t i = 0; i < m_dir.size(); ++i) {
        if (Terminated())
            return;
        const TMultiLoaderDirectoryEntry& entry = m_dir[i];
        // Offset and Len are 32-bit; widening before the addition keeps the sum from overflowing.
        if (entry.Offset < 0 || entry.Len < 0 || int64_t(entry.Offset) + entry.Len > baseSize)
            throw EReadError(
                QStringLiteral("Stream read error: section %1 lies outside the file").arg(i));
        m_base.SetPosition(entry.Offset);
        entry.Streamer->CopyFrom(m_base, entry.Len);
        entry.Streamer->SetPosition(0);

        std::unique_lock lock(m_gate);
        m_ready = static_cast<int>(i);
        // The overhead counts bytes copied but not yet reported through SectionConsumed; the
        // maximum records its peak.
        m_loadOverhead += entry.Len;
        m_maxOverhead = std::max(m_maxOverhead, m_loadOverhead);
        m_changed.notify_all();
        // With limit 10 MB and 12 MB pending, the loader waits until consumers bring the pending
        // bytes down to 10 MB or less, checking for termination at least every 50 ms.
        while (m_loadOverhead > m_overheadLimit) {
            m_changed.wait_for(lock, kLoaderPause);
            if (Terminated())
                return;
        }
    }
}

void TMultiLoaderThread::WaitForSection(int index) {
    // An unstarted loader would never advance Ready, so waiting on it would never end.
    if (!Started())
        throw EReadError(QStringLiteral("Stream read error: the loader was not started"));
    std::unique_lock lock(m_gate);
    while (m_ready < index) {
        // A failure is raised only while the wanted section is still missing, so sections already
        // copied stay readable after a later failure.
        if (!m_failure.isEmpty())
            throw EReadError(m_failure);
        if (m_finished)
            throw EReadError(
                QStringLiteral("Stream read error: section %1 was never loaded").arg(index));
        m_changed.wait_for(lock, kReaderPause);
    }
}

void TMultiLoaderThread::SectionConsumed(int64_t len) {
    std::lock_guard lock(m_gate);
    // len should match the Len the loader added for that section, or the overhead stays off and
    // the loader may keep pausing.
    m_loadOverhead -= len;
    m_changed.notify_all();
}

} // namespace corvane
