/*
 * Tests TStreamer, which reads and writes little-endian primitives, version-dependent doubles and
 * strings, typed variants and tab-separated text over a stream it owns. Most tests write through a
 * TFixture, compare the underlying TBytesStream's bytes in hex, then rewind with SetPosition(0)
 * and read the same values back until Eof. Short or oversized input must raise EReadError. A
 * password set with SetPass scrambles each WriteBuffer call on its own, so reads must repeat the
 * same buffer boundaries. File streams are checked for their size on disk and for the errors
 * raised when opening fails.
 */
#include "foundation/io/streamer.h"

#include "foundation/bytes_stream.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/scramble.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace corvane {
namespace {

// A streamer over a byte stream that the test keeps a view of.
struct TFixture {
    // Points into the stream handed to Streamer, so it is valid only while Streamer keeps that
    // stream.
    TBytesStream* Bytes;
    TStreamer Streamer;

    explicit TFixture(QByteArray initial = {})
        : TFixture(std::make_unique<TBytesStream>(std::move(initial))) {}

    // Space-separated lowercase hex pairs, the format every expected string in these tests uses.
    QByteArray Hex() const { return Bytes->Bytes.toHex(' '); }

private:
    // Bytes must stay declared before Streamer: members initialise in declaration order, so
    // s.get() is read before s is moved away.
    explicit TFixture(std::unique_ptr<TBytesStream> s) : Bytes(s.get()), Streamer(std::move(s)) {}
};

TEST(Streamer, LegacyDoublesFollowTheVersion) {
    struct Case {
        int32_t version;
        const char* hex;
    };
    // At versions up to 220 a double takes ten bytes, and from 221 the eight-byte IEEE form, so
    // the same 1.0 shows both layouts.
    const Case cases[] = {{0, "00 00 00 00 00 00 00 80 ff 3f"},
                          {220, "00 00 00 00 00 00 00 80 ff 3f"},
                          {221, "00 00 00 00 00 00 f0 3f"},
                          {230, "00 00 00 00 00 00 f0 3f"}};
    for (const Case& c : cases) {
        TFixture f;
        f.Streamer.Version = c.version;
        f.Streamer.WriteDoubleLegacy(1.0);
        EXPECT_EQ(f.Hex(), QByteArray(c.hex)) << c.version;
        // The point is written after the hex check, so only the single double is compared, but
        // every value must still read back at each version.
        f.Streamer.WriteDoublePointLegacy({-2.5, 1e300});
        f.Streamer.SetPosition(0);
        EXPECT_EQ(f.Streamer.ReadDoubleLegacy(), 1.0);
        EXPECT_EQ(f.Streamer.ReadDoublePointLegacy(), (TDoublePoint{-2.5, 1e300}));
        EXPECT_TRUE(f.Streamer.Eof());
    }
}

TEST(Streamer, PrimitivesAreLittleEndian) {
    TFixture f;
    TStreamer& s = f.Streamer;
    s.WriteByte(0x12);
    s.WriteWord(0x3456);
    s.WriteInteger(-2);
    s.WriteLongword(0x89ABCDEF);
    s.WriteInt64(0x0102030405060708);
    s.WriteSingle(1.0f);
    s.WriteDouble(-0.0);
    // Each value appears lowest byte first: 0x3456 as 56 34, -2 as fe ff ff ff, and -0.0 as seven
    // zeros then 80, its sign bit.
    EXPECT_EQ(f.Hex(), QByteArray("12 56 34 fe ff ff ff ef cd ab 89 08 07 06 05 04 03 02 01 "
                                  "00 00 80 3f 00 00 00 00 00 00 00 80"));
    s.WriteCoordPoint({1, 2});
    s.WriteCoordBox({{3, 4}, {5, 6}});
    s.SetPosition(0);
    EXPECT_EQ(s.ReadByte(), 0x12);
    EXPECT_EQ(s.ReadWord(), 0x3456);
    EXPECT_EQ(s.ReadInteger(), -2);
    EXPECT_EQ(s.ReadLongword(), 0x89ABCDEFu);
    EXPECT_EQ(s.ReadInt64(), 0x0102030405060708);
    EXPECT_EQ(s.ReadSingle(), 1.0f);
    // -0.0 compares equal to 0.0, so only the sign bit shows it survived.
    EXPECT_TRUE(std::signbit(s.ReadDouble()));
    EXPECT_EQ(s.ReadCoordPoint(), (TDoublePoint{1, 2}));
    EXPECT_EQ(s.ReadCoordBox(), (TDoubleBox{{3, 4}, {5, 6}}));
    EXPECT_TRUE(s.Eof());
}

TEST(Streamer, StringPrefixesAtVersions219To221) {
    const QString text = QString::fromUtf16(u"Łódź");
    TFixture ansi;
    ansi.Streamer.WriteANSIString(text);
    // A four-byte length of 4, then one byte per character; the wide form writes the same
    // character count, then two bytes each.
    EXPECT_EQ(ansi.Hex(), QByteArray("04 00 00 00 a3 f3 64 9f"));
    TFixture wide;
    wide.Streamer.WriteWidestring(text);
    EXPECT_EQ(wide.Hex(), QByteArray("04 00 00 00 41 01 f3 00 64 00 7a 01"));
    TFixture empty;
    empty.Streamer.WriteANSIString(QString());
    // An empty string is just a zero length and reads back as a null QString.
    EXPECT_EQ(empty.Hex(), QByteArray("00 00 00 00"));
    empty.Streamer.SetPosition(0);
    EXPECT_EQ(empty.Streamer.ReadANSIString(), QString());

    struct Case {
        int32_t version;
        const TFixture* source;
    };
    // ReadString chooses the format from Version: at 219 it reads the ANSI bytes, at 220 and 221
    // the wide ones, and each must decode to the same text and leave nothing unread.
    const Case cases[] = {{219, &ansi}, {220, &wide}, {221, &wide}};
    for (const Case& c : cases) {
        TFixture f(c.source->Bytes->Bytes);
        f.Streamer.Version = c.version;
        EXPECT_EQ(f.Streamer.ReadString(220), text) << c.version;
        EXPECT_TRUE(f.Streamer.Eof());
    }

    // A length of -1 reads as an empty string rather than raising.
    TFixture negative(QByteArray::fromHex("ffffffff"));
    EXPECT_EQ(negative.Streamer.ReadWidestring(), QString());
}

TEST(Streamer, VariantsByType) {
    struct Case {
        TVariant v;
        const char* hex;
    };
    // Each variant is a two-byte little-endian type tag followed by its payload; booleans take two
    // bytes with true as ff ff, and both string tags carry a four-byte length before their
    // characters.
    const Case cases[] = {
        {TVariant(true), "0b 00 ff ff"},
        {TVariant(false), "0b 00 00 00"},
        {TVariant(5), "03 00 05 00 00 00"},
        {TVariant::Null(), "01 00"},
        {TVariant(), "00 00"},
        {TVariant::FromSmallint(-2), "02 00 fe ff"},
        {TVariant(1.0f), "04 00 00 00 80 3f"},
        {TVariant(1.0), "05 00 00 00 00 00 00 00 f0 3f"},
        {TVariant::FromCurrencyScaled(15000), "06 00 98 3a 00 00 00 00 00 00"},
        {TVariant::FromDate(2.0), "07 00 00 00 00 00 00 00 00 40"},
        {TVariant::FromByte(200), "11 00 c8"},
        {TVariant::FromWord(0xABCD), "12 00 cd ab"},
        {TVariant::FromLongWord(0xFFFFFFFF), "13 00 ff ff ff ff"},
        {TVariant(int64_t(-1)), "14 00 ff ff ff ff ff ff ff ff"},
        {TVariant::FromAnsiString("ab"), "00 01 02 00 00 00 61 62"},
        {TVariant(u"ł"_qs), "02 01 01 00 00 00 42 01"},
        {TVariant::FromShortInt(-1), "10 00 ff"},
        {TVariant::FromUInt64(1), "15 00 01 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        TFixture f;
        f.Streamer.WriteVariant(c.v);
        EXPECT_EQ(f.Hex(), QByteArray(c.hex)) << c.v.VarType();
        f.Streamer.SetPosition(0);
        EXPECT_EQ(f.Streamer.ReadVariant(), c.v) << c.v.VarType();
        EXPECT_TRUE(f.Streamer.Eof());
    }
    // Tag 9 appears in none of the cases above and must raise EReadError.
    TFixture unknown(QByteArray::fromHex("0900"));
    EXPECT_THROW(unknown.Streamer.ReadVariant(), EReadError);
}

TEST(Streamer, TruncatedStreamsAndHugeLengthsRaiseBeforeAllocating) {
    struct Case {
        const char* hex;
        std::function<void(TStreamer&)> read;
    };
    // Each input either ends before the value is complete or declares a length larger than the
    // bytes that follow, so the read must raise EReadError rather than try to allocate the claimed
    // size.
    const Case cases[] = {
        {"01 02 03", [](TStreamer& s) { s.ReadInteger(); }},
        {"00 00 00 00 00 00 f0", [](TStreamer& s) { s.ReadDouble(); }},
        {"00 00 00 00 00 00 00 80 ff", [](TStreamer& s) { s.ReadDoubleLegacy(); }},
        // A string that claims 2 GiB.
        {"ff ff ff 7f 61 62", [](TStreamer& s) { s.ReadANSIString(); }},
        {"00 00 00 40 61 00", [](TStreamer& s) { s.ReadWidestring(); }},
        {"ff ff ff 7f 61 00", [](TStreamer& s) { s.ReadWidestring(); }},
        {"03 00 00 00 61 62", [](TStreamer& s) { s.ReadANSIString(); }},
        {"00 01 ff ff ff 7f", [](TStreamer& s) { s.ReadVariant(); }},
        {"02 01 ff ff ff 7f", [](TStreamer& s) { s.ReadVariant(); }},
        {"05 00 00", [](TStreamer& s) { s.ReadVariant(); }},
    };
    for (const Case& c : cases) {
        TFixture f(QByteArray::fromHex(c.hex));
        EXPECT_THROW(c.read(f.Streamer), EReadError) << c.hex;
    }
}

TEST(Streamer, ScramblingRestartsWithEveryBuffer) {
    const QByteArray data("The quick brown fox jumps over the lazy dog, 0123456789");
    TFixture once;
    once.Streamer.SetPass("secret");
    once.Streamer.WriteBuffer(data.constData(), data.size());
    TFixture twice;
    twice.Streamer.SetPass("secret");
    // The same data written as a buffer of 20 bytes and then the rest; since scrambling restarts
    // with each buffer, these bytes must differ from the single write.
    twice.Streamer.WriteBuffer(data.constData(), 20);
    twice.Streamer.WriteBuffer(data.constData() + 20, data.size() - 20);
    EXPECT_NE(once.Bytes->Bytes, data);
    EXPECT_NE(once.Bytes->Bytes, twice.Bytes->Bytes);

    QByteArray back(data.size(), 0);
    once.Streamer.SetPosition(0);
    once.Streamer.ReadBuffer(back.data(), back.size());
    EXPECT_EQ(back, data);
    twice.Streamer.SetPosition(0);
    // Reading back must repeat the writer's buffer boundaries for the scrambling to line up.
    twice.Streamer.ReadBuffer(back.data(), 20);
    twice.Streamer.ReadBuffer(back.data() + 20, back.size() - 20);
    EXPECT_EQ(back, data);
    // The single-buffer output is one scrambled block, so unscrambling it whole in one call
    // returns the data.
    EXPECT_EQ(UnscrambleString(once.Bytes->Bytes, "secret"), data);

    TFixture plain;
    plain.Streamer.WriteBuffer(data.constData(), data.size());
    // With no password set, WriteBuffer stores the bytes unchanged.
    EXPECT_EQ(plain.Bytes->Bytes, data);
}

TEST(Streamer, ScrambledRecordsRoundTrip) {
    // Passwords of one byte, with embedded zero and high bytes, and longer than the data must all
    // round-trip every record kind.
    for (const QByteArray& pass : {QByteArray("k"), QByteArray("\xFF\x00\x80", 3),
                                   QByteArray("a much longer password than the data")}) {
        TFixture f;
        TStreamer& s = f.Streamer;
        s.SetPass(pass);
        s.Version = 220;
        s.WriteInteger(123456);
        s.WriteDoubleLegacy(3.25);
        s.WriteWidestring(QString::fromUtf16(u"zażółć"));
        s.WriteANSIString(QString::fromUtf16(u"gęślą"));
        s.WriteVariant(TVariant(u"jaźń"_qs));
        s.SetPosition(0);
        EXPECT_EQ(s.ReadInteger(), 123456);
        EXPECT_EQ(s.ReadDoubleLegacy(), 3.25);
        EXPECT_EQ(s.ReadString(220), QString::fromUtf16(u"zażółć"));
        EXPECT_EQ(s.ReadANSIString(), QString::fromUtf16(u"gęślą"));
        EXPECT_EQ(s.ReadVariant(), TVariant(u"jaźń"_qs));
        EXPECT_TRUE(s.Eof());
    }
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> scrambled(bytes.size()), back(bytes.size());
    ScrambleBytes(bytes.data(), scrambled.data(), bytes.size(), "pw");
    UnscrambleBytes(scrambled.data(), back.data(), back.size(), "pw");
    EXPECT_EQ(back, bytes);
    // A password differing in one byte must not restore the data.
    UnscrambleBytes(scrambled.data(), back.data(), back.size(), "pX");
    EXPECT_NE(back, bytes);
}

// Raw UTF-16 code units of the text in host byte order, two bytes per unit, as the ReadAsMemo and
// ReadAsText cases below are fed.
QByteArray Utf16(const char16_t* text) {
    const QString s = QString::fromUtf16(text);
    return QByteArray(reinterpret_cast<const char*>(s.constData()), s.size() * 2);
}

TEST(Streamer, TextCellsTestWholeCharacters) {
    struct Case {
        const char16_t* text;
        std::vector<const char16_t*> cells;
    };
    // Љ, Ċ and č have TAB, LF and CR as their low bytes.
    const Case cases[] = {
        {u"\"a\"\"b\"\tx", {u"a\"b", u"x"}},
        {u"a\tb\r\nc\td\r\n", {u"a", u"b", u"c", u"d"}},
        {u"\"a\"\r\n\"b\"\r\n", {u"a", u"b"}},
        {u"\"a\"\nb\n\"c\"\nd", {u"a", u"b", u"c", u"d"}},
        {u"\"a\"\rb", {u"a", u"b"}},
        {u"\"x\ty\nz\"\t\"\"", {u"x\ty\nz", u""}},
        {u"\t\t", {u"", u""}},
        {u"ЉĊč\t\"Љ\"\tč\r\n", {u"ЉĊč", u"Љ", u"č"}},
        {u"\"ab\"c\td", {u"abc", u"d"}},
        {u"\"open", {u"open"}},
    };
    // ReadAsMemo returns one cell per call: TAB and line breaks (CRLF, LF or CR) end a cell, a
    // doubled quote inside quotes gives one quote, text after a closing quote is appended, and an
    // unclosed quote runs to the end. Separators are matched as whole UTF-16 units, so a character
    // whose low byte equals TAB, LF or CR stays inside its cell.
    for (const Case& c : cases) {
        TFixture f(Utf16(c.text));
        for (const char16_t* cell : c.cells)
            EXPECT_EQ(f.Streamer.ReadAsMemo(), QString::fromUtf16(cell))
                << QString::fromUtf16(c.text).toStdString();
        EXPECT_TRUE(f.Streamer.Eof()) << QString::fromUtf16(c.text).toStdString();
    }

    // ReadAsText returns one line per call, ending at CR or LF; here the tab after the CR does not
    // reach the second line.
    TFixture text(Utf16(u"ab\r\tčĊЉ\nend"));
    EXPECT_EQ(text.Streamer.ReadAsText(), u"ab"_qs);
    EXPECT_EQ(text.Streamer.ReadAsText(), QString::fromUtf16(u"čĊЉ"));
    EXPECT_EQ(text.Streamer.ReadAsText(), u"end"_qs);
    EXPECT_TRUE(text.Streamer.Eof());
}

TEST(Streamer, RawTextAndCopies) {
    TFixture f;
    // Whatever the password does to WriteAsANSIText, CopyFrom below must reproduce the stored
    // bytes exactly.
    f.Streamer.SetPass("ignored by copies");
    f.Streamer.WriteAsANSIText(QString::fromUtf16(u"ł\t"));
    f.Streamer.SetPass(QByteArray());
    f.Streamer.WriteAsWideText(u"A"_qs);
    const QByteArray stored = f.Bytes->Bytes;

    auto memory = std::make_unique<TMemStream>(0);
    TMemStream* mem = memory.get();
    TStreamer copy(std::move(memory));
    f.Streamer.SetPosition(1);
    // CopyFrom starts at the source's current position, offset 1 here, and returns the number of
    // bytes copied.
    EXPECT_EQ(copy.CopyFrom(f.Streamer, stored.size() - 1), stored.size() - 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mem->Ptr()), stored.size() - 1),
              stored.mid(1));

