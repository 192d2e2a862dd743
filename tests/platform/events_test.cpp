/*
 * Tests TEvent manual-reset events and WaitForAny, the processor count, and the thread priority
 * helpers as they appear on Linux through scheduling policy and nice values. The helpers read the
 * calling thread's policy and its own nice value through its thread id. One test reruns its own
 * executable under nice, so that priority levels can be checked relative to a non-zero starting
 * nice.
 */
#include "platform/events.h"
#include "platform/threads.h"
#include "support/tools.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace corvane;

// A manual-reset event stays signalled across any number of waits until Reset.
TEST(EventTest, ManualResetStaysSetUntilReset) {
    TEvent e;
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(10));
    e.Reset();
    EXPECT_FALSE(e.Wait(5));
}

// With several events set, WaitForAny returns the lowest index, here 1 rather than 3, and -1 when
// the timeout passes with none set.
TEST(EventTest, WaitForAnyReportsLowestSetIndex) {
    std::vector<std::unique_ptr<TEvent>> owned;
    std::vector<TEvent*> events;
    for (int i = 0; i < 5; ++i) {
        owned.push_back(std::make_unique<TEvent>());
        events.push_back(owned.back().get());
    }
    EXPECT_EQ(TEvent::WaitForAny(events, 5), -1);
    events[3]->Set();
    events[1]->Set();
    EXPECT_EQ(TEvent::WaitForAny(events, 0), 1);
}

TEST(EventTest, WaitForAnyWakesWhenAnotherThreadSets) {
    TEvent a, b;
    TEvent* events[] = {&a, &b};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        b.Set();
    });
    EXPECT_EQ(TEvent::WaitForAny(events, 5000), 1);
    setter.join();
}

// 65 events is one more than the 64 that WaitForAny accepts, so it throws std::invalid_argument.
TEST(EventTest, WaitForAnyRefusesMoreThan64) {
    std::vector<TEvent> owned(65);
    std::vector<TEvent*> events;
    for (auto& e : owned)
        events.push_back(&e);
    EXPECT_THROW(TEvent::WaitForAny(events, 0), std::invalid_argument);
}

TEST(ThreadsTest, ProcessorCountWithinLimits) {
    int n = LogicalProcessorCount();
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 64);
}

namespace {

// The defaults mark values not read. -100 lies outside the nice range -20..19.
struct TSchedule {
    int Policy = -1;
    int Nice = -100;
};

// errno is cleared first because -1 is a valid nice value, so only errno tells whether getpriority
// failed. The thread id from SYS_gettid selects this thread's own nice value on Linux.
TSchedule CurrentSchedule() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return {sched_getscheduler(0), errno == 0 ? nice : -100};
}

// The nice level the process started at: its first thread's.
int StartNice() {
    // The process id names the first thread, whose nice value the process started with.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
}

// Whether this process may take a thread out of the idle class.
bool MayLeaveIdle() {
    // The attempt runs in a throwaway thread so that the calling thread is never left in
    // SCHED_IDLE. Leaving SCHED_IDLE can need privilege, which decides whether the test can run.
    bool may = false;
    std::thread([&] {
        sched_param param{};
        sched_setscheduler(0, SCHED_IDLE, &param);
        may = sched_setscheduler(0, SCHED_OTHER, &param) == 0;
    }).join();
    return may;
}

} // namespace

// The creator runs at idle, but the threads it starts take their own level: normal gets
// SCHED_OTHER at the start nice, and lower adds 5, capped at 19.
TEST(ThreadsTest, ThreadsTakeTheirOwnPriorityNotTheirCreators) {
    if (!MayLeaveIdle())
        GTEST_SKIP() << "this process may not leave the idle class";
    TSchedule idle, normal, lower;
    std::thread creator([&] {
        ApplyCurrentThreadPriority(TThreadPriority::tpIdle);
        idle = CurrentSchedule();
        StartThread(TThreadPriority::tpNormal, [&] { normal = CurrentSchedule(); }).join();
        StartThread(TThreadPriority::tpLower, [&] { lower = CurrentSchedule(); }).join();
    });
    creator.join();
    EXPECT_EQ(idle.Policy, SCHED_IDLE);
    EXPECT_EQ(normal.Policy, SCHED_OTHER);
    EXPECT_EQ(normal.Nice, StartNice());
    EXPECT_EQ(lower.Policy, SCHED_OTHER);
    EXPECT_EQ(lower.Nice, std::min(StartNice() + 5, 19));
}

// Run again in a process started at nice 10 (CORVANE_NICE_CHILD set): normal and above keep a
// thread at 10, the lower priorities add to it, and a lowered thread set back to normal returns
// to 10, where the process may raise its threads again.
TEST(ThreadsTest, LevelsAreRelativeToTheProcesssStart) {
    constexpr int kStart = 10;
    if (qEnvironmentVariableIsSet("CORVANE_NICE_CHILD")) {
        if (StartNice() != kStart)
            GTEST_SKIP() << "started at nice " << StartNice();
        // Starts a thread at priority p and returns the nice value it observed, or -100 if reading
        // failed.
        const auto niceAt = [](TThreadPriority p) {
            int nice = -100;
            StartThread(p, [&] { nice = CurrentSchedule().Nice; }).join();
            return nice;
        };
        EXPECT_EQ(niceAt(TThreadPriority::tpNormal), kStart);
        EXPECT_EQ(niceAt(TThreadPriority::tpTimeCritical), kStart);
        EXPECT_EQ(niceAt(TThreadPriority::tpLower), kStart + 5);
        EXPECT_EQ(niceAt(TThreadPriority::tpLowest), 19);
        TSchedule back;
        bool mayRaise = false;
        StartThread(TThreadPriority::tpLowest, [&] {
            // Going from nice 19 to 18 raises the priority, which needs permission. The return to
            // nice 10 is checked only when that is allowed.
            mayRaise = setpriority(PRIO_PROCESS, 0, 18) == 0;
            ApplyCurrentThreadPriority(TThreadPriority::tpNormal);
            back = CurrentSchedule();
        }).join();
        if (mayRaise) {
            EXPECT_EQ(back.Nice, kStart);
        }
        return;
    }
    // In the parent, the own executable (resolved through /proc/self/exe) is rerun under nice -n
    // (10 - own), so the child starts at nice 10. A gtest filter limits the child to this test,
    // and the environment flag sends it down the child branch. A skipped child skips this test,
    // and otherwise the child's output must report one passed test.
    const int own = StartNice();
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_NICE_CHILD"), QStringLiteral("1"));
    const corvane::testing::TToolResult r = corvane::testing::RunTool(
        QStringLiteral("nice"),
        {QStringLiteral("-n"), QString::number(kStart - own), self,
         QStringLiteral("--gtest_filter=%1.%2")
             .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))},
        QString(), {}, env);
    ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
    if (r.Out.contains(u"[  SKIPPED ]"))
        GTEST_SKIP() << "this process may not start one at nice " << kStart;
    EXPECT_TRUE(r.Out.contains(u"[  PASSED  ] 1 test")) << r.Out.toStdString();
}
