#include "foundation/io/file_stream.h"
#include "foundation/io/safe_file_stream.h"
#include "foundation/io/streamer.h"
#include "support/small_disk.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The message of the write error that work raises; empty when it raises none.
QString WriteErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const EWriteError& e) {
        return e.Message();
    }
    return QString();
}

void ExpectNamesFileAndReason(const QString& message, const QString& fileName) {
    EXPECT_TRUE(message.startsWith(u"Stream write error") ||
                message.startsWith(u"Cannot write file"))
        << message.toStdString();
    EXPECT_TRUE(message.contains(u'"' + fileName + u'"')) << message.toStdString();
    EXPECT_TRUE(message.contains(u"No space left on device")) << message.toStdString();
}

// A device that refuses every write: the first write fails, not the close.
TEST(FileStreamWriteErrors, AFullDeviceNamesTheFileAndTheReason) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    const QString full = QStringLiteral("/dev/full");
    TFileStream file(full, TFileMode::fmCreate);
    const QString message = WriteErrorOf([&] { file.WriteBuffer("x", 1); });
    EXPECT_TRUE(message.startsWith(u"Stream write error")) << message.toStdString();
    ExpectNamesFileAndReason(message, full);

    TStreamer streamer(std::make_unique<TFileStream>(full, TFileMode::fmCreate));
    ExpectNamesFileAndReason(WriteErrorOf([&] { streamer.WriteInteger(7); }), full);
}

// A save that fills the disk, by one large write or by many small ones (which fail when the
// buffer is written out, in a later write or at the commit), leaves the previous file whole.
TEST(FileStreamWriteErrors, AFullDiskKeepsThePreviousFileAndNoTemporary) {
    CORVANE_SMALL_DISK(disk);
    const QString name = disk.FilePath(QStringLiteral("table.dbf"));
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    const QByteArray block(1000, 'z');
    for (int pieces : {1, 100}) {
        const QByteArray piece = block.repeated(100 / pieces);
        const QString message = WriteErrorOf([&] {
            TSafeFileStream file(name);
            for (int i = 0; i < pieces; ++i)
                file.WriteBuffer(piece.constData(), piece.size());
            file.Commit();
        });
        if (pieces == 1) {
            EXPECT_TRUE(message.startsWith(u"Stream write error")) << message.toStdString();
        }
        ExpectNamesFileAndReason(message, name);
        EXPECT_EQ(Contents(name), QByteArray("previous")) << pieces;
        EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("table.dbf")}) << pieces;
    }
}

} // namespace
} // namespace corvane
