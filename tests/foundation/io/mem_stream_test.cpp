/*
 * Checks two memory stream edge cases: a position moved before the start of the data, and a
 * section copied in through TStreamer that overwrites its own bytes.
 */
#include "foundation/io/mem_stream.h"

#include "foundation/bytes_stream.h"
#include "foundation/io/streamer.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

TEST(MemStream, NothingIsReadBeforeTheBlock) {
    TMemStream s(0);
    s.Write("12345678", 8);
    s.Seek(-8, TSeekOrigin::soCurrent);
    s.Seek(-8, TSeekOrigin::soCurrent);
    // Two seeks back by 8 from position 8 leave a negative position, which the stream keeps; reads
    // then return 0 bytes and WriteTo writes nothing.
    ASSERT_EQ(s.Position(), -8);
    char buffer[8] = {};
    EXPECT_EQ(s.Read(buffer, 8), 0);
    EXPECT_EQ(s.Position(), -8);
    TBytesStream out;
    s.WriteTo(out, 8);
    EXPECT_TRUE(out.Bytes.isEmpty());
}

TEST(MemStream, CopiedSectionEndsWithItsData) {
    TStreamer source(std::make_unique<TBytesStream>(QByteArray("abcdef")));
    auto memory = std::make_unique<TMemStream>(0);
    TMemStream* mem = memory.get();
    TStreamer section(std::move(memory));
    EXPECT_EQ(section.CopyFrom(source, 4), 4);
    EXPECT_EQ(mem->Size(), 4);
    section.SetPosition(1);
    // The source continues after "abcd", so "ef" overwrites bytes 1 and 2 without growing the
    // data, giving "aefd".
    EXPECT_EQ(section.CopyFrom(source, 2), 2);
    EXPECT_EQ(mem->Size(), 4);
    section.SetPosition(0);
    char bytes[4];
    section.ReadBuffer(bytes, 4);
    EXPECT_EQ(QByteArray(bytes, 4), "aefd");
    EXPECT_TRUE(section.Eof());
}

} // namespace
} // namespace corvane
