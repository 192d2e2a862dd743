#pragma once

#include "foundation/core/points.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

namespace corvane {

class TStream;

// One named place.
struct TGazetteerItem {
    // The search and sort key: Latin letters in the ANSI code page.
    QByteArray Latin;
    QString Name;
    QString Descr;
    // Radians: longitude in x, latitude in y.
    TDoublePoint GeoPos;
};

// The first 512 bytes of a gazetteer file (the rest of them zero), numbers little-endian.
struct TGazetteerFileHeader {
    uint8_t Void1 = 0;
    // "TELOR GAZETTEER", no terminator.
    char Id[15] = {};
    int32_t Ver = 0;
    int32_t NoRecords = 0;
    // The bytes of all item blocks.
    int64_t DataSize = 0;
    // When the file was written: days since 1899-12-30.
    double SaveTime = 0;
    uint32_t Locale = 0;
};

inline constexpr int kGazetteerHeaderSize = 512;
inline constexpr int32_t kGazetteerVersion = 100;

// The Windows locale identifier of a locale: 0x0415 for pl_PL, 0x0409 for en_US and any other.
uint32_t LocaleIdentifier(const QLocale& locale);
// That of the user's locale.
uint32_t UserDefaultLCID();

// Collects named places, sorts them by their Latin names and writes them as a gazetteer file: the
// header, a table of each item's Int32 offset counted from the end of the table, then the item
// blocks in sorted order: Latin, 0 0, the name in UTF-16, 0 0, the description in UTF-16, 0 0,
// x and y as doubles.
class TGazetteerWriter {
public:
    // The header of the user's locale.
    TGazetteerWriter();

    // An item with an empty Latin name takes the upper-cased transliteration of its name.
    void Add(const TGazetteerItem& item);
    // By Latin, byte by byte; items with equal keys keep no particular order.
    void Sort();
    // Leaves the stream just after the offset table. EWriteError for an item block that would
    // start beyond the reach of a 32-bit offset.
    void SaveToStream(TStream& s);
    // Written under a temporary name and put in place only when complete.
    void SaveToFile(const QString& fileName);

    const TGazetteerFileHeader& Header() const { return fHeader; }
    const std::vector<TGazetteerItem>& Items() const { return fItem; }

private:
    TGazetteerFileHeader fHeader;
    std::vector<TGazetteerItem> fItem;
};

} // namespace corvane
