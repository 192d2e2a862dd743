/*
 * Builds gazetteer files. TGazetteerWriter collects items and gives each one without a key an
 * upper-case transliterated ANSI key, then sorts the items by that key. The file holds a
 * fixed-size header, a table of 32-bit offsets and one block per item, all little-endian. The
 * header and offset table are first written as placeholders and written again once the block sizes
 * are known, so the stream must allow repositioning. The locale id comes from the current format
 * settings.
 */
#include "data/gazetteer.h"

#include "data/transliteration.h"
#include "foundation/core/date_time.h"
#include "foundation/core/quick_sort.h"
#include "foundation/io/safe_file_stream.h"
#include "foundation/text/locale_service.h"
#include "foundation/text/text_codec.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <limits>

namespace corvane {

namespace {

constexpr char kId[] = "TELOR GAZETTEER";
constexpr uint32_t kLcidPolish = 0x0415;
constexpr uint32_t kLcidEnglishUS = 0x0409;

template <typename T> void PutLE(char* at, T v) {
    qToLittleEndian<T>(v, at);
}

QByteArray HeaderBytes(const TGazetteerFileHeader& h) {
    // Zero-filled, so bytes the fields do not set stay zero. Void1 is at 0, the 15 id bytes at 1,
    // and the numbers from 16.
    QByteArray b(kGazetteerHeaderSize, '\0');
    char* p = b.data();
    p[0] = char(h.Void1);
    std::memcpy(p + 1, h.Id, sizeof h.Id);
    PutLE<int32_t>(p + 16, h.Ver);
    PutLE<int32_t>(p + 20, h.NoRecords);
    PutLE<int64_t>(p + 24, h.DataSize);
    // The time's bits are stored as they are, eight bytes.
    PutLE<uint64_t>(p + 32, std::bit_cast<uint64_t>(h.SaveTime));
    PutLE<uint32_t>(p + 40, h.Locale);
    return b;
}

void AppendWide(QByteArray& b, const QString& s) {
    const qsizetype at = b.size();
    // Two bytes per UTF-16 unit, with no terminator; for example a 4-unit name adds 8 bytes.
    b.resize(at + s.size() * 2);
    char* p = b.data() + at;
    for (QChar c : s) {
        PutLE<uint16_t>(p, c.unicode());
        p += 2;
    }
}

void AppendBlock(QByteArray& b, const TGazetteerItem& item) {
    // The buffer is reused across items, so it is emptied first.
    b.clear();
    b.append(item.Latin);
    b.append(2, '\0');
    AppendWide(b, item.Name);
    b.append(2, '\0');
    // Each text is followed by two zero bytes, and the last 16 bytes hold x and y as raw doubles.
    AppendWide(b, item.Descr);
    b.append(2, '\0');
    char xy[16];
    PutLE<uint64_t>(xy, std::bit_cast<uint64_t>(item.GeoPos.x));
    PutLE<uint64_t>(xy + 8, std::bit_cast<uint64_t>(item.GeoPos.y));
    b.append(xy, 16);
}

[[noreturn]] void RaiseTooLarge() {
    throw EWriteError(QStringLiteral("The gazetteer would exceed the format's size limit"));
}

} // namespace

uint32_t LocaleIdentifier(const QLocale& locale) {
    static const struct {
        const char16_t* Name;
        uint32_t Lcid;
    } kLocales[] = {{u"pl_PL", kLcidPolish}, {u"en_US", kLcidEnglishUS}};
    const QString name = locale.name();
    for (const auto& l : kLocales)
        if (name == QStringView(l.Name))
            return l.Lcid;
    // Any locale not listed gets the English (US) id.
    return kLcidEnglishUS;
}

uint32_t UserDefaultLCID() {
    return LocaleIdentifier(CurrentFormatSettings().Locale);
}

TGazetteerWriter::TGazetteerWriter() {
    static_assert(sizeof kId - 1 == sizeof fHeader.Id);
    std::memcpy(fHeader.Id, kId, sizeof fHeader.Id);
    fHeader.Ver = kGazetteerVersion;
    fHeader.Locale = UserDefaultLCID();
}

void TGazetteerWriter::Add(const TGazetteerItem& item) {
    // Checked before adding, so the record count always fits in 32 bits.
    if (fHeader.NoRecords == std::numeric_limits<int32_t>::max())
        RaiseTooLarge();
    fItem.push_back(item);
    TGazetteerItem& added = fItem.back();
    // A key the caller already set is kept.
    if (added.Latin.isEmpty())
        added.Latin = EncodeAnsi(Transliterate(added.Name).toUpper());
    ++fHeader.NoRecords;
}

void TGazetteerWriter::Sort() {
    if (fItem.size() < 2)
        return;
    // QByteArray compares bytes as unsigned, a shorter key before a longer one it begins.
    QuickSort(fItem.data(), 0, int(fItem.size()) - 1,
              [](const TGazetteerItem& a, const TGazetteerItem& b) { return a.Latin < b.Latin; });
}

void TGazetteerWriter::SaveToStream(TStream& s) {
    // The header is later rewritten where this save began, so the stream need not start at 0.
    const int64_t p = s.Position();
    // Counted afresh, so that a second save writes the same offsets.
    fHeader.DataSize = 0;
    const QByteArray placeholder = HeaderBytes(fHeader);
    s.WriteBuffer(placeholder.constData(), placeholder.size());
    QByteArray offsets(qsizetype(fItem.size()) * 4, '\0');
    s.WriteBuffer(offsets.constData(), offsets.size());
    QByteArray block;
    for (size_t i = 0; i < fItem.size(); ++i) {
        // Each offset must fit in 32 bits, so the check comes before it is stored.
        if (fHeader.DataSize > std::numeric_limits<int32_t>::max())
            RaiseTooLarge();
        PutLE<int32_t>(offsets.data() + 4 * i, int32_t(fHeader.DataSize));
        AppendBlock(block, fItem[i]);
        fHeader.DataSize += block.size();
        s.WriteBuffer(block.constData(), block.size());
    }
    s.SetPosition(p);
    // The save time is taken only after all blocks have been written.
    fHeader.SaveTime = Now();
    const QByteArray header = HeaderBytes(fHeader);
    s.WriteBuffer(header.constData(), header.size());
    s.WriteBuffer(offsets.constData(), offsets.size());
}

void TGazetteerWriter::SaveToFile(const QString& fileName) {
    // Commit runs only after a complete save, so an exception leaves any previous file untouched.
    TSafeFileStream f(fileName);
    SaveToStream(f);
    f.Commit();
}

} // namespace corvane
