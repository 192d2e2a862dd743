/*
 * Wraps a QFile as a TStream. The constructor chooses Qt open flags from the mode and turns each
 * failure into an EFOpenError or EFCreateError. Read, write, seek and resize forward to the free
 * Device functions, which hold the shared logic. A write returns how many bytes it completed, and
 * WriteErrorMessage reports either the device's error or, when Qt records none, an incomplete
 * write.
 */
#include "foundation/io/file_stream.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace corvane {

TFileStream::TFileStream(const QString& fileName, TFileMode mode)
    : m_fileName(fileName), m_file(std::make_unique<QFile>(fileName)) {
    if (mode == TFileMode::fmCreate) {
        // Truncate empties an existing file, and ReadWrite creates a missing one. Unbuffered sends
        // writes straight to the system.
        if (!m_file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(fileName, m_file->errorString()));
        return;
    }
    const QFileInfo info(fileName);
    // These checks run before opening, so a FIFO or device is never opened.
    if (info.exists() && !info.isFile())
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(fileName));
    if (!info.exists())
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(fileName));
    const QIODevice::OpenMode qtMode = mode == TFileMode::fmOpenRead    ? QIODevice::ReadOnly
                                       : mode == TFileMode::fmOpenWrite ? QIODevice::WriteOnly
                                                                        : QIODevice::ReadWrite;
    // Read mode adds nothing, since NotOpen is zero. The write modes add ExistingOnly, so they
    // never create a file, and Unbuffered.
    if (!m_file->open(qtMode | (mode == TFileMode::fmOpenRead
                                    ? QIODevice::NotOpen
                                    : QIODevice::ExistingOnly | QIODevice::Unbuffered)))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, m_file->errorString()));
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    const qint64 n = m_file->read(static_cast<char*>(buffer), count);
    // Qt's -1 error result becomes 0, which looks the same as end of data.
    return n < 0 ? 0 : n;
}

int64_t DeviceWrite(QFileDevice& file, const void* buffer, int64_t count) {
    // The rest of a write that the system cut short is tried again: the second try fails with
    // the system's reason (a full disk), which a short count alone does not give.
    const auto* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const qint64 n = file.write(bytes + done, count - done);
        // A zero or negative result stops the loop, leaving done short of count; nothing is thrown
        // here.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

QString DeviceWriteErrorMessage(const QFileDevice& file, const QString& fileName) {
    // An empty error state with a short count still needs a reason in the message.
    const QString reason = file.error() == QFileDevice::NoError
                               ? QStringLiteral("The write was incomplete")
                               : file.errorString();
    return QStringLiteral("Stream write error in file \"%1\". %2").arg(fileName, reason);
}

int64_t DeviceSeek(QFileDevice& file, int64_t offset, TSeekOrigin origin) {
    int64_t target = offset;
    // For example, soCurrent at position 100 with offset -30 targets 70.
    if (origin == TSeekOrigin::soCurrent)
        target = file.pos() + offset;
    else if (origin == TSeekOrigin::soEnd)
        target = file.size() + offset;
    // A negative target or a failed seek leaves the position unchanged and returns it, so the
    // result differs from the target asked for.
    if (target < 0 || !file.seek(target))
        return file.pos();
    return target;
}

void DeviceSetSize(QFileDevice& file, const QString& fileName, int64_t newSize) {
    const int64_t pos = file.pos();
    if (!file.resize(newSize))
        throw EWriteError(
            QStringLiteral("Cannot set the size of \"%1\". %2").arg(fileName, file.errorString()));
    // After shrinking below the current position, the position moves to the new end: position 500
    // with newSize 200 seeks to 200.
    if (pos > newSize)
        file.seek(newSize);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    return DeviceWrite(*m_file, buffer, count);
}

QString TFileStream::WriteErrorMessage() const {
    return DeviceWriteErrorMessage(*m_file, m_fileName);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    return DeviceSeek(*m_file, offset, origin);
}

void TFileStream::SetSize(int64_t newSize) {
    DeviceSetSize(*m_file, m_fileName, newSize);
}

int64_t TFileStream::Size() {
    return m_file->size();
}

TDateTime TFileStream::Age() const {
    const QDateTime modified = QFileInfo(*m_file).lastModified();
    // An unavailable modification time gives 0.
    if (!modified.isValid())
        return 0;
    // The origin uses the same time spec as the file time, so no zone offset enters the
    // difference.
    const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0), modified.timeSpec());
    return origin.msecsTo(modified) / kMSecsPerDay;
}

} // namespace corvane
