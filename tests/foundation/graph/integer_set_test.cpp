/*
 * Checks a resizable set of integer flags, the sorted-array helpers, and a memory stream's sizes,
 * seeking and clipboard transfer, using a map-backed IClipboard installed through SetClipboard.
 */
#include "foundation/core/arrays.h"
#include "foundation/graph/integer_set.h"
#include "foundation/io/mem_stream.h"
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <map>

using namespace corvane;

TEST(IntegerSetTest, MembersAndReverseMapping) {
    TIntegerSet s;
    s.SetSize(10);
    EXPECT_TRUE(s.TrueList().empty());
    s.SetItem(7, true);
    s.SetItem(2, true);
    s.SetItem(5, true);
    EXPECT_EQ(s.TrueList(), (TArrayOfInteger{2, 5, 7}));
    // Each member maps to its position in TrueList: 5 to 1 and 7 to 2, while 2 and every
    // non-member map to 0, so a 0 alone does not show membership.
    EXPECT_EQ(s.ReverseMapping(), (TArrayOfInteger{0, 0, 0, 0, 0, 1, 0, 2, 0, 0}));
    s.SetItem(5, false);
    EXPECT_EQ(s.TrueList(), (TArrayOfInteger{2, 7}));
    EXPECT_EQ(s.TrueCount(), 2);
    s.SetItem(12, true); // grows
    EXPECT_EQ(s.Size(), 13);
    EXPECT_EQ(s.TrueList(), (TArrayOfInteger{2, 7, 12}));
    s.Clear();
    EXPECT_EQ(s.TrueCount(), 0);
    EXPECT_EQ(s.Size(), 13);
    s.SetItem(1, true);
    s.SetSize(4);
    // Item 1 was set before the shrink, yet SetSize is expected to leave no members.
    EXPECT_EQ(s.TrueCount(), 0);
    // Valid indexes run from 0 to Size() - 1, so both 4 and -1 raise ERangeError.
    EXPECT_THROW(s.GetItem(4), ERangeError);
    EXPECT_THROW(s.GetItem(-1), ERangeError);
}

TEST(ArrayRoutinesTest, FindFloorIndexAndSorts) {
    const TArrayOfInteger a{1, 3, 5};
    // Gives the index of the last element not above the value: 4.5 lies between 3 and 5, giving 1,
    // and when nothing qualifies the result is -1.
    EXPECT_EQ(FindFloorIndex(4.5, a), 1);
    EXPECT_EQ(FindFloorIndex(0.5, a), -1);
    EXPECT_EQ(FindFloorIndex(5, a), 2);
    EXPECT_EQ(FindFloorIndex(9, {}), -1);

    double one[] = {3.0};
    // The middle argument is the last index, not a length; false sorts in descending order.
    SortDoubles(one, 0, true);
    EXPECT_EQ(one[0], 3.0);
    double d[] = {1, 3, 2};
    SortDoubles(d, 2, false);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{3, 2, 1}));

    TArrayOfInteger v{5, -1, 9, 5, 0, 3, 3, 12, -7};
    SortIntegers(v);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    EXPECT_EQ(v.size(), 9u);
    EXPECT_TRUE(IntegerInArray(12, v));
    EXPECT_FALSE(IntegerInArray(4, v));
}

namespace {
class TFakeClipboard : public IClipboard {
public:
    // Every format name gets the same fixed id, data is kept per id, and Data returns an empty
    // array for an id never set.
    int RegisterFormat(const QString&) override { return 49999; }
    void SetData(int format, const QByteArray& data) override { m_data[format] = data; }
    bool HasData(int format) const override { return m_data.count(format) > 0; }
    QByteArray Data(int format) const override {
        auto it = m_data.find(format);
        return it == m_data.end() ? QByteArray() : it->second;
    }
    void SetText(const QString&) override {}

private:
    std::map<int, QByteArray> m_data;
};
} // namespace

TEST(MemStreamTest, AppendingWriteLeavesOneSpareByte) {
    TMemStream s(1024);
    const int32_t v = 0x01020304;
    s.Write(&v, 4);
    // Writing 4 bytes gives Size 5 with Position 4, and the allocation becomes 1024 plus those 5
    // bytes.
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(s.AllocSize(), 1029);
    EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), s.Size());
    EXPECT_EQ(s.Seek(2, TSeekOrigin::soEnd), 3); // counts back from the end
    s.SetPosition(0);
    int32_t back = 0;
    EXPECT_EQ(s.Read(&back, 4), 4);
    EXPECT_EQ(back, v);
    // Reading stops at the end of the data.
    char tail[16];
    // Only the spare byte at position 4 is left to read.
    EXPECT_EQ(s.Read(tail, 16), 1);
    s.SetSize(0);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.AllocSize(), 0);
}

TEST(MemStreamTest, ClipboardRoundTrip) {
    TFakeClipboard clipboard;
    SetClipboard(&clipboard);
    {
        TMemStream out(16);
        out.Write("abc", 3);
        out.CopyToClipboard(7);
        EXPECT_THROW(out.Write("x", 1), EWriteError);
    }
    TMemStream in(16);
    in.CopyFromClipboard(7);
    // Three bytes written arrive as Size 4, the spare byte included.
    EXPECT_EQ(in.Size(), 4);
    EXPECT_EQ(in.Position(), 0);
    char buf[3];
    in.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // Removes the clipboard before the local object goes out of scope.
    SetClipboard(nullptr);
}
