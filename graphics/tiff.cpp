/*
 * Writes one bitmap as an uncompressed little-endian TIFF, and reads the header, the directories
 * and, in TGeoTIFF, the GeoTIFF keys of an existing file. Writing runs AssignDIBSection, which
 * sets the image fields, then SaveToStreamer. SaveToStreamer writes a placeholder header and the
 * pixel rows straight after it. It then writes the directory entries gathered by AddEntry and
 * AddDoubleEntry, the values that do not fit an entry (kept in VOBuffer), and finally rewrites the
 * header with the directory offset. Reading decodes every directory in the file's byte order, then
 * fills the fields from directory 0 through FindEntry and EntryValues, checking each number
 * against int or file bounds.
 */
#include "graphics/tiff.h"

#include "foundation/core/rounding.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/safe_file_stream.h"
#include "foundation/io/streamer.h"
#include "platform/dib.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

namespace corvane {

namespace {

// Caps the chain of directories that ReadFromStreamer follows.
constexpr int kMaxDirectories = 1025;
// TIFF offsets are 32-bit, so no byte written may start past this offset.
constexpr int64_t kMaxOffset = 0xFFFFFFFFLL;
// Directories that overlap read the same bytes again as other entries: the entries of all
// directories together stay within this many, so that a small file cannot make a huge list.
constexpr int64_t kMaxDirectoryEntries = int64_t(1) << 20;

// The TIFF field types, numbered as they appear in the FieldType of an entry.
enum : uint16_t {
    ftByte = 1,
    ftAscii = 2,
    ftShort = 3,
    ftLong = 4,
    ftRational = 5,
    ftSByte = 6,
    ftUndefined = 7,
    ftSShort = 8,
    ftSLong = 9,
    ftSRational = 10,
    ftFloat = 11,
    ftDouble = 12,
};

// Bytes taken by one value of a field type. Unknown types give 0, which makes EntryBytes return no
// bytes and EntryValues no values.
int TypeSize(uint16_t type) {
    switch (type) {
    case ftByte:
    case ftAscii:
    case ftSByte:
    case ftUndefined:
        return 1;
    case ftShort:
    case ftSShort:
        return 2;
    case ftLong:
    case ftSLong:
    case ftFloat:
        return 4;
    case ftRational:
    case ftSRational:
    case ftDouble:
        return 8;
    default:
        return 0;
    }
}

// Little-endian, matching the "II" byte order that WriteHeader always writes.
void Put16(TArrayOfByte& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(TArrayOfByte& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Byte order "II", the number 42, then the offset of the first directory. SaveToStreamer calls
// this twice: first with 0 as a placeholder, then with the real offset.
void WriteHeader(TStreamer& S, uint32_t ifdOffset) {
    const uint8_t order[2] = {0x49, 0x49};
    S.WriteBuffer(order, 2);
    S.WriteWord(42);
    S.WriteLongword(ifdOffset);
}

// Assembles size bytes into an unsigned number. With motorola the first byte is the most
// significant: bytes 12 34 give 0x1234 in Motorola order and 0x3412 in Intel order.
uint64_t Decode(const uint8_t* p, int size, bool motorola) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= uint64_t(p[motorola ? size - 1 - i : i]) << (8 * i);
    return v;
}

ETIFFError OutOfRange(uint16_t tag) {
    return ETIFFError(
        QStringLiteral("Wrong TIFF directory entry: tag %1 holds a value out of range").arg(tag));
}

// A value read from the file as a whole number within lo..hi; anything else, NaN included, is
// refused before it is cast.
int64_t Checked(double v, int64_t lo, int64_t hi, uint16_t tag) {
    // NaN fails both comparisons, so the negated test throws for it as well as for values outside
    // lo..hi. For example, 70000 checked against 0..65535 throws.
    if (!(v >= double(lo) && v <= double(hi)))
        throw OutOfRange(tag);
    return int64_t(v);
}

int32_t CheckedInt(double v, uint16_t tag) {
    return int32_t(Checked(v, INT32_MIN, INT32_MAX, tag));
}

// Floats go through Round32, and integers are narrowed to 32 bits.
int32_t ToInt(const TVariant& v) {
    return v.IsFloat() ? Round32(v.DoubleValue()) : int32_t(v.IntValue());
}

} // namespace

// Sets every field to null through operator[], so a projection key that is never read or assigned
// stays null.
TGeoTIFFProjectionInfo::TGeoTIFFProjectionInfo() {
    for (int i = 0; i < kCount; ++i)
        (*this)[i] = TVariant::Null();
}

// i must lie within 0..kCount-1; it is not checked. The order of the table fixes which GeoKey each
// index stands for.
TVariant& TGeoTIFFProjectionInfo::operator[](int i) {
    TVariant* fields[kCount] = {&Code,
                                &TransformMethod,
                                &LinearUnits,
                                &LinearUnitSize,
                                &StdParallel1,
                                &StdParallel2,
                                &NatOriginLong,
                                &NatOriginLat,
                                &FalseEasting,
                                &FalseNorthing,
                                &FalseOriginLong,
                                &FalseOriginLat,
                                &FalseOriginEasting,
                                &FalseOriginNorthing,
                                &CenterLong,
                                &CenterLat,
                                &CenterEasting,
                                &CenterNorthing,
                                &ScaleAtNatOrigin,
                                &ScaleAtCenter,
                                &AzimuthAngle,
                                &StraightVertPole};
    return *fields[i];
}

// Directory 0 exists from construction, so AddEntry can append to it without checks.
TTIFF::TTIFF() : Directory(1) {}

TTIFF::~TTIFF() = default;

QString TTIFF::FieldTypeName(uint16_t FT) {
    static const char* const names[] = {"BYTE",     "ASCII",      "SHORT",     "LONG",
                                        "RATIONAL", "S.BYTE",     "UNDEFINED", "S.SHORT",
                                        "S.LONG",   "S.RATIONAL", "FLOAT",     "DOUBLE"};
    // Types 1..12 index the table at FT-1; any other type is shown as its number.
    if (FT >= 1 && FT <= 12)
        return QString::fromLatin1(names[FT - 1]);
    return QString::number(FT);
}

// The integer types of at most four bytes. AddEntry puts a single value of one of these into
// ValOff itself instead of VOBuffer.
bool TTIFF::FieldCanBeStoredLocally(uint16_t FT) {
    return FT == ftByte || FT == ftShort || FT == ftLong || FT == ftSByte || FT == ftSShort ||
           FT == ftSLong;
}

// Keeps a pointer to the bitmap, not a copy; WriteRows reads it when the file is saved.
void TTIFF::AssignDIBSection(const IDibSection& ADIB) {
    DIB = &ADIB;
    const TBitmapInfoHeader h = ADIB.DibHeader();
    m_sourceBits = h.biBitCount;
    PlanarConfiguration = 1;
    SamplesPerPixel = 1;
    pxImageWidth = h.biWidth;
    // A negative height is stored as its absolute value.
    pxImageLength = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    BitsPerSample = {h.biBitCount};
    // Photometric values from baseline TIFF: 1 is black-is-zero for 1-bit, 3 is palette for 4- and
    // 8-bit, 2 is RGB for 16-, 24- and 32-bit sources. Those sources become three 8-bit samples.
    // Other bit counts keep the previous PhotometricInterpretation.
    switch (h.biBitCount) {
    case 1:
        PhotometricInterpretation = 1;
        break;
    case 4:
    case 8:
        PhotometricInterpretation = 3;
        break;
    case 16:
    case 24:
    case 32:
        BitsPerSample = {8, 8, 8};
        PhotometricInterpretation = 2;
        SamplesPerPixel = 3;
        break;
    default:
        break;
    }
    // Unit 2 is inches: 3780 pixels per meter times 0.0254 gives 96.012, which SaveToStreamer
    // rounds to 96.
    ResolutionUnit = 2;
    XResolution = h.biXPelsPerMeter * 0.0254;
    YResolution = XResolution;
    BitsPerPixel = 0;
    for (int32_t b : BitsPerSample)
        BitsPerPixel += b;
    // The whole image is one strip. Its offset is 0 here, and SaveToStreamer shifts it past the
    // 8-byte header.
    RowsPerStrip = pxImageLength;
    StripOffsets = {0};
    StripByteCounts = {int64_t(RowsPerStrip) * RowBytes()};
}

// Rounds a row up to whole bytes: width 10 at 4 bits gives (40+7)/8 = 5 bytes.
int64_t TTIFF::RowBytes() const {
    return (int64_t(pxImageWidth) * BitsPerPixel + 7) / 8;
}

// Returns the size of a pixel from the X resolution only; a unit other than inch (2) or centimeter
// (3), or a resolution of zero or less, gives 0. For example, 300 per inch gives 0.0254/300, about
// 8.47e-5 m.
double TTIFF::PixelSizeInMeters() const {
    if (XResolution <= 0)
        return 0;
    if (ResolutionUnit == 2)
        return 0.0254 / XResolution;
    if (ResolutionUnit == 3)
        return 0.01 / XResolution;
    return 0;
}

// An empty list adds nothing. For a multi-value or non-local entry, ValOff is the offset into
// VOBuffer, which SaveToStreamer later rebases to a file offset.
void TTIFF::AddEntry(uint16_t tag, uint16_t type, const std::vector<int64_t>& values) {
    if (values.empty())
        return;
    TTIFFDirectoryEntry e{tag, type, 1, 0};
    // Because the file is little-endian, a SHORT kept in the low 16 bits of ValOff lands in the
    // first two bytes of the field.
    if (values.size() == 1 && FieldCanBeStoredLocally(type)) {
        e.ValOff = uint32_t(values[0]);
        Directory[0].push_back(e);
        return;
    }
    const bool rational = type == ftRational || type == ftSRational;
    // Rational values come as numerator and denominator pairs, so {96, 1} is one value of count 1,
    // written as two 32-bit words.
    e.Count = uint32_t(rational ? values.size() / 2 : values.size());
    e.ValOff = uint32_t(VOPos);
    int size = 0;
    if (type == ftShort || type == ftSShort)
        size = 2;
    else if (type == ftLong || type == ftSLong || rational)
        size = 4;
    VOBuffer.resize(size_t(VOPos) + values.size() * size_t(size));
    for (int64_t v : values) {
        if (size == 2)
            Put16(VOBuffer, size_t(VOPos), uint16_t(v));
        else if (size == 4)
            Put32(VOBuffer, size_t(VOPos), uint32_t(v));
        VOPos += size;
    }
    Directory[0].push_back(e);
}

// A DOUBLE takes eight bytes, more than ValOff holds, so it always goes to VOBuffer as its IEEE
// bits in little-endian order.
void TTIFF::AddDoubleEntry(uint16_t tag, const std::vector<double>& values) {
    if (values.empty())
        return;
    TTIFFDirectoryEntry e{tag, ftDouble, uint32_t(values.size()), uint32_t(VOPos)};
    VOBuffer.resize(size_t(VOPos) + 8 * values.size());
    for (double v : values) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            VOBuffer[size_t(VOPos) + size_t(i)] = uint8_t(bits >> (8 * i));
        VOPos += 8;
    }
    Directory[0].push_back(e);
}

void TTIFF::WriteRows(TStreamer& S) const {
    const int64_t r = RowBytes();
    // Each buffer gets four spare bytes beyond its row.
    std::vector<uint8_t> in(size_t(DibRowBytes(pxImageWidth, m_sourceBits)) + 4);
    std::vector<uint8_t> out(size_t(r) + 4);
    // Rows are requested from the last index down to 0 and written in that order.
    for (int32_t line = pxImageLength - 1; line >= 0; --line) {
        DIB->ReadScanLine(line, in.data());
        const uint8_t* src = in.data();
        switch (m_sourceBits) {
        case 16:
            // Each 16-bit pixel holds three 5-bit components. Each one is widened to 8 bits by
            // shifting left 3 and repeating its top two bits below: 31 becomes 248|7 = 255, and 16
            // becomes 128|4 = 132.
            for (int32_t x = 0; x < pxImageWidth; ++x) {
                const uint32_t v = uint32_t(src[2 * x] | (src[2 * x + 1] << 8));
                const uint32_t c[3] = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
                for (int k = 0; k < 3; ++k)
                    out[size_t(3 * x + k)] = uint8_t((c[k] << 3) | (c[k] >> 2));
            }
            break;
        case 24:
        case 32: {
            const int step = m_sourceBits / 8;
            // Takes the first three bytes of each 3- or 4-byte pixel in reverse order, and drops
            // the fourth byte of 32-bit pixels.
            for (int32_t x = 0; x < pxImageWidth; ++x) {
                out[size_t(3 * x)] = src[step * x + 2];
                out[size_t(3 * x + 1)] = src[step * x + 1];
                out[size_t(3 * x + 2)] = src[step * x];
            }
            break;
        }
        default:
            // 1-, 4- and 8-bit rows are copied unchanged, since RowBytes equals the packed row
            // size.
            std::memcpy(out.data(), src, size_t(r));
            break;
        }
        S.WriteBuffer(out.data(), r);
    }
}

void TTIFF::SaveToStreamer(TStreamer& S) {
    if (!DIB)
        throw ETIFFError(QStringLiteral("No bitmap to write as TIFF"));
    // This check runs before anything is written, so an image that is too large leaves the stream
    // untouched.
    const int64_t pixelBytes = RowBytes() * pxImageLength;
    if (8 + pixelBytes > kMaxOffset)
        throw ETIFFError(QStringLiteral("The image is too large for TIFF: its pixel data pass "
                                        "the 4 GiB offset limit"));
    Compression = 1;
    WriteHeader(S, 0);
    // Pixel data start right after the 8-byte header. A second save would shift the offsets again
    // and append a second set of entries, hence one write per object.
    for (int64_t& o : StripOffsets)
        o += 8;
    // The calls come in ascending tag order, and WriteExtraTags only adds larger tags, so
    // directory 0 stays sorted by tag.
    AddEntry(256, ftLong, {pxImageWidth});
    AddEntry(257, ftLong, {pxImageLength});
    AddEntry(258, ftShort, std::vector<int64_t>(BitsPerSample.begin(), BitsPerSample.end()));
    AddEntry(259, ftShort, {Compression});
    AddEntry(262, ftShort, {PhotometricInterpretation});
    AddEntry(273, ftLong, StripOffsets);
    AddEntry(277, ftShort, {SamplesPerPixel});
    AddEntry(278, ftLong, {RowsPerStrip});
    AddEntry(279, ftLong, StripByteCounts);
    AddEntry(282, ftRational, {Round(XResolution), 1});
    AddEntry(283, ftRational, {Round(YResolution), 1});
    AddEntry(284, ftShort, {PlanarConfiguration});
    AddEntry(296, ftShort, {ResolutionUnit});
    if (m_sourceBits == 4 || m_sourceBits == 8) {
        // Sixteen-bit components, the table padded to every value a pixel can hold.
        const std::vector<TRGBQuad> table = DIB->DibColorTable();
        // n is 16 for 4-bit and 256 for 8-bit. The map holds all reds, then all greens, then all
        // blues. Multiplying by 257 scales 255 to 65535, and entries missing from the bitmap's
        // table stay 0.
        const size_t n = size_t(1) << m_sourceBits;
        std::vector<int64_t> map(3 * n, 0);
        for (size_t i = 0; i < std::min(n, table.size()); ++i) {
            map[i] = table[i].rgbRed * 257;
            map[n + i] = table[i].rgbGreen * 257;
            map[2 * n + i] = table[i].rgbBlue * 257;
        }
        AddEntry(320, ftShort, map);
    }
    WriteRows(S);
    // Runs after the rows and before the directory is counted, so tags added here land in the same
    // directory and VOBuffer.
    WriteExtraTags(S);
    const int64_t p = S.Position();
    const int64_t n = int64_t(Directory[0].size());
    // The directory goes at the current position: a 2-byte count, 12 bytes per entry and a 4-byte
    // next offset, followed by VOBuffer.
    if (p + 12 * n + 6 + VOPos > kMaxOffset)
        throw ETIFFError(QStringLiteral("The image is too large for TIFF: its pixel data pass "
                                        "the 4 GiB offset limit"));
    // Rebases the VOBuffer offsets to file offsets. With p = 1000 and 14 entries, the values start
    // at 1000 + 168 + 6 = 1174. Single local values are left as they are.
    for (TTIFFDirectoryEntry& e : Directory[0])
        if (e.Count > 1 || !FieldCanBeStoredLocally(e.FieldType))
            e.ValOff += uint32_t(p + 12 * n + 6);
    S.WriteWord(uint16_t(n));
    for (const TTIFFDirectoryEntry& e : Directory[0]) {
        S.WriteWord(e.Tag);
        S.WriteWord(e.FieldType);
        S.WriteLongword(e.Count);
        S.WriteLongword(e.ValOff);
    }
    // A next-directory offset of 0 ends the chain after one directory.
    S.WriteLongword(0);
    S.WriteBuffer(VOBuffer.data(), VOPos);
    // The header is rewritten last, once the directory position p is known.
    S.SetPosition(0);
    Header.IFDOffset = uint32_t(p);
    WriteHeader(S, Header.IFDOffset);
}

void TTIFF::Save(const QString& FileName) {
    // Checked before the file is created, so no file is created for an image that is too large.
    if (DIB && 8 + RowBytes() * pxImageLength > kMaxOffset)
        throw ETIFFError(QStringLiteral("The image is too large for TIFF: its pixel data pass "
                                        "the 4 GiB offset limit"));
    auto file = std::make_unique<TSafeFileStream>(FileName);
    TSafeFileStream* raw = file.get();
    TStreamer s(std::move(file));
    SaveToStreamer(s);
    // Reached only when SaveToStreamer returns without throwing.
    raw->Commit();
}

// Adds nothing; TGeoTIFF overrides it to append its tags during SaveToStreamer.
void TTIFF::WriteExtraTags(TStreamer&) {}

// Searches directory 0 only and returns the first entry with the tag.
const TTIFFDirectoryEntry* TTIFF::FindEntry(uint16_t tag) const {
    if (Directory.empty())
        return nullptr;
    for (const TTIFFDirectoryEntry& e : Directory[0])
        if (e.Tag == tag)
            return &e;
    return nullptr;
}

std::vector<uint8_t> TTIFF::EntryBytes(TStreamer& S, const TTIFFDirectoryEntry& e) const {
    const uint64_t total = uint64_t(e.Count) * uint64_t(TypeSize(e.FieldType));
    std::vector<uint8_t> bytes;
    // Values of four bytes or fewer sit inside ValOff. ValOff was decoded in the file's byte
    // order, so it is split back into the bytes as they stood in the file. For example, a Motorola
    // SHORT 1 stored as 00 01 00 00 decodes to 0x00010000 and splits back to 00 01.
    if (total <= 4) {
        uint8_t raw[4];
        for (int i = 0; i < 4; ++i)
            raw[i] = uint8_t(e.ValOff >> (8 * (MotorolaByteOrder ? 3 - i : i)));
        bytes.assign(raw, raw + total);
        return bytes;
    }
    // The check is done in 64 bits so a large count cannot wrap, and it runs before the buffer is
    // sized, so the allocation never exceeds the file size.
    if (uint64_t(e.ValOff) + total > uint64_t(S.Size()))
        throw ETIFFError(
            QStringLiteral("Wrong TIFF directory entry: tag %1 points outside the file")
                .arg(e.Tag));
    bytes.resize(size_t(total));
    S.SetPosition(e.ValOff);
    S.ReadBuffer(bytes.data(), int64_t(total));
    return bytes;
}

std::vector<double> TTIFF::EntryValues(TStreamer& S, const TTIFFDirectoryEntry& e) const {
    const std::vector<uint8_t> bytes = EntryBytes(S, e);
    const int size = TypeSize(e.FieldType);
    std::vector<double> values;
    // Reads only whole values; a trailing partial value is skipped.
    for (size_t at = 0; size > 0 && at + size_t(size) <= bytes.size(); at += size_t(size)) {
        const uint8_t* p = bytes.data() + at;
        switch (e.FieldType) {
        case ftSByte:
            values.push_back(int8_t(p[0]));
            break;
        case ftSShort:
            values.push_back(int16_t(Decode(p, 2, MotorolaByteOrder)));
            break;
        case ftSLong:
            values.push_back(int32_t(Decode(p, 4, MotorolaByteOrder)));
            break;
        case ftRational:
        case ftSRational: {
            const uint64_t num = Decode(p, 4, MotorolaByteOrder),
                           den = Decode(p + 4, 4, MotorolaByteOrder);
            const double n = e.FieldType == ftRational ? double(num) : double(int32_t(num));
            const double d = e.FieldType == ftRational ? double(den) : double(int32_t(den));
            // A zero denominator gives 0 instead of a division by zero.
            values.push_back(d == 0 ? 0 : n / d);
            break;
        }
        case ftFloat: {
            const uint32_t bits = uint32_t(Decode(p, 4, MotorolaByteOrder));
            float f;
            std::memcpy(&f, &bits, 4);
            values.push_back(f);
            break;
        }
        case ftDouble: {
            const uint64_t bits = Decode(p, 8, MotorolaByteOrder);
            double d;
            std::memcpy(&d, &bits, 8);
            values.push_back(d);
            break;
        }
        default:
            // The unsigned types, plus ASCII and UNDEFINED bytes, taken as plain numbers.
            values.push_back(double(Decode(p, size, MotorolaByteOrder)));
            break;
        }
    }
    return values;
}

QString TTIFF::EntryText(TStreamer& S, const TTIFFDirectoryEntry& e) const {
    const std::vector<uint8_t> bytes = EntryBytes(S, e);
    QByteArray text(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // The text stops at the first NUL byte, and the bytes are taken as Latin-1.
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return QString::fromLatin1(text);
}

void TTIFF::LoadHeader(const QString& FileName) {
    TStreamer s(std::make_unique<TFileStream>(FileName, TFileMode::fmOpenRead));
    ReadFromStreamer(s);
}

void TTIFF::ReadFromStreamer(TStreamer& S) {
    const int64_t size = S.Size();
    if (size < 8)
        throw ETIFFError(QStringLiteral("Wrong TIFF signature"));
    uint8_t h[8];
    S.SetPosition(0);
    S.ReadBuffer(h, 8);
    // Only "MM" selects big-endian; any other pair is read as little-endian.
    MotorolaByteOrder = h[0] == 'M' && h[1] == 'M';
    Header.ByteOrder[0] = h[0];
    Header.ByteOrder[1] = h[1];
    Header.Signature42 = uint16_t(Decode(h + 2, 2, MotorolaByteOrder));
    Header.IFDOffset = uint32_t(Decode(h + 4, 4, MotorolaByteOrder));
    if (Header.Signature42 != 42)
        throw ETIFFError(QStringLiteral("Wrong TIFF signature"));
    Directory.clear();
    int64_t offset = Header.IFDOffset;
    int64_t entries = 0;
    // A chain that returns to a directory already read would only read it again: it ends there.
    std::set<int64_t> read;
    // Stops at a zero offset, at kMaxDirectories directories, or at an offset already read.
    while (offset != 0 && int(Directory.size()) < kMaxDirectories && read.insert(offset).second) {
        if (offset + 2 > size)
            throw ETIFFError(QStringLiteral("Wrong TIFF directory offset"));
        uint8_t b[12];
        S.SetPosition(offset);
        S.ReadBuffer(b, 2);
        const int64_t n = int64_t(Decode(b, 2, MotorolaByteOrder));
        // The count, n entries of 12 bytes and the next offset must all lie within the file. With
        // n = 10 that needs offset + 126 <= size.
        if (offset + 2 + 12 * n + 4 > size)
            throw ETIFFError(QStringLiteral("Wrong TIFF directory offset"));
        entries += n;
        if (entries > kMaxDirectoryEntries)
            throw ETIFFError(QStringLiteral("Too many TIFF directory entries"));
        TArrayOfTTIFFDirectoryEntry dir;
        for (int64_t i = 0; i < n; ++i) {
            S.ReadBuffer(b, 12);
            dir.push_back(TTIFFDirectoryEntry{uint16_t(Decode(b, 2, MotorolaByteOrder)),
                                              uint16_t(Decode(b + 2, 2, MotorolaByteOrder)),
                                              uint32_t(Decode(b + 4, 4, MotorolaByteOrder)),
                                              uint32_t(Decode(b + 8, 4, MotorolaByteOrder))});
        }
        S.ReadBuffer(b, 4);
        offset = int64_t(Decode(b, 4, MotorolaByteOrder));
        Directory.push_back(std::move(dir));
    }
    // A file with no directory still gets an empty directory 0.
    if (Directory.empty())
        Directory.resize(1);
    // Codes may take any int; sizes, offsets and counts are never negative, and those of the
    // pixel data lie within the file.
    auto first = [&](uint16_t tag, int32_t& field, int64_t lo = INT32_MIN) {
        if (const TTIFFDirectoryEntry* e = FindEntry(tag)) {
            const std::vector<double> v = EntryValues(S, *e);
            if (!v.empty())
                field = int32_t(Checked(v[0], lo, INT32_MAX, tag));
        }
    };
    auto inFile = [&](uint16_t tag, std::vector<int64_t>& field) {
        if (const TTIFFDirectoryEntry* e = FindEntry(tag)) {
            field.clear();
            for (double v : EntryValues(S, *e))
                field.push_back(Checked(v, 0, size, tag));
        }
    };
    first(262, PhotometricInterpretation);
    first(259, Compression);
    first(257, pxImageLength, 0);
    first(256, pxImageWidth, 0);
    first(296, ResolutionUnit);
    // The resolutions are taken as read, with no range check.
    if (const TTIFFDirectoryEntry* e = FindEntry(282)) {
        const std::vector<double> v = EntryValues(S, *e);
        if (!v.empty())
            XResolution = v[0];
    }
    if (const TTIFFDirectoryEntry* e = FindEntry(283)) {
        const std::vector<double> v = EntryValues(S, *e);
        if (!v.empty())
            YResolution = v[0];
    }
    if (const TTIFFDirectoryEntry* e = FindEntry(270))
        ImageDescription = EntryText(S, *e);
    first(277, SamplesPerPixel, 0);
    first(284, PlanarConfiguration);
    if (const TTIFFDirectoryEntry* e = FindEntry(258)) {
        BitsPerSample.clear();
        int64_t sum = 0;
        // The sum is checked after each sample, so it fits BitsPerPixel. Three samples of 8 give
        // 24.
        for (double v : EntryValues(S, *e)) {
            BitsPerSample.push_back(int32_t(Checked(v, 0, INT32_MAX, 258)));
            sum += BitsPerSample.back();
            if (sum > INT32_MAX)
                throw OutOfRange(258);
        }
        BitsPerPixel = int32_t(sum);
    }
    inFile(273, StripOffsets);
    inFile(279, StripByteCounts);
    // Only pairs present in both lists are checked. The subtraction keeps offset plus count from
    // overflowing.
    for (size_t i = 0; i < std::min(StripOffsets.size(), StripByteCounts.size()); ++i)
        if (StripByteCounts[i] > size - StripOffsets[i])
            throw ETIFFError(QStringLiteral("Wrong TIFF strip: it passes the end of the file"));
    first(278, RowsPerStrip, 0);
    if (const TTIFFDirectoryEntry* e = FindEntry(320)) {
        const std::vector<double> v = EntryValues(S, *e);
        // The values are all reds, then greens, then blues. Values beyond a multiple of three are
        // ignored.
        const size_t n = v.size() / 3;
        ColorMap.resize(n);
        auto component = [&](size_t i) { return uint16_t(Checked(v[i], 0, UINT16_MAX, 320)); };
        for (size_t k = 0; k < n; ++k)
            ColorMap[k] = TTIFFColorMapEntry{component(k), component(n + k), component(2 * n + k)};
    }
}

// One line per entry of directory 0: the tag, the type name and the count, separated by tabs and
// joined with CRLF.
QString TTIFF::Dir0AsText() const {
    QStringList lines;
    if (!Directory.empty())
        for (const TTIFFDirectoryEntry& e : Directory[0])
            lines << QStringLiteral("%1\t%2\t%3")
                         .arg(e.Tag)
                         .arg(FieldTypeName(e.FieldType))
                         .arg(e.Count);
    return lines.join(QStringLiteral("\r\n"));
}

TGeoTIFF::TGeoTIFF() = default;

void TGeoTIFF::AddGeoKey(int32_t AKey, int32_t AType, const TVariant& AValue) {
    if (AValue.IsNull())
        return;
    // Location 0 means the value sits in ValOff itself. A type not listed below adds the key with
    // count 0 at location 0.
    TGeoTIFFDirectoryEntry k{uint32_t(AKey), 0, 0, 0};
    switch (AType) {
    case ftByte:
    case ftShort:
    case ftLong:
    case ftSByte:
    case ftSShort:
    case ftSLong:
        k.Count = 1;
        k.ValOff = uint32_t(ToInt(AValue));
        break;
    case ftDouble:
        GeoDoubleValues.push_back(AValue.IsFloat() ? AValue.DoubleValue()
                                                   : double(AValue.IntValue()));
        k.TIFFTagLocation = 34736;
        k.Count = 1;
        // ValOff is the index of the double in GeoDoubleValues.
        k.ValOff = uint32_t(GeoDoubleValues.size() - 1);
        break;
    case ftAscii:
        k.TIFFTagLocation = 34737;
        // Only the length of the text is recorded; ValOff stays 0.
        k.Count = uint32_t(AValue.ToText().size());
        break;
    default:
        break;
    }
    GeoDir.push_back(k);
}

void TGeoTIFF::WriteExtraTags(TStreamer&) {
    // An empty PixelScale or Tiepoints adds no entry.
    AddDoubleEntry(33550, PixelScale);
    AddDoubleEntry(33922, Tiepoints);
    if (GeoDir.empty())
        return;
    // Sorting moves only the keys. Each double index stays valid because GeoDoubleValues is not
    // reordered, and keys that are equal keep the order they were added in.
    std::stable_sort(GeoDir.begin(), GeoDir.end(),
                     [](const TGeoTIFFDirectoryEntry& a, const TGeoTIFFDirectoryEntry& b) {
                         return a.Key < b.Key;
                     });
    // Four header shorts, the last being the key count, then four shorts per key.
    GeoHeader = {1, 1, 0, int32_t(GeoDir.size())};
    for (const TGeoTIFFDirectoryEntry& k : GeoDir) {
        GeoHeader.push_back(int32_t(k.Key));
        GeoHeader.push_back(int32_t(k.TIFFTagLocation));
        GeoHeader.push_back(int32_t(k.Count));
        GeoHeader.push_back(int32_t(k.ValOff));
    }
    AddEntry(34735, ftShort, std::vector<int64_t>(GeoHeader.begin(), GeoHeader.end()));
    AddDoubleEntry(34736, GeoDoubleValues);
}

void TGeoTIFF::ReadFromStreamer(TStreamer& S) {
    // The base read comes first, since it fills Directory, which FindEntry searches.
    TTIFF::ReadFromStreamer(S);
    if (const TTIFFDirectoryEntry* e = FindEntry(33550))
        PixelScale = EntryValues(S, *e);
    if (const TTIFFDirectoryEntry* e = FindEntry(33922))
        Tiepoints = EntryValues(S, *e);
    if (const TTIFFDirectoryEntry* e = FindEntry(34736))
        GeoDoubleValues = EntryValues(S, *e);
    QString ascii;
    if (const TTIFFDirectoryEntry* e = FindEntry(34737))
        ascii = EntryText(S, *e);
    GeoHeader.clear();
    GeoDir.clear();
    if (const TTIFFDirectoryEntry* e = FindEntry(34735)) {
        for (double v : EntryValues(S, *e))
            GeoHeader.push_back(CheckedInt(v, 34735));
        if (GeoHeader.size() >= 4) {
            // A negative key count counts as 0. With k = 3 the list must hold at least 16 values.
            const size_t k = size_t(std::max(0, GeoHeader[3]));
            if (4 + 4 * k > GeoHeader.size())
                throw ETIFFError(QStringLiteral("Wrong GeoTIFF key directory"));
            for (size_t i = 0; i < k; ++i)
                GeoDir.push_back(TGeoTIFFDirectoryEntry{uint32_t(uint16_t(GeoHeader[4 + 4 * i])),
                                                        uint32_t(uint16_t(GeoHeader[5 + 4 * i])),
                                                        uint32_t(uint16_t(GeoHeader[6 + 4 * i])),
                                                        uint32_t(uint16_t(GeoHeader[7 + 4 * i]))});
        }
    }
    // Uses the first key that matches. A location other than 0, 34736 or 34737, or an index
    // outside its list, gives null.
    auto value = [&](uint32_t key) -> TVariant {
        for (const TGeoTIFFDirectoryEntry& k : GeoDir) {
            if (k.Key != key)
                continue;
            if (k.TIFFTagLocation == 0)
                return TVariant(int32_t(k.ValOff));
            if (k.TIFFTagLocation == 34736 && k.ValOff < GeoDoubleValues.size())
                return TVariant(GeoDoubleValues[k.ValOff]);
            if (k.TIFFTagLocation == 34737 && qsizetype(k.ValOff) < ascii.size()) {
                QString text = ascii.mid(k.ValOff, k.Count);
                // A trailing '|' is dropped from the text.
                if (text.endsWith(QLatin1Char('|')))
                    text.chop(1);
                return TVariant(text);
            }
            return TVariant::Null();
        }
        return TVariant::Null();
    };
    // A key held among the doubles must round to an int.
    auto integer = [&](uint32_t key) {
        const TVariant v = value(key);
        if (v.IsNull())
            return 0;
        // NaN and values of magnitude INT32_MAX or more throw before ToInt; an absent key gives 0.
        if (v.IsFloat() && !(std::abs(v.DoubleValue()) < double(INT32_MAX)))
            throw OutOfRange(34736);
        return ToInt(v);
    };
    ModelType = integer(1024);
    RasterType = integer(1025);
    GeoCS = integer(2048);
    GeoCSCitation = value(2049).ToText();
    ProjectedCS = integer(3072);
    ProjectedCSCitation = value(3073).ToText();
    // Index i reads GeoKey 3074 + i, so keys 3074..3095.
    for (int i = 0; i < TGeoTIFFProjectionInfo::kCount; ++i)
        Projection[i] = value(uint32_t(3074 + i));
}

// One line per key: key (class), location [ValOff], count, joined with CRLF.
QString TGeoTIFF::GeoDirAsText() const {
    QStringList lines;
    for (const TGeoTIFFDirectoryEntry& k : GeoDir)
        lines << QStringLiteral("%1 (%2)\t%3 [%4]\t%5")
                     .arg(k.Key)
                     .arg(KeyClassName(k.Key))
                     .arg(k.TIFFTagLocation)
                     .arg(k.ValOff)
                     .arg(k.Count);
    return lines.join(QStringLiteral("\r\n"));
}

// Keys are grouped by range; anything below 0 or above 65535 gives "?".
QString TGeoTIFF::KeyClassName(int64_t AKey) {
    if (AKey >= 0 && AKey <= 1023)
        return QStringLiteral("Reserved");
    if (AKey >= 1024 && AKey <= 2047)
        return QStringLiteral("Config");
    if (AKey >= 2048 && AKey <= 3071)
        return QStringLiteral("Geo CS Param");
    if (AKey >= 3072 && AKey <= 4095)
        return QStringLiteral("Projected CS Param");
    if (AKey >= 4096 && AKey <= 5119)
        return QStringLiteral("Vertical CS Param");
    if (AKey >= 5120 && AKey <= 32767)
        return QStringLiteral("Reserved");
    if (AKey >= 32768 && AKey <= 65535)
        return QStringLiteral("Private");
    return QStringLiteral("?");
}

} // namespace corvane
