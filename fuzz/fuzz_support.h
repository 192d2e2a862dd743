#pragma once

#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The fuzz target of every <name>_fuzz.cpp: the reader under test gets the input; what the reader
// raises for a bad input is caught, anything else (a crash, a sanitizer report, a foreign
// exception, a hang) is a fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace corvane::fuzz {

// The target's seed inputs, made with the system's own writers; scripts/fuzz.sh writes them to
// fuzz/corpus/<name>/ and the replay test runs them too.
std::vector<QByteArray> FuzzSeeds();

// An input that stands for several files holds them one after another, split by this line.
inline const QByteArray kPartSeparator = QByteArrayLiteral("\n=corvane-part=\n");

// Exactly count parts; missing ones are empty, extra separators stay in the last part.
inline std::vector<QByteArray> SplitParts(const uint8_t* data, size_t size, size_t count) {
    const QByteArray all =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() + 1 < count) {
        const qsizetype at = all.indexOf(kPartSeparator, from);
        if (at < 0)
            break;
        parts.push_back(all.mid(from, at - from));
        from = at + kPartSeparator.size();
    }
    parts.push_back(all.mid(from));
    parts.resize(count);
    return parts;
}

inline QByteArray JoinParts(const std::vector<QByteArray>& parts) {
    QByteArray all;
    for (size_t i = 0; i < parts.size(); ++i)
        all += (i ? kPartSeparator : QByteArray()) + parts[i];
    return all;
}

// A streamer over memory holding size bytes of data, at position 0.
inline std::unique_ptr<TStreamer> MemoryStreamer(const uint8_t* data = nullptr, size_t size = 0) {
    auto s = std::make_unique<TStreamer>(std::make_unique<TMemStream>(0));
    if (size > 0)
        s->WriteBuffer(data, int64_t(size));
    s->SetPosition(0);
    return s;
}

// MemoryStreamer at a stream version, for a record whose layout depends on it.
inline std::unique_ptr<TStreamer> VersionedStreamer(int32_t version, const uint8_t* data = nullptr,
                                                    size_t size = 0) {
    auto s = MemoryStreamer(data, size);
    s->Version = version;
    return s;
}

// Every byte the streamer holds, as a seed is made of what a writer wrote.
inline QByteArray StreamerBytes(TStreamer& s) {
    QByteArray bytes(qsizetype(s.Size()), Qt::Uninitialized);
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// A file of this process's own folder.
inline QString InputPath(const QString& name) {
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(name);
}

// The file of InputPath holding bytes; empty bytes leave no file, so that a missing companion
// file is tried too.
inline QString InputFile(const QString& name, const QByteArray& bytes) {
    const QString path = InputPath(name);
    QFile::remove(path);
    if (!bytes.isEmpty()) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    return path;
}

// The bytes of a file written by one of the system's writers.
inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace corvane::fuzz
