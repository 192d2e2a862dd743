#include "foundation/geo/box_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace corvane {
namespace {

// The index finds exactly the boxes a look at every box finds, and a box with NaN always.
TEST(BoxIndex, FindsWhatALoopOverEveryBoxFinds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(7);
    const auto coordinate = [&] {
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        if (kind == 0)
            return std::uniform_int_distribution<int>(0, 1)(random) ? inf : -inf;
        return std::uniform_int_distribution<int>(-400, 400)(random) * 0.125;
    };
    const auto box = [&] {
        const double x = coordinate(), y = coordinate();
        const double w = std::uniform_int_distribution<int>(0, 40)(random) * 0.125;
        const double h = std::uniform_int_distribution<int>(0, 40)(random) * 0.125;
        return TDoubleBox{{x, y}, {x + w, y + h}};
    };
    for (const int size : {0, 1, 15, 16, 17, 300, 5000}) {
        std::vector<TDoubleBox> boxes;
        for (int i = 0; i < size; ++i)
            boxes.push_back(box());
        if (size > 1)
            boxes[1].P2.y = nan;
        const TBoxIndex index(boxes);
        for (int q = 0; q < 200; ++q) {
            const TDoubleBox query = box();
            std::vector<int> found;
            index.Query(query, found);
            std::sort(found.begin(), found.end());
            std::vector<int> expected;
            for (int i = 0; i < size; ++i)
                if (i == 1 || !BoxesApart(query, boxes[size_t(i)]))
                    expected.push_back(i);
            ASSERT_EQ(found, expected) << size << " " << q;
        }
        std::vector<int> all;
        index.Query({{nan, 0}, {1, 1}}, all);
        EXPECT_EQ(int(all.size()), size);
    }
}

} // namespace
} // namespace corvane
