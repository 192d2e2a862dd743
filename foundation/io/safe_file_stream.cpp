/*
 * Writes through a QSaveFile opened unbuffered, with a 64 KiB buffer of its own in front. Small
 * writes collect in the buffer, and large ones go straight to the device after it is flushed.
 * Seek, SetSize, Finish and Commit flush first, so the device always holds every byte written
 * before they act. Once the stream is committed, Read, Write, Seek and Size return 0, Finish and
 * Commit do nothing, and SetSize throws.
 */
#include "foundation/io/safe_file_stream.h"

#include "foundation/io/file_stream.h"

#include <QSaveFile>

#include <algorithm>

namespace corvane {

namespace {

// Also the size at which a write skips the buffer.
constexpr int64_t kBufferSize = 64 * 1024;

} // namespace

TSafeFileStream::TSafeFileStream(const QString& fileName)
    : m_fileName(fileName), m_file(std::make_unique<QSaveFile>(fileName)) {
    // Buffered here rather than by Qt, whose buffer turns a write that the system cuts short into
    // an error without the system's reason.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, m_file->errorString()));
    m_buffer.reserve(kBufferSize);
}

TSafeFileStream::~TSafeFileStream() {
    // cancelWriting makes QSaveFile drop its temporary file instead of putting it in place.
    if (!m_committed)
        m_file->cancelWriting();
}

int64_t TSafeFileStream::Read(void*, int64_t) {
    return 0;
}

bool TSafeFileStream::FlushBuffer() {
    if (m_buffer.empty())
        return true;
    const int64_t size = int64_t(m_buffer.size());
    // The buffer is emptied even when the write fell short, so the lost bytes are not retried. The
    // false result is what the callers turn into an error.
    const bool written = DeviceWrite(*m_file, m_buffer.data(), size) == size;
    m_buffer.clear();
    return written;
}

int64_t TSafeFileStream::Write(const void* buffer, int64_t count) {
    if (m_committed || count <= 0)
        return 0;
    // For example, with 60 KiB buffered, a 10 KiB write flushes first and is then buffered. A
    // write of 64 KiB or more goes to the device whole after the flush.
    if (int64_t(m_buffer.size()) + count > kBufferSize && !FlushBuffer())
        return 0;
    if (count >= kBufferSize)
        return DeviceWrite(*m_file, buffer, count);
    const auto* bytes = static_cast<const char*>(buffer);
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    return count;
}

QString TSafeFileStream::WriteErrorMessage() const {
    return DeviceWriteErrorMessage(*m_file, m_fileName);
}

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (m_committed)
        return 0;
    // Asking for the position does not flush. It adds the buffered bytes to the device position
    // instead.
    if (offset == 0 && origin == TSeekOrigin::soCurrent)
        return m_file->pos() + int64_t(m_buffer.size());
    if (!FlushBuffer())
        throw EWriteError(WriteErrorMessage());
    return DeviceSeek(*m_file, offset, origin);
}

void TSafeFileStream::SetSize(int64_t newSize) {
    if (m_committed)
        throw EWriteError(
            QStringLiteral("Cannot set the size of \"%1\". The file is closed").arg(m_fileName));
    if (!FlushBuffer())
        throw EWriteError(WriteErrorMessage());
    DeviceSetSize(*m_file, m_fileName, newSize);
}

int64_t TSafeFileStream::Size() {
    if (m_committed)
        return 0;
    // Buffered bytes count toward the size, since the device has not seen them yet.
    return std::max(m_file->size(), m_file->pos() + int64_t(m_buffer.size()));
}

void TSafeFileStream::Finish() {
    if (m_committed)
        return;
    // The device's error state is tested too, so a failure recorded by an earlier write is still
    // reported.
    if (!FlushBuffer() || !m_file->flush() || m_file->error() != QFileDevice::NoError)
        throw EWriteError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, m_file->errorString()));
}

void TSafeFileStream::Commit() {
    if (m_committed)
        return;
    Finish();
    // Set before the rename, so even when the rename fails the stream refuses further writes and
    // the destructor does not cancel.
    m_committed = true;
    if (!m_file->commit())
        throw EWriteError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, m_file->errorString()));
}

} // namespace corvane