    TFixture plainCopy;
    f.Streamer.SetPosition(0);
    plainCopy.Streamer.CopyFrom(f.Streamer, stored.size());
    EXPECT_EQ(plainCopy.Bytes->Bytes, stored);
    f.Streamer.SetPosition(0);
    // Asking for one byte more than the source holds raises EReadError, while a zero count copies
    // nothing and returns 0.
    EXPECT_THROW(plainCopy.Streamer.CopyFrom(f.Streamer, stored.size() + 1), EReadError);
    EXPECT_EQ(plainCopy.Streamer.CopyFrom(f.Streamer, 0), 0);
}

TEST(Streamer, FileStreams) {
    QTemporaryDir dir;
    const QString name = dir.filePath(u"m.bin"_qs);
    {
        // The writer is destroyed at the end of this block, before the file is opened again for
        // reading.
        TStreamer s(std::make_unique<TFileStream>(name, TFileMode::fmCreate));
        EXPECT_TRUE(s.IsFileBased());
        s.WriteWidestring(u"mapa"_qs);
        s.WriteDouble(2.5);
    }
    TStreamer s(std::make_unique<TFileStream>(name, TFileMode::fmOpenRead));
    // Twelve bytes for the wide string (a four-byte length plus four two-byte characters) and
    // eight for the double.
    EXPECT_EQ(s.Size(), 20);
    EXPECT_EQ(s.ReadWidestring(), u"mapa"_qs);
    EXPECT_EQ(s.ReadDouble(), 2.5);
    EXPECT_TRUE(s.Eof());
    EXPECT_GT(s.Age(), 40000.0);

    TFixture memory;
    EXPECT_FALSE(memory.Streamer.IsFileBased());
    EXPECT_EQ(memory.Streamer.Age(), 0);
    // A memory stream cannot be copied to the clipboard and raises EStreamError.
    EXPECT_THROW(memory.Streamer.CopyToClipboard(1), EStreamError);

    // Opening a missing file, a directory or a FIFO for reading raises EFOpenError; creating
    // inside a missing directory raises EFCreateError.
    EXPECT_THROW(TFileStream(dir.filePath(u"none"_qs), TFileMode::fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.path(), TFileMode::fmOpenRead), EFOpenError);
    const QString fifo = dir.filePath(u"pipe"_qs);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(TFileStream(fifo, TFileMode::fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(u"no/such/dir"_qs), TFileMode::fmCreate), EFCreateError);
}

} // namespace
} // namespace corvane
