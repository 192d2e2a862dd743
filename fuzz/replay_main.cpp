// Runs a fuzz target without libFuzzer, so that any compiler's sanitizer build replays the seed
// corpus and the inputs of the faults found so far:
//   <name>_fuzz_replay [PATH...]      every file named and every file of every folder named, and
//                                     the target's own seeds
//   <name>_fuzz_replay --seeds DIR    writes the seeds to DIR as seed-NN, replacing the old ones
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

int Replay(const QByteArray& input) {
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                                  static_cast<size_t>(input.size()));
}

int WriteSeeds(const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    for (const QString& old : dir.entryList({QStringLiteral("seed-*")}, QDir::Files))
        dir.remove(old);
    const std::vector<QByteArray> seeds = corvane::fuzz::FuzzSeeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        QFile f(dir.filePath(QStringLiteral("seed-%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(seeds[i]) != seeds[i].size())
            return 1;
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), qPrintable(folder));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0)
        return WriteSeeds(QString::fromLocal8Bit(argv[2]));
    int count = 0;
    for (const QByteArray& seed : corvane::fuzz::FuzzSeeds()) {
        Replay(seed);
        ++count;
    }
    for (int i = 1; i < argc; ++i) {
        const QFileInfo arg(QString::fromLocal8Bit(argv[i]));
        QStringList files;
        if (arg.isDir()) {
            for (const QFileInfo& f : QDir(arg.filePath()).entryInfoList(QDir::Files, QDir::Name))
                files << f.filePath();
        } else if (arg.exists()) {
            files << arg.filePath();
        }
        for (const QString& name : files) {
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "Cannot read %s\n", qPrintable(name));
                return 1;
            }
            std::printf("%s\n", qPrintable(name));
            std::fflush(stdout);
            Replay(f.readAll());
            ++count;
        }
    }
    std::printf("%d inputs replayed\n", count);
    return 0;
}
