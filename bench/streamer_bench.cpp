// Streamer throughput on 64 MiB: doubles (8-byte and the 10-byte legacy form), wide and ANSI
// strings, written to and read from a memory stream, and the scrambling of map files. Writes go
// over a stream that already holds 64 MiB, so that the figures do not count the first touch of
// fresh memory (BM_WriteFreshStream shows that cost).
#include "foundation/io/mem_stream.h"
#include "foundation/io/scramble.h"
#include "foundation/io/streamer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

constexpr int64_t kTotalBytes = int64_t(64) << 20;
constexpr int kAllocStep = 1 << 20;

std::unique_ptr<TStreamer> NewMemoryStreamer() {
    return std::make_unique<TStreamer>(std::make_unique<TMemStream>(kAllocStep));
}

void WriteDoubles(TStreamer& s, int64_t count) {
    double x = 0.5;
    for (int64_t i = 0; i < count; ++i, x += 1.25)
        s.WriteDoubleLegacy(x);
}

// range(0): the stream version, 220 for 10-byte extended values and 221 for doubles.
int ValueSize(int version) {
    return version < 221 ? 10 : 8;
}

void BM_WriteDoubles(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const int64_t count = kTotalBytes / ValueSize(version);
    auto s = NewMemoryStreamer();
    s->Version = version;
    WriteDoubles(*s, count);
    for (auto _ : state) {
        s->SetPosition(0);
        WriteDoubles(*s, count);
        benchmark::DoNotOptimize(s->Position());
    }
    state.SetBytesProcessed(state.iterations() * count * ValueSize(version));
}

void BM_ReadDoubles(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const int64_t count = kTotalBytes / ValueSize(version);
    auto s = NewMemoryStreamer();
    s->Version = version;
    WriteDoubles(*s, count);
    for (auto _ : state) {
        s->SetPosition(0);
        double sum = 0;
        for (int64_t i = 0; i < count; ++i)
            sum += s->ReadDoubleLegacy();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * ValueSize(version));
}

// range(0): 1 for wide strings, 0 for ANSI strings; 24 characters each, Polish letters included.
QString SampleText() {
    return QString::fromUtf16(u"Łódź, ul. Piotrkowska 104");
}

int64_t StringBytes(bool wide) {
    return 4 + SampleText().size() * (wide ? 2 : 1);
}

void WriteStrings(TStreamer& s, bool wide, int64_t count) {
    const QString text = SampleText();
    for (int64_t i = 0; i < count; ++i)
        wide ? s.WriteWidestring(text) : s.WriteANSIString(text);
}

void BM_WriteStrings(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    const int64_t count = kTotalBytes / StringBytes(wide);
    auto s = NewMemoryStreamer();
    WriteStrings(*s, wide, count);
    for (auto _ : state) {
        s->SetPosition(0);
        WriteStrings(*s, wide, count);
        benchmark::DoNotOptimize(s->Position());
    }
    state.SetBytesProcessed(state.iterations() * count * StringBytes(wide));
}

void BM_ReadStrings(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    const int64_t count = kTotalBytes / StringBytes(wide);
    auto s = NewMemoryStreamer();
    WriteStrings(*s, wide, count);
    for (auto _ : state) {
        s->SetPosition(0);
        qsizetype total = 0;
        for (int64_t i = 0; i < count; ++i)
            total += (wide ? s->ReadWidestring() : s->ReadANSIString()).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * count * StringBytes(wide));
}

std::vector<uint8_t> SampleBytes() {
    std::vector<uint8_t> data(static_cast<size_t>(kTotalBytes));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    return data;
}

// range(0): 1 scrambles, 0 unscrambles; the whole 64 MiB as one buffer.
void BM_Scramble(benchmark::State& state) {
    const bool scrambling = state.range(0) != 0;
    const std::vector<uint8_t> in = SampleBytes();
    std::vector<uint8_t> out(in.size());
    const QByteArray password("map password");
    for (auto _ : state) {
        if (scrambling)
            ScrambleBytes(in.data(), out.data(), in.size(), password);
        else
            UnscrambleBytes(in.data(), out.data(), in.size(), password);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
}

// A scrambled map written and read in 64 KiB records through the streamer.
void BM_ScrambledStreamer(benchmark::State& state) {
    constexpr int64_t kRecord = 64 << 10;
    const bool writing = state.range(0) != 0;
    const std::vector<uint8_t> data = SampleBytes();
    auto stored = NewMemoryStreamer();
    stored->SetPass("map password");
    for (int64_t off = 0; off < kTotalBytes; off += kRecord)
        stored->WriteBuffer(data.data() + off, kRecord);
    std::vector<uint8_t> back(data.size());
    for (auto _ : state) {
        stored->SetPosition(0);
        if (writing) {
            for (int64_t off = 0; off < kTotalBytes; off += kRecord)
                stored->WriteBuffer(data.data() + off, kRecord);
            benchmark::DoNotOptimize(stored->Position());
        } else {
            for (int64_t off = 0; off < kTotalBytes; off += kRecord)
                stored->ReadBuffer(back.data() + off, kRecord);
            benchmark::DoNotOptimize(back.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
}

// Doubles written to a new memory stream each time: growing the block and touching its pages.
void BM_WriteFreshStream(benchmark::State& state) {
    const int64_t count = kTotalBytes / 8;
    for (auto _ : state) {
        auto s = NewMemoryStreamer();
        s->Version = 221;
        WriteDoubles(*s, count);
        benchmark::DoNotOptimize(s->Position());
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
}

} // namespace

BENCHMARK(BM_WriteDoubles)->Arg(221)->Arg(220)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDoubles)->Arg(221)->Arg(220)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStrings)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStrings)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scramble)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrambledStreamer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFreshStream)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
