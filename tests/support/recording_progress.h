#pragma once

#include "foundation/jobs/progress.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace corvane::testing {

// A progress hook that writes down every call as a line ("Start <caption> <total>",
// "Step <count>", "Finish"). It is installed for its lifetime and the hook before it comes back
// when it goes, so a failing test leaves no hook behind.
class TRecordingProgress : public IProgressHook {
public:
    TRecordingProgress() : m_previous(ProgressHook()) { SetProgressHook(this); }
    ~TRecordingProgress() override { SetProgressHook(m_previous); }
    TRecordingProgress(const TRecordingProgress&) = delete;
    TRecordingProgress& operator=(const TRecordingProgress&) = delete;

    void Start(const QString& caption, int64_t total) override {
        Calls << QStringLiteral("Start %1 %2").arg(caption).arg(total);
    }
    bool Step(int64_t count) override {
        Calls << QStringLiteral("Step %1").arg(count);
        return ++m_steps != StopAtStep;
    }
    void Finish() noexcept override { Calls << QStringLiteral("Finish"); }

    // The calls from the first Start of caption to its own Finish, nested reports included.
    QStringList Report(const QString& caption) const {
        const QString start = QStringLiteral("Start ") + caption + u' ';
        QStringList lines;
        int depth = 0;
        for (const QString& call : Calls) {
            if (lines.isEmpty() && !call.startsWith(start))
                continue;
            lines << call;
            if (call.startsWith(u"Start "))
                ++depth;
            else if (call == u"Finish" && --depth == 0)
                break;
        }
        return lines;
    }

    QStringList Calls;
    // The Step call (from 1) that answers False; 0: none does.
    int StopAtStep = 0;

private:
    IProgressHook* m_previous;
    int m_steps = 0;
};

} // namespace corvane::testing
