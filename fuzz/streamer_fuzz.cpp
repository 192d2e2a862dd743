/*
 * Fuzzes the streamer's typed reads over a memory stream. The first input byte picks a format
 * version, the second decides whether a password is set, and the rest is a run of operation bytes,
 * each followed by the value its read takes. TOp ties the dispatch in Read to the seeds: a seed
 * writes each operation's byte and then the value with the matching writer, so it replays as a
 * clean walk through every read. The loop runs until the stream ends or a read throws Exception.
 */
#include "fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"

#include <memory>

namespace {

// The format versions that change how the streamer reads.
constexpr int32_t kVersions[] = {0, 100, 219, 220, 221};

// What each operation byte reads; the seeds write the same.
enum TOp : uint8_t {
    opByte,
    opWord,
    opInteger,
    opLongword,
    opInt64,
    opSingle,
    opDouble,
    opDoubleLegacy,
    opCoordPoint,
    opCoordBox,
    opANSIBytes,
    opANSIString,
    opWidestring,
    opString,
    opVariant,
    opAsText,
    opAsMemo,
    // Kept last as the count of operations, which is 17. Read reduces any byte modulo it, so byte
    // 20 selects 20 % 17 = 3, opLongword.
    opCount
};

void Read(corvane::TStreamer& s, uint8_t op) {
    switch (op % opCount) {
    case opByte:
        s.ReadByte();
        break;
    case opWord:
        s.ReadWord();
        break;
    case opInteger:
        s.ReadInteger();
        break;
    case opLongword:
        s.ReadLongword();
        break;
    case opInt64:
        s.ReadInt64();
        break;
    case opSingle:
        s.ReadSingle();
        break;
    case opDouble:
        s.ReadDouble();
        break;
    case opDoubleLegacy:
        s.ReadDoubleLegacy();
        break;
    case opCoordPoint:
        s.ReadCoordPoint();
        break;
    case opCoordBox:
        s.ReadCoordBox();
        break;
    case opANSIBytes:
        s.ReadANSIBytes();
        break;
    case opANSIString:
        s.ReadANSIString();
        break;
    case opWidestring:
        s.ReadWidestring();
        break;
    case opString:
        // ReadString takes 220 here whatever Version the streamer holds; the seeds write this
        // value with WriteWidestring.
        s.ReadString(220);
        break;
    case opVariant:
        // The variant is turned into text, so whatever kind was read is also formatted.
        s.ReadVariant().ToText();
        break;
    case opAsText:
        s.ReadAsText();
        break;
    case opAsMemo:
        s.ReadAsMemo();
        break;
    }
}

} // namespace

// The streamer's reads in the order the input asks: a version byte, a byte whose low bit sets a
// password, then operation bytes each followed by what it reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 2)
        return 0;
    // The streamer sees only the bytes after the two option bytes.
    auto s = fuzz::MemoryStreamer(data + 2, size - 2);
    // The version byte is reduced modulo five; byte 7, for example, picks kVersions[2] = 219.
    s->Version = kVersions[data[0] % std::size(kVersions)];
    try {
        while (!s->Eof()) {
            const uint8_t op = s->ReadByte();
            // The password is set only after the operation byte is read and cleared after its
            // value, so only values are read with it, the same way the seeds' op lambda writes
            // them.
            if (data[1] & 1)
                s->SetPass(QByteArrayLiteral("hasło"));
            Read(*s, op);
            s->SetPass({});
        }
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    std::vector<QByteArray> seeds;
    // One seed per version and password choice, ten in all.
    for (uint8_t version = 0; version < std::size(kVersions); ++version) {
        for (uint8_t scrambled : {0, 1}) {
            auto s = fuzz::MemoryStreamer();
            s->Version = kVersions[version];
            // Clears the password before writing the operation byte and sets it afterwards,
            // matching the target, which reads operation bytes without the password.
            auto op = [&](TOp o) {
                s->SetPass({});
                s->WriteByte(o);
                if (scrambled)
                    s->SetPass(QByteArrayLiteral("hasło"));
            };
            // Each comma expression writes the operation byte and then its value, in the order the
            // target reads them.
            op(opByte), s->WriteByte(0xA5);
            op(opWord), s->WriteWord(0xBEEF);
            op(opInteger), s->WriteInteger(-7);
            op(opLongword), s->WriteLongword(0xFFFFFFF0u);
            op(opInt64), s->WriteInt64(int64_t(1) << 40);
            op(opSingle), s->WriteSingle(1.25f);
            op(opDouble), s->WriteDouble(-2.5e-300);
            op(opDoubleLegacy), s->WriteDoubleLegacy(6371.007);
            op(opCoordPoint), s->WriteCoordPoint({0.25, -1});
            op(opCoordBox), s->WriteCoordBox({{0, 0}, {1, 1}});
            op(opANSIBytes), s->WriteANSIBytes(QByteArrayLiteral("bajty"));
            op(opANSIString), s->WriteANSIString(QStringLiteral("żółw"));
            op(opWidestring), s->WriteWidestring(QStringLiteral("Łódź"));
            // The value for opString, which the target reads with ReadString(220), is written with
            // WriteWidestring.
            op(opString), s->WriteWidestring(QStringLiteral("nazwa"));
            // Eight variants of different kinds, each after its own opVariant byte.
            for (const TVariant& v :
                 {TVariant::Null(), TVariant(int32_t(3)), TVariant(2.5), TVariant(true),
                  TVariant(int64_t(-1)), TVariant::FromDate(45000.5), TVariant(QStringLiteral("ą")),
                  TVariant::FromAnsiString("ansi")})
                op(opVariant), s->WriteVariant(v);
            op(opAsText), s->WriteAsWideText(QStringLiteral("pole\t"));
            op(opAsMemo), s->WriteAsWideText(QStringLiteral("\"a \"\"b\"\"\"\tc"));
            s->SetPass({});
            // The first byte is the index into kVersions, not the version itself, because the
            // target reads it as an index modulo std::size(kVersions).
            seeds.push_back(QByteArray(1, char(version)) + char(scrambled) + StreamerBytes(*s));
        }
    }
    return seeds;
}

} // namespace corvane::fuzz
