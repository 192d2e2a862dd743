#pragma once

#include "foundation/core/errors.h"
#include "foundation/graph/large_pages.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace corvane {

CORVANE_DECLARE_EXCEPTION(EStreamError, Exception);
CORVANE_DECLARE_EXCEPTION(EReadError, EStreamError);
CORVANE_DECLARE_EXCEPTION(EWriteError, EStreamError);

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// The abstract byte stream beneath the streamer, the table readers and the memory stream.
class TStream {
public:
    virtual ~TStream() = default;

    // Bytes actually read or written, which may be fewer than asked.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t newSize) = 0;
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Exactly count bytes or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source at its position (count 0: all of source from its start).
    virtual int64_t CopyFrom(TStream& source, int64_t count);

protected:
    // The message of a write that fell short; a stream over a file names the file and the
    // system's reason.
    virtual QString WriteErrorMessage() const;
};

// Bytes read into memory the program owns, in large pages: a file of hundreds of megabytes is
// copied with a fraction of the page faults.
using TOwnedBytes = std::unique_ptr<uint8_t[], TLargePageDeleter>;

// count bytes from offset of a stream whose size must be expectedSize, read in large blocks into
// memory the caller then owns: unlike a mapping, which another program cutting the file short
// turns into a signal at the next access, a file that changes gives false. False too when the
// bytes asked for are not all within expectedSize. beforeRead, when given, is called after the
// size is checked and before the read.
bool ReadUnchanged(TStream& stream, int64_t expectedSize, int64_t offset, int64_t count,
                   TOwnedBytes& bytes, const std::function<void()>& beforeRead = {});

} // namespace corvane
