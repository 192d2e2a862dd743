/*
 * Checks a thread that copies sections of a base stream into the streamers named in a directory.
 * It reads ahead while the bytes loaded but not yet consumed stay within a limit. The reader calls
 * Start, waits for each section in turn and reports it consumed, which lowers the overhead. Read
 * failures, sections past the end of the file and unknown indexes reach the waiting reader as
 * EReadError.
 */
#include "foundation/io/multi_loader.h"

#include "foundation/bytes_stream.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace corvane {
namespace {

// A file of sections, each filled with its own index, and a memory streamer for every section.
struct TSections {
    std::unique_ptr<TStreamer> Base;
    std::vector<std::unique_ptr<TStreamer>> Targets;
    // Entries point into Targets, so a TSections must outlive any loader built on its directory.
    TMultiLoaderDirectory Dir;

    // Offsets add up the lengths, so the sections lie back to back and section i is filled with
    // byte i. A base stream that is passed in replaces the generated bytes.
    explicit TSections(const std::vector<int32_t>& lengths, std::unique_ptr<TStream> base = {}) {
        QByteArray bytes;
        for (size_t i = 0; i < lengths.size(); ++i) {
            TMultiLoaderDirectoryEntry e;
            e.Offset = static_cast<int32_t>(bytes.size());
            e.Len = lengths[i];
            bytes += QByteArray(lengths[i], static_cast<char>(i));
            Targets.push_back(std::make_unique<TStreamer>(std::make_unique<TMemStream>(0)));
            e.Streamer = Targets.back().get();
            Dir.push_back(e);
        }
        Base = std::make_unique<TStreamer>(base ? std::move(base)
                                                : std::make_unique<TBytesStream>(bytes));
    }
};

TEST(MultiLoader, ReadsAheadWithinTheOverheadLimit) {
    TSections s({1000, 3000, 500, 2000, 4000});
    TMultiLoaderThread loader(*s.Base, s.Dir, 4000);
    // -1 before Start means no section is ready yet.
    EXPECT_EQ(loader.Ready(), -1);
    loader.Start();
    for (size_t i = 0; i < s.Dir.size(); ++i) {
        loader.WaitForSection(static_cast<int>(i));
        TStreamer& section = *s.Dir[i].Streamer;
        EXPECT_EQ(section.Position(), 0);
        // Reads the first ceil(Len/97) bytes of the section, each of which must equal i.
        for (int k = 0; k < s.Dir[i].Len; k += 97)
            ASSERT_EQ(section.ReadByte(), static_cast<uint8_t>(i));
        loader.SectionConsumed(s.Dir[i].Len);
    }
    loader.WaitFor();
    EXPECT_EQ(loader.Ready(), 4);
    EXPECT_EQ(loader.LoadOverhead(), 0);
    // The loader stops after the section that crosses the limit.
    EXPECT_GE(loader.MaxOverhead(), 4000);
    // The largest section is 4000 bytes, which gives the bound of 8000.
    EXPECT_LE(loader.MaxOverhead(), 4000 + 4000);
}

TEST(MultiLoader, ASectionBeyondTheFileFailsTheWaitingReader) {
    TSections s({100, 100});
    // A third entry at offset 150 with length 100 ends at 250, past the 200-byte file.
    s.Dir.push_back({150, 100, s.Targets[0].get()});
    TMultiLoaderThread loader(*s.Base, s.Dir, 1 << 20);
    loader.Start();
    loader.WaitForSection(1);
    EXPECT_THROW(loader.WaitForSection(2), EReadError);
    EXPECT_THROW(loader.WaitForSection(7), EReadError);
}

// A stream that fails part way through the file, as a disk error would.
class TFailingStream : public TBytesStream {
public:
    using TBytesStream::TBytesStream;
    int64_t Read(void* buffer, int64_t count) override {
        // Throws once the position reaches 200, so sections 0 and 1 load and the third fails in
        // the loader thread.
        if (Position() >= 200)
            throw EReadError(u"Disk read error"_qs);
        return TBytesStream::Read(buffer, count);
    }
};

TEST(MultiLoader, AFailedCopyReachesTheReader) {
    TSections s({100, 100, 100, 100}, std::make_unique<TFailingStream>(QByteArray(400, 'x')));
    TMultiLoaderThread loader(*s.Base, s.Dir, 1 << 20);
    loader.Start();
    loader.WaitForSection(1);
    try {
        loader.WaitForSection(2);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Disk read error"_qs);
    }
}

TEST(MultiLoader, StopsPromptlyWhileWaitingForTheReader) {
    TSections s({1000, 1000, 1000});
    const auto start = std::chrono::steady_clock::now();
    {
        // A limit of 10 is below any section, so after section 0 the loader waits with 1000 bytes
        // pending; destroying it at that point must take under 2 seconds.
        TMultiLoaderThread loader(*s.Base, s.Dir, 10);
        loader.Start();
        loader.WaitForSection(0);
        EXPECT_EQ(loader.LoadOverhead(), 1000);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    TMultiLoaderThread idle(*s.Base, s.Dir, 10);
    // Waiting on a loader that was never started raises EReadError.
    EXPECT_THROW(idle.WaitForSection(0), EReadError);
}

} // namespace
} // namespace corvane
