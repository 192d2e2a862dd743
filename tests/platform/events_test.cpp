#include "platform/events.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace corvane;

TEST(EventTest, ManualResetStaysSetUntilReset) {
    TEvent e;
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(10));
    e.Reset();
    EXPECT_FALSE(e.Wait(5));
}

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
