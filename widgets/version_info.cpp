/*
 * Reads a version block from a named section of an ELF executable and exposes its numbers, flags
 * and translated strings. The constructor calls ReadVersionSection, which uses TElfFile for
 * bounds-checked reads and TElfLayout for the 32-bit or 64-bit field offsets, walks the section
 * header table and returns the bytes of the section with the matching name. The constructor then
 * splits those bytes into NUL-separated key=value entries behind a fixed magic entry and fills the
 * fields. Every failure, from opening the file to a malformed header, throws EVersionInfo through
 * NoVersionInfo.
 */
#include "widgets/version_info.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace corvane {

namespace {

const QString kNoVersionInfo = QStringLiteral("Plik nie ma informacji o wersji");
constexpr char kSectionName[] = ".corvane_version";
constexpr char kMagic[] = "CORVANE-VERSION-1";
const QString kStringPrefix = QStringLiteral("\\StringFileInfo\\");
// The block is small; anything larger is not ours.
constexpr uint64_t kMaxBlockSize = 1 << 20;
// Caps the section name table that is read into memory at 16 MiB, so a corrupt size field cannot
// force a huge read.
constexpr uint64_t kMaxNameTableSize = 16 << 20;
constexpr int kMaxStringLength = 254;

// All failure paths throw the same exception with the same message, so a caller cannot tell a
// missing file from a malformed one.
[[noreturn]] void NoVersionInfo() {
    throw EVersionInfo(kNoVersionInfo);
}

// Bounds-checked reads of the header fields in the file's byte order.
class TElfFile {
public:
    // The file size is taken once at construction, and every later Read is checked against it.
    explicit TElfFile(QFile& file) : m_file(file), m_size(static_cast<uint64_t>(file.size())) {}

    QByteArray Read(uint64_t offset, uint64_t count) {
        // Written as count > size - offset so that offset + count cannot overflow. For example,
        // with size 100, offset 90 and count 20, 20 > 10 and the read throws; a short read also
        // throws.
        if (offset > m_size || count > m_size - offset)
            NoVersionInfo();
        if (!m_file.seek(static_cast<qint64>(offset)))
            NoVersionInfo();
        QByteArray bytes = m_file.read(static_cast<qint64>(count));
        if (static_cast<uint64_t>(bytes.size()) != count)
            NoVersionInfo();
        return bytes;
    }

    void SetBigEndian(bool big) { m_big = big; }

    // Bounds are checked against the byte array, not the file. A width of 2 or 4 reads that many
    // bytes; any other width reads 8.
    uint64_t Field(const QByteArray& bytes, qsizetype at, int width) const {
        if (at < 0 || at + width > bytes.size())
            NoVersionInfo();
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        switch (width) {
        case 2:
            return m_big ? qFromBigEndian<uint16_t>(p) : qFromLittleEndian<uint16_t>(p);
        case 4:
            return m_big ? qFromBigEndian<uint32_t>(p) : qFromLittleEndian<uint32_t>(p);
        default:
            return m_big ? qFromBigEndian<uint64_t>(p) : qFromLittleEndian<uint64_t>(p);
        }
    }

