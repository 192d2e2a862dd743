/*
 * Writes a file through QSaveFile, which replaces the target only when Commit succeeds, and
 * cancels the write if the stream is destroyed uncommitted. After Commit, Write, Seek and Size
 * give 0 and SetSize throws. Read always gives 0.
 */
#include "foundation/safe_file_stream.h"

#include "foundation/file_stream.h"

#include <QSaveFile>

namespace corvane {

TSafeFileStream::TSafeFileStream(const QString& fileName)
    : m_fileName(fileName), m_file(std::make_unique<QSaveFile>(fileName)) {
    if (!m_file->open(QIODevice::WriteOnly))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, m_file->errorString()));
}

TSafeFileStream::~TSafeFileStream() {
    // Uncommitted data is discarded, leaving any existing target file as it was.
    if (!m_committed)
        m_file->cancelWriting();
}

int64_t TSafeFileStream::Read(void*, int64_t) {
    return 0;
}

int64_t TSafeFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || m_committed)
        return 0;
    const qint64 n = m_file->write(static_cast<const char*>(buffer), count);
    // A failed write counts as zero bytes, not an error.
    return n < 0 ? 0 : n;
}

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (m_committed)
        return 0;
    int64_t target = offset;
    // Example: at position 10, offset -4 from soCurrent seeks to 6.
    if (origin == TSeekOrigin::soCurrent)
        target = m_file->pos() + offset;
    else if (origin == TSeekOrigin::soEnd)
        target = m_file->size() + offset;
    // A negative or refused target leaves the position unchanged and returns it.
    if (target < 0 || !m_file->seek(target))
        return m_file->pos();
    return target;
}

void TSafeFileStream::SetSize(int64_t newSize) {
    const int64_t pos = m_file->pos();
    if (m_committed || !m_file->resize(newSize))
        throw EWriteError(QStringLiteral("Cannot set the size of \"%1\". %2")
                              .arg(m_fileName, m_file->errorString()));
    if (pos > newSize)
        m_file->seek(newSize);
}

int64_t TSafeFileStream::Size() {
    return m_committed ? 0 : m_file->size();
}

void TSafeFileStream::Commit() {
    if (m_committed)
        return;
    // Marked first, so a failed commit is not retried.
    m_committed = true;
    if (!m_file->commit())
        throw EWriteError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, m_file->errorString()));
}

} // namespace corvane
