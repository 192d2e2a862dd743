#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace corvane::testing {

// A folder on a file system of 64 KiB, so that a larger write fails with "No space left on
// device". Mounting needs root (the test command runs as root); elsewhere Why() says why not.
class TSmallDisk {
public:
    TSmallDisk() {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder to mount on");
            return;
        }
        const QByteArray at = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0)
            m_why = QStringLiteral("cannot mount a small tmpfs (root only): %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            m_mounted = true;
    }
    ~TSmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const QString& Why() const { return m_why; }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // Takes what space is left with a file named "filler", so that the next write fails.
    void Fill() const {
        QFile f(FilePath(QStringLiteral("filler")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

} // namespace corvane::testing

// Declares var as a mounted small disk, or skips the test with the reason it cannot be had.
#define CORVANE_SMALL_DISK(var)                                                                    \
    ::corvane::testing::TSmallDisk var;                                                            \
    if (!var.Mounted()) {                                                                          \
        GTEST_SKIP() << var.Why().toStdString();                                                   \
    }