    uint64_t Size() const { return m_size; }

private:
    QFile& m_file;
    uint64_t m_size;
    bool m_big = false;
};

// Where the fields of the headers sit, for 32-bit and 64-bit files.
struct TElfLayout {
    // Byte offsets inside the ELF file header; ShOffWidth and AddrWidth are 4 or 8 depending on
    // the class.
    int HeaderSize, ShOff, ShOffWidth, ShEntSize, ShNum, ShStrNdx;
    // Byte offsets inside one section header entry; size and offset fields are AddrWidth bytes
    // wide.
    int EntryName, EntryType, EntryOffset, EntrySize, EntryLink, AddrWidth;
};

constexpr TElfLayout kElf32{52, 0x20, 4, 0x2E, 0x30, 0x32, 0, 4, 16, 20, 24, 4};
constexpr TElfLayout kElf64{64, 0x28, 8, 0x3A, 0x3C, 0x3E, 0, 4, 24, 32, 40, 8};
constexpr uint32_t kShtNoBits = 8;
// A header count or index equal to this value means the true value sits in the first section
// header.
constexpr uint64_t kShnXIndex = 0xFFFF;

QByteArray ReadVersionSection(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        NoVersionInfo();
    TElfFile elf(file);
    const QByteArray ident = elf.Read(0, 16);
    if (!ident.startsWith("\x7F"
                          "ELF"))
        NoVersionInfo();
    // In the ELF identification, byte 4 is the class (1 = 32-bit, 2 = 64-bit) and byte 5 is the
    // data encoding (1 = little-endian, 2 = big-endian).
    const char elfClass = ident[4], data = ident[5];
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        NoVersionInfo();
    elf.SetBigEndian(data == 2);
    const TElfLayout& l = elfClass == 1 ? kElf32 : kElf64;
    // The full header is read only after the class is known, because its size differs: 52 bytes
    // for 32-bit, 64 for 64-bit.
    const QByteArray header = elf.Read(0, static_cast<uint64_t>(l.HeaderSize));

    const uint64_t shOff = elf.Field(header, l.ShOff, l.ShOffWidth);
    const uint64_t entSize = elf.Field(header, l.ShEntSize, 2);
    uint64_t shNum = elf.Field(header, l.ShNum, 2);
    uint64_t shStrNdx = elf.Field(header, l.ShStrNdx, 2);
    // Each entry must reach past the 4-byte link field that Field may read. In a 64-bit file,
    // EntryLink is 40, so entSize must be at least 44.
    if (shOff == 0 || entSize < static_cast<uint64_t>(l.EntryLink + 4))
        NoVersionInfo();
    // Files with many sections keep the true counts in the first section header.
    if (shNum == 0 || shStrNdx == kShnXIndex) {
        const QByteArray first = elf.Read(shOff, entSize);
        if (shNum == 0)
            shNum = elf.Field(first, l.EntrySize, l.AddrWidth);
        if (shStrNdx == kShnXIndex)
            shStrNdx = elf.Field(first, l.EntryLink, 4);
    }
    // Checking shNum against file size divided by entSize rejects tables larger than the file
    // before the multiplication, so shNum * entSize cannot overflow; shStrNdx must also be a valid
    // index.
    if (shNum == 0 || shStrNdx >= shNum || shNum > elf.Size() / entSize)
        NoVersionInfo();
    const QByteArray table = elf.Read(shOff, shNum * entSize);

    const auto entry = [&](uint64_t n) {
        return table.mid(static_cast<qsizetype>(n * entSize), static_cast<qsizetype>(entSize));
    };
    const QByteArray names = entry(shStrNdx);
    const uint64_t namesSize = elf.Field(names, l.EntrySize, l.AddrWidth);
    if (namesSize > kMaxNameTableSize)
        NoVersionInfo();
    const QByteArray nameTable = elf.Read(elf.Field(names, l.EntryOffset, l.AddrWidth), namesSize);

    for (uint64_t n = 0; n < shNum; ++n) {
        const QByteArray e = entry(n);
        const uint64_t nameAt = elf.Field(e, l.EntryName, 4);
        // A name offset outside the name table skips that entry instead of failing.
        if (nameAt >= static_cast<uint64_t>(nameTable.size()))
            continue;
        const char* name = nameTable.constData() + nameAt;
        // strnlen is bounded by the bytes left in the table, so an unterminated name at its end is
        // never overrun. The exact length test rejects longer names that only begin with the
        // section name.
        const size_t room = static_cast<size_t>(nameTable.size()) - static_cast<size_t>(nameAt);
        if (strnlen(name, room) != sizeof(kSectionName) - 1 ||
            std::memcmp(name, kSectionName, sizeof(kSectionName) - 1) != 0)
            continue;
        const uint64_t size = elf.Field(e, l.EntrySize, l.AddrWidth);
        // The first section with a matching name decides the result: a section without file data
        // or an oversized one throws rather than letting the search continue.
        if (elf.Field(e, l.EntryType, 4) == kShtNoBits || size > kMaxBlockSize)
            NoVersionInfo();
        return elf.Read(elf.Field(e, l.EntryOffset, l.AddrWidth), size);
    }
    NoVersionInfo();
}

// "a.b.c.d" into the two double words of a version; nullopt when malformed.
std::optional<std::pair<uint32_t, uint32_t>> ParseVersion(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<uint32_t, 4> n{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok);
        // Each part must fit 16 bits; for example, "1.2.3.70000" or "1.2.3" gives nullopt.
        if (!ok || v > std::numeric_limits<uint16_t>::max())
            return std::nullopt;
        n[static_cast<size_t>(i)] = v;
    }
    return std::pair{(n[0] << 16) | n[1], (n[2] << 16) | n[3]};
}

