#include "foundation/io/stream.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace corvane {

namespace {

// The kernel clears every new page on its first touch; for a large buffer that clearing costs more
// than the copy from the file, so several threads take it on before the one reader copies.
void TouchPages(uint8_t* data, size_t size) {
    constexpr size_t kPage = 4096, kMinShare = size_t{32} << 20;
    const size_t threads =
        std::clamp<size_t>(std::min<size_t>(std::thread::hardware_concurrency(), 8), 1,
                           std::max<size_t>(size / kMinShare, 1));
    if (threads < 2)
        return;
    const size_t share = (size / threads + kPage - 1) / kPage * kPage;
    std::vector<std::jthread> workers;
    for (size_t from = 0; from < size; from += share)
        workers.emplace_back([data, from, end = std::min(size, from + share)] {
            for (size_t at = from; at < end; at += kPage)
                data[at] = 0;
        });
}

} // namespace

int64_t TStream::Size() {
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError(WriteErrorMessage());
}

QString TStream::WriteErrorMessage() const {
    return QStringLiteral("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t total = count;
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}

bool ReadUnchanged(TStream& stream, int64_t expectedSize, int64_t offset, int64_t count,
                   TOwnedBytes& bytes, const std::function<void()>& beforeRead) {
    bytes.reset();
    if (offset < 0 || count < 0 || offset > expectedSize || count > expectedSize - offset ||
        stream.Size() != expectedSize)
        return false;
    if (beforeRead)
        beforeRead();
    // Blocks large enough that the calls cost nothing beside the copying.
    constexpr int64_t kBlock = int64_t{16} << 20;
    const size_t size = static_cast<size_t>(count);
    TOwnedBytes read(static_cast<uint8_t*>(AllocateLargePages(size)), TLargePageDeleter{size});
    TouchPages(read.get(), size);
    stream.SetPosition(offset);
    for (int64_t done = 0; done < count;) {
        const int64_t n = stream.Read(read.get() + done, std::min(kBlock, count - done));
        if (n <= 0)
            return false;
        done += n;
    }
    // A file cut short and grown back to its size between the checks still gives bytes the
    // format's checks then judge.
    if (stream.Size() != expectedSize)
        return false;
    bytes = std::move(read);
    return true;
}

} // namespace corvane
