#include "foundation/geo/box_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace corvane {
namespace {

// The index finds exactly the boxes a look at every box finds, and a box with NaN always, within
// the range of items asked for; built item by item or along chains, whose runs share leaves.
TEST(BoxIndex, FindsWhatALoopOverEveryBoxFinds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(7);
    const auto integer = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto coordinate = [&] {
        if (integer(0, 99) == 0)
            return integer(0, 1) ? inf : -inf;
        return integer(-400, 400) * 0.125;
    };
    const auto box = [&] {
        const double x = coordinate(), y = coordinate();
        return TDoubleBox{{x, y}, {x + integer(0, 40) * 0.125, y + integer(0, 40) * 0.125}};
    };
    for (const bool chains : {false, true}) {
        for (const int size : {0, 1, 15, 16, 17, 300, 5000}) {
            std::vector<TDoubleBox> boxes;
            std::vector<int> chainStarts;
            // Chains of boxes each near the one before, of lengths 1 to 40.
            for (int i = 0; i < size; ++i) {
                if (!chains || i == 0 || integer(0, 39) == 0) {
                    if (i > 0)
                        chainStarts.push_back(i);
                    boxes.push_back(box());
                } else {
                    const TDoubleBox& b = boxes.back();
                    const double x = b.P2.x, y = b.P1.y + integer(-8, 8) * 0.125;
                    boxes.push_back({{x, y}, {x + integer(0, 8) * 0.125, y + 1}});
                }
            }
            if (size > 1)
                boxes[1].P2.y = nan;
            const TBoxIndex index = chains ? TBoxIndex(boxes, chainStarts) : TBoxIndex(boxes);
            for (int q = 0; q < 200; ++q) {
                const TDoubleBox query = box();
                const int first = q % 2 ? 0 : integer(0, size),
                          last = q % 3 ? size : integer(0, size);
                std::vector<int> found;
                index.Search(query, first, last, [&](int item) { found.push_back(item); });
                std::sort(found.begin(), found.end());
                std::vector<int> expected;
                for (int i = first; i < last; ++i)
                    if (i == 1 || !BoxesApart(query, boxes[size_t(i)]))
                        expected.push_back(i);
                ASSERT_EQ(found, expected) << chains << " " << size << " " << q;
            }
            int all = 0;
            index.Search({{nan, 0}, {1, 1}}, 0, size, [&](int) { ++all; });
            EXPECT_EQ(all, size);
        }
    }
}

// A search whose caller lowers the end of the range as it goes passes over the items beyond.
TEST(BoxIndex, ASearchStopsShortOfALoweredEnd) {
    std::vector<TDoubleBox> boxes;
    for (int i = 0; i < 1000; ++i)
        boxes.push_back({{i * 0.001, 0}, {1, 1}});
    const TBoxIndex index(boxes, {});
    int last = 1000;
    index.Search({{0.5, 0.5}, {0.5, 0.5}}, 100, last, [&](int item) {
        EXPECT_TRUE(item >= 100 && item < last && item <= 500) << item;
        if (item % 7 == 3)
            last = item;
    });
    EXPECT_EQ(last, 101);
}

} // namespace
} // namespace corvane
