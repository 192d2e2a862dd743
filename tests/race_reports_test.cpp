// Every test program under ThreadSanitizer links support/tsan_qt_reports.cpp, which drops the
// reports of Qt's own raster thread pool. A race between threads of ours must still end the
// program with the sanitizer's status, also when Qt's functions make both accesses.
#include "support/gui_app.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

#if defined(__SANITIZE_THREAD__)

// The status of a process that printed a report: the sanitizer's exitcode option, 66 unless set.
int ReportStatus() {
    int status = 66;
    const char* options = std::getenv("TSAN_OPTIONS");
    constexpr char kKey[] = "exitcode=";
    for (const char* p = options; p != nullptr && (p = std::strstr(p, kKey)) != nullptr;
         p += sizeof kKey - 1)
        if (p == options || std::strchr(" \t\n,:", p[-1]) != nullptr)
            status = std::atoi(p + sizeof kKey - 1);
    return status;
}

// Runs `first` on one thread of ours, then `second` on another, and ends the process. The second
// thread waits for the first on a relaxed atomic, which orders no memory, so the sanitizer's
// happens-before analysis finds the two unordered every time although they never overlap: the
// outcome does not depend on scheduling. The first thread lives until the second is done so that
// the stack of its access can still be shown.
[[noreturn]] void RunUnordered(const std::function<void()>& first,
                               const std::function<void()>& second) {
    std::atomic<int> stage{0};
    std::thread a([&] {
        first();
        stage.store(1, std::memory_order_relaxed);
        while (stage.load(std::memory_order_relaxed) != 2)
            std::this_thread::yield();
    });
    std::thread b([&] {
        while (stage.load(std::memory_order_relaxed) != 1)
            std::this_thread::yield();
        second();
        stage.store(2, std::memory_order_relaxed);
    });
    a.join();
    b.join();
    std::exit(0);
}

class RaceReports : public ::testing::Test {
protected:
    // The races run in a child started afresh, not forked from a process with threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RaceReports, AnIntWrittenByOneThreadAndReadByAnotherIsReported) {
    EXPECT_EXIT(
        {
            int value = 0;
            volatile int seen = 0;
            RunUnordered([&] { value = 1; }, [&] { seen = value; });
        },
        ::testing::ExitedWithCode(ReportStatus()), "ThreadSanitizer: data race");
}

// Qt copies and fills the bytes in its own functions, so the first frame of both accesses lies in
// Qt's library; the threads and the sharing are ours.
TEST_F(RaceReports, AByteArrayFilledByOneThreadAndCopiedByAnotherIsReported) {
    EXPECT_EXIT(
        {
            QByteArray shared(4096, 'a');
            volatile char seen = 0;
            RunUnordered([&] { shared.fill('b'); },
                         [&] {
                             QByteArray copy(shared);
                             copy.detach();
                             seen = copy.back();
                         });
        },
        ::testing::ExitedWithCode(ReportStatus()), "ThreadSanitizer: data race");
}

// The other side: the fills and conversions of a picture of a window's size go to Qt's raster
// pool, whose races with the painting thread are dropped, so the child ends as it chooses.
TEST_F(RaceReports, QtsOwnRasterPoolIsNotReported) {
    EXPECT_EXIT(
        {
            corvane::testing::EnsureGuiApp();
            QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
            for (int i = 0; i < 3; ++i) {
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.fillRect(image.rect(), QColor(10, 20, 30, 128));
                painter.end();
                image = image.convertToFormat(QImage::Format_RGB888)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

#else

TEST(RaceReports, NeedThreadSanitizer) {
    GTEST_SKIP() << "Checks the reports of a ThreadSanitizer build";
}

#endif

} // namespace
