#pragma once

#include "foundation/io/stream.h"

#include <QString>

#include <memory>
#include <vector>

class QSaveFile;

namespace corvane {

// A new file written under a temporary name in its target's folder. Commit renames it over the
// target only when everything was written, so a failed save never destroys the file that was
// there; a stream destroyed without Commit removes its temporary file and leaves the target alone.
// Write-only: reading gives nothing.
class TSafeFileStream : public TStream {
public:
    // EFCreateError when the temporary file cannot be created.
    explicit TSafeFileStream(const QString& fileName);
    ~TSafeFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int64_t Size() override;

    const QString& FileName() const { return m_fileName; }
    // Writes out everything written so far, still under the temporary name: EWriteError when a
    // write failed. Files saved as a set are all finished before any is put in place.
    void Finish();
    // Finishes the file and puts it in place of the target; EWriteError when a write failed or
    // the rename did.
    void Commit();
    bool Committed() const { return m_committed; }

protected:
    QString WriteErrorMessage() const override;

private:
    // Writes out the buffered bytes; false when the system refused some.
    bool FlushBuffer();

    QString m_fileName;
    std::unique_ptr<QSaveFile> m_file;
    std::vector<char> m_buffer;
    bool m_committed = false;
};

} // namespace corvane
