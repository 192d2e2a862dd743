#include "foundation/io/safe_file_stream.h"

#include "foundation/io/file_stream.h"

#include <QSaveFile>

namespace corvane {

TSafeFileStream::TSafeFileStream(const QString& fileName)
    : m_fileName(fileName), m_file(std::make_unique<QSaveFile>(fileName)) {
    if (!m_file->open(QIODevice::WriteOnly))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, m_file->errorString()));
}

TSafeFileStream::~TSafeFileStream() {
    if (!m_committed)
        m_file->cancelWriting();
}

int64_t TSafeFileStream::Read(void*, int64_t) {
    return 0;
}

int64_t TSafeFileStream::Write(const void* buffer, int64_t count) {
    return m_committed ? 0 : DeviceWrite(*m_file, buffer, count);
}

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    return m_committed ? 0 : DeviceSeek(*m_file, offset, origin);
}

void TSafeFileStream::SetSize(int64_t newSize) {
    if (m_committed)
        throw EWriteError(
            QStringLiteral("Cannot set the size of \"%1\". The file is closed").arg(m_fileName));
    DeviceSetSize(*m_file, m_fileName, newSize);
}

int64_t TSafeFileStream::Size() {
    return m_committed ? 0 : m_file->size();
}

void TSafeFileStream::Finish() {
    if (m_committed)
        return;
    if (!m_file->flush() || m_file->error() != QFileDevice::NoError)
        throw EWriteError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, m_file->errorString()));
}

void TSafeFileStream::Commit() {
    if (m_committed)
        return;
    Finish();
    m_committed = true;
    if (!m_file->commit())
        throw EWriteError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, m_file->errorString()));
}

} // namespace corvane
