#pragma once

#include "foundation/core/date_time.h"
#include "foundation/io/stream.h"

#include <QString>

#include <memory>

class QFile;
class QFileDevice;

namespace corvane {

CORVANE_DECLARE_EXCEPTION(EFOpenError, EStreamError);
CORVANE_DECLARE_EXCEPTION(EFCreateError, EStreamError);

// The stream operations over an open Qt file, shared by the file streams.
int64_t DeviceWrite(QFileDevice& file, const void* buffer, int64_t count);
// The write error's message with the file's name and the system's reason.
QString DeviceWriteErrorMessage(const QFileDevice& file, const QString& fileName);
int64_t DeviceSeek(QFileDevice& file, int64_t offset, TSeekOrigin origin);
void DeviceSetSize(QFileDevice& file, const QString& fileName, int64_t newSize);

enum class TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

// A stream over a file. Opening for reading accepts only regular files, never a FIFO or a device,
// whose reads could block or never end. Writes go straight to the system, so a failed one is
// reported by the write itself and closing has nothing left to write.
class TFileStream : public TStream {
public:
    TFileStream(const QString& fileName, TFileMode mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int64_t Size() override;

    const QString& FileName() const { return m_fileName; }
    // The file's last-write time.
    TDateTime Age() const;

protected:
    QString WriteErrorMessage() const override;

private:
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
};

} // namespace corvane