struct TLanguage {
    uint16_t Id;
    const char* Name;
};

constexpr std::array<TLanguage, 8> kLanguages{{
    {0x0000, "Language Neutral"},
    {0x0405, "Czech"},
    {0x0407, "German (Germany)"},
    {0x0409, "English (United States)"},
    {0x040C, "French (France)"},
    {0x0415, "Polish"},
    {0x041B, "Slovak"},
    {0x0809, "English (United Kingdom)"},
}};

} // namespace

const char* TVersionInfo::SectionName() {
    return kSectionName;
}

QString TVersionInfo::LanguageName(uint16_t langId) {
    // Linear search on exact id; an id not in the table gives an empty string.
    for (const TLanguage& language : kLanguages)
        if (language.Id == langId)
            return QString::fromLatin1(language.Name);
    return QString();
}

TVersionInfo::TVersionInfo(const QString& appName) : m_fileName(appName) {
    const QByteArray block = ReadVersionSection(appName);
    // The first entry must equal the magic exactly, or the block is rejected.
    const QList<QByteArray> entries = block.split('\0');
    if (entries.isEmpty() || entries.first() != kMagic)
        NoVersionInfo();
    QMap<QString, QString> values;
    // The first empty entry ends the list, so anything after a double NUL is ignored. Entries
    // without '=' or starting with '=' are skipped, and for a repeated key the first value wins.
    for (qsizetype i = 1; i < entries.size() && !entries[i].isEmpty(); ++i) {
        const QString entry = QString::fromUtf8(entries[i]);
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0 && !values.contains(entry.left(eq)))
            values.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // A missing or malformed version leaves both words at 0, so all four version getters return 0.
    if (const auto version = ParseVersion(values.value(QStringLiteral("\\FileVersion")))) {
        m_fileVersionMS = version->first;
        m_fileVersionLS = version->second;
    }
    bool ok = false;
    // Read as hexadecimal; an unparsable value gives 0, so every flag getter returns false.
    const uint flags = values.value(QStringLiteral("\\FileFlags")).toUInt(&ok, 16);
    m_fileFlags = ok ? flags : 0;

    const QString translation = values.value(QStringLiteral("\\VarFileInfo\\Translation"));
    const uint langAndCodePage = translation.toUInt(&ok, 16);
    // Requires exactly eight hex digits, with the language in the top 16 bits. For example,
    // "040904B0" gives 0x0409, "English (United States)". Otherwise LangIDStr, Language and all
    // string values stay empty.
    if (translation.size() == 8 && ok) {
        m_langIDStr = translation.toUpper();
        m_language = LanguageName(static_cast<uint16_t>(langAndCodePage >> 16));
        // The prefix uses the upper-cased id and is matched case-insensitively. The stored key is
        // the remainder after the prefix with its own case, and StringValue looks keys up
        // case-sensitively.
        const QString prefix = kStringPrefix + m_langIDStr + u'\\';
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().startsWith(prefix, Qt::CaseInsensitive))
                m_strings.insert(it.key().mid(prefix.size()), it.value());
    }
}

QString TVersionInfo::StringValue(const QString& key) const {
    // An absent key gives an empty string; longer values are cut to 254 characters.
    return m_strings.value(key).left(kMaxStringLength);
}

} // namespace corvane
