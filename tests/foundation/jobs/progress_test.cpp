/*
 * Tests the progress hook: a TProgressScope reports Start with its title and count, a Step every
 * `every` items, and Finish when it ends, even through an exception, to the hook installed when
 * the scope was built. A TRecordingProgress installs itself as the hook while it lives, records
 * each call as text and puts back the hook before it; with no hook, steps report nothing and
 * return true.
 */
#include "foundation/jobs/progress.h"
#include "support/recording_progress.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace corvane;
using corvane::testing::TRecordingProgress;

namespace {

// Counts to n, reporting every `every` items, until the hook asks it to stop; the items done.
int Loop(int n, int every) {
    TProgressScope progress(QStringLiteral("Liczę"), n, every);
    int done = 0;
    while (done < n)
        if (!progress.Step(++done))
            break;
    return done;
}

TEST(ProgressHook, NoneIsInstalledAndLoopsRunSilently) {
    EXPECT_EQ(ProgressHook(), nullptr);
    EXPECT_EQ(Loop(40, 1), 40);
    EXPECT_TRUE(ProgressStep(7));
}

TEST(ProgressHook, ScopesReportStartStepsAndFinish) {
    TRecordingProgress hook;
    EXPECT_EQ(ProgressHook(), &hook);
    EXPECT_EQ(Loop(3, 1), 3);
    EXPECT_EQ(hook.Calls, (QStringList{"Start Liczę 3", "Step 1", "Step 2", "Step 3", "Finish"}));

    hook.Calls.clear();
    // With an interval of 16 only items 16 and 32 are reported; 40 is not a multiple of 16, so no
    // step is recorded for it.
    EXPECT_EQ(Loop(40, 16), 40);
    EXPECT_EQ(hook.Calls, (QStringList{"Start Liczę 40", "Step 16", "Step 32", "Finish"}));
}

TEST(ProgressHook, AFalseStepEndsTheLoopAndFinishStillComes) {
    TRecordingProgress hook;
    hook.StopAtStep = 2;
    // StopAtStep = 2 makes the second reported step, item 32, return false, so the loop stops
    // there and Finish still follows.
    EXPECT_EQ(Loop(100, 16), 32);
    EXPECT_EQ(hook.Calls, (QStringList{"Start Liczę 100", "Step 16", "Step 32", "Finish"}));
}

TEST(ProgressHook, AnErrorOnItsWayOutIsFinished) {
    TRecordingProgress hook;
    EXPECT_THROW(
        {
            TProgressScope progress(QStringLiteral("Błąd"), 5);
            progress.Step(1);
            throw std::runtime_error("x");
        },
        std::runtime_error);
    EXPECT_EQ(hook.Calls, (QStringList{"Start Błąd 5", "Step 1", "Finish"}));
}

TEST(ProgressHook, ALoopKeepsTheHookItStartedWith) {
    TRecordingProgress first;
    // This scope is built while only first is installed, so its steps go to first even after later
    // replaces the hook.
    TProgressScope before(QStringLiteral("Przed"), 1);
    TRecordingProgress later;
    before.Step(1);
    EXPECT_TRUE(later.Calls.isEmpty());
    EXPECT_EQ(first.Calls, (QStringList{"Start Przed 1", "Step 1"}));
}

TEST(ProgressHook, TheRecorderPutsBackTheHookBeforeIt) {
    {
        TRecordingProgress outer;
        {
            TRecordingProgress inner;
            EXPECT_EQ(ProgressHook(), &inner);
        }
        EXPECT_EQ(ProgressHook(), &outer);
    }
    EXPECT_EQ(ProgressHook(), nullptr);
}

} // namespace
