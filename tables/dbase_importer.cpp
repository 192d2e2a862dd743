/*
 * Reads a dBASE table record by record into typed column values. Open reads and checks the header
 * and the field descriptors, defines one column per field, works out where each field starts in a
 * record and opens the memo file when a memo-type field exists. It must run before SetToBegin,
 * NextRecord or ReadRecordBytes, which rely on m_dbf, m_header and m_fieldOffsets. NextRecord
 * reads one record into m_recBuf and decodes every field through DecodeField, while
 * ReadRecordBytes hands whole records to the caller, who decodes them later with FieldValue. Both
 * advance m_currentRecord, which also bounds how many records are left.
 */
#include "tables/dbase_importer.h"

#include "foundation/io/file_stream.h"
#include "foundation/io/streamer.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_codec.h"
#include "tables/dbt_stream.h"
#include "tables/table_file_names.h"

#include <QDate>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace corvane {

namespace {

// The field's bytes up to the first 0 byte, from the ANSI code page.
QString FieldText(const uint8_t* p, int length) {
    // A field filled to its full length has no 0 byte, so the whole length is used.
    const void* zero = std::memchr(p, 0, static_cast<size_t>(length));
    const int n = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - p) : length;
    return DecodeAnsi(QByteArrayView(p, n));
}

// Returns a view into s, so the string it is taken from must outlive the result; DecodeField keeps
// a local QString alive for that.
QStringView TrimSpaces(QStringView s, bool left, bool right) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (left && b < e && s[b] == u' ')
        ++b;
    while (right && e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

[[noreturn]] void RaiseNotANumber(QStringView s) {
    throw EConvertError(
        QStringLiteral("'%1' is not a valid floating point value").arg(s.toString()));
}

// The date of the digits yyyymmdd, or Null: blanks, digits that are no integers and the zeros
// that other programs write for an empty date.
TVariant DateValue(QStringView s) {
    // Each part must parse as an integer, so blanks give Null rather than an error; a zero date
    // passes the parse and is turned into Null just below.
    int32_t year;
    int32_t month;
    int32_t day;
    if (!TryStrToIntStrict(s.mid(0, 4), year) || !TryStrToIntStrict(s.mid(4, 2), month) ||
        !TryStrToIntStrict(s.mid(6, 2), day))
        return TVariant::Null();
    if (year == 0 && month == 0 && day == 0)
        return TVariant::Null();
    const QDate date(year, month, day);
    // Parsed parts that form no real calendar day, such as month 13, or a year below 1, raise
    // instead of giving Null.
    if (!date.isValid() || year <= 0)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // The value is a day count from the base day in the code: a field holding the day after it
    // gives 1.0, and the base day itself gives 0, which is returned as Null.
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    return days == 0 ? TVariant::Null() : TVariant::FromDate(double(days));
}

// Decodes an 'O' field: eight big-endian bytes of a double, stored so that byte order follows
// numeric order.
TVariant OrderedDouble(const uint8_t* p) {
    uint8_t b[8];
    std::memcpy(b, p, 8);
    // A set top bit marks a non-negative value, whose sign bit alone was set: stored 0xBF F0 00
    // ... clears to 0x3F F0 00 ..., which is 1.0. Negative values had every bit inverted, so they
    // are inverted back.
    if (b[0] & 0x80) {
        b[0] &= 0x7F;
    } else {
        for (uint8_t& x : b)
            x = static_cast<uint8_t>(~x);
    }
    const double v = std::bit_cast<double>(qFromBigEndian<uint64_t>(b));
    // An all-zero field inverts to all one bits, a NaN pattern, so an empty 'O' field reads as
    // Null.
    return std::isnan(v) ? TVariant::Null() : TVariant(v);
}

} // namespace

TdBASEImporter::TdBASEImporter(const QString& fileName) : TUniversalImporter(fileName) {}

TdBASEImporter::~TdBASEImporter() = default;

void TdBASEImporter::Open() {
    // Drops any memo file from an earlier Open, so a table without memo fields does not keep it.
    m_dbt.reset();
    m_dbf = std::make_unique<TStreamer>(
        std::make_unique<TFileStream>(FileName(), TFileMode::fmOpenRead));
    m_fileSize = m_dbf->Size();
    // A file shorter than the 32-byte header is rejected before any read.
    if (m_fileSize < TdBASEHeader::kSize)
        RaiseDBFFormatError();
    uint8_t header[TdBASEHeader::kSize];
    m_dbf->ReadBuffer(header, sizeof header);
    m_header = TdBASEHeader::FromBytes(header);
    // The low three bits of the signature give the level, e.g. 0x83 gives 3; ReadDescriptors needs
    // it to choose the descriptor size, so it is set first.
    m_level = m_header.Signature & 7;
    ReadDescriptors();

    Report = QStringLiteral("Signature %1h\r\nLevel %2\r\nHeader size %3\r\nRecord count %4")
                 .arg(m_header.Signature, 2, 16, QChar(u'0'))
                 .arg(m_level)
                 .arg(m_header.DataOffset)
                 .arg(m_header.RecordCount);
    for (const TdBASE4FieldDescriptor& d : m_fieldDesc)
        Report += QStringLiteral("\r\n%1 %2 %3,%4")
                      .arg(d.NameText(), QChar(d.FieldType))
                      .arg(d.FieldLength)
                      .arg(d.DecimalCount);

    SetColumnCount(static_cast<int32_t>(m_fieldDesc.size()));
    m_hasBLOB = false;
    for (size_t i = 0; i < m_fieldDesc.size(); ++i) {
        const TdBASE4FieldDescriptor& d = m_fieldDesc[i];
        SetColumnDef(static_cast<int32_t>(i),
                     MakeColDef(d.NameText(),
                                DBFFieldStorageType(d.FieldType, d.FieldLength, d.DecimalCount),
                                d.FieldLength));
        m_hasBLOB = m_hasBLOB || IsMemoFieldType(d.FieldType);
    }
    m_fieldOffsets.clear();
    // Offsets start at 1 because byte 0 of each record is the deletion flag; fields of lengths 10
    // and 8 start at 1 and 11.
    int32_t offset = 1;
    for (const TdBASE4FieldDescriptor& d : m_fieldDesc) {
        m_fieldOffsets.push_back(offset);
        offset += d.FieldLength;
    }
    // ReadDescriptors has checked that RecordSize is at least one plus the sum of the field
    // lengths, so every offset plus length lies inside this buffer.
    m_recBuf.assign(m_header.RecordSize, 0);
    SetToBegin();
    if (m_hasBLOB)
        OpenMemoFile();
}

void TdBASEImporter::ReadDescriptors() {
    m_fieldDesc.clear();
    // Level-4 tables have 36 extra bytes after the header, so their descriptors start at 68; the
    // others start at 32.
    const int first = TdBASEHeader::kSize + (m_level == 4 ? kdBASE4HeaderExtra : 0);
    const int descSize =
        m_level == 4 ? TdBASE4FieldDescriptor::kSize : TdBASE3FieldDescriptor::kSize;
    const int dataOffset = m_header.DataOffset;
    // Everything up to the records must be there: descriptors, the terminator and the records
    // the header counts.
    if (dataOffset <= first || dataOffset > m_fileSize || m_header.RecordSize < 1 ||
        int64_t(m_header.RecordCount) * m_header.RecordSize > m_fileSize - dataOffset)
        RaiseDBFFormatError();
    std::vector<uint8_t> area(static_cast<size_t>(dataOffset - first));
    m_dbf->SetPosition(first);
    m_dbf->ReadBuffer(area.data(), static_cast<int64_t>(area.size()));

    // The last byte of the area is kept for the terminator, so each descriptor must end before it:
    // a level-3 table with two fields has DataOffset 97, an area of 65 bytes, end 64, and the
    // terminator must sit at index 64.
    const int end = dataOffset - first - 1;
    int pos = 0;
    // Starts at 1 for the deletion flag.
    int recordSize = 1;
    while (pos < end && area[static_cast<size_t>(pos)] != kdBASEDescriptorTerminator) {
        if (pos + descSize > end)
            RaiseDBFFormatError();
        const uint8_t* p = area.data() + pos;
        const TdBASE4FieldDescriptor d =
            m_level == 4 ? TdBASE4FieldDescriptor::FromBytes(p)
                         : TdBASE4FieldDescriptor::FromLevel3(TdBASE3FieldDescriptor::FromBytes(p));
        // 'O', 'I' and '+' are decoded with fixed widths of 8 and 4 bytes, so a shorter field
        // would be read past its end.
        const int minLength = d.FieldType == 'O'                         ? 8
                              : d.FieldType == 'I' || d.FieldType == '+' ? 4
                                                                         : 0;
        if (d.FieldLength < minLength)
            RaiseDBFFormatError();
        recordSize += d.FieldLength;
        m_fieldDesc.push_back(d);
        pos += descSize;
    }
    // The loop can stop at end without meeting the terminator, so it is checked here; a record may
    // be wider than its fields, never narrower.
    if (area[static_cast<size_t>(pos)] != kdBASEDescriptorTerminator ||
        recordSize > m_header.RecordSize)
        RaiseDBFFormatError();
}

void TdBASEImporter::OpenMemoFile() {
    try {
        m_dbt = std::make_unique<TDBTStream>(FindCompanionFile(FileName(), QStringLiteral("dbt")),
                                             false);
    } catch (const Exception& e) {
        // A memo file that cannot be opened is only noted in Report; memo fields then read as Null
        // because m_dbt stays empty.
        Report += QStringLiteral("\r\nDBT file error: ") + e.Message();
    }
}

void TdBASEImporter::SetToBegin() {
    if (!m_dbf)
        return;
    m_dbf->SetPosition(m_header.DataOffset);
    m_currentRecord = 0;
}

int64_t TdBASEImporter::BytesRead() {
    return m_dbf ? m_dbf->Position() : 0;
}

int64_t TdBASEImporter::FileSize() {
    return m_fileSize;
}

bool TdBASEImporter::NextRecord() {
    // The header's count ends the reading, not the file's length or an end-of-file byte.
    if (m_currentRecord >= m_header.RecordCount)
        return false;
    ++m_currentRecord;
    m_dbf->ReadBuffer(m_recBuf.data(), static_cast<int64_t>(m_recBuf.size()));
    for (size_t i = 0; i < m_fieldDesc.size(); ++i)
        SetVData(static_cast<int32_t>(i),
                 DecodeField(static_cast<int32_t>(i), m_recBuf.data() + m_fieldOffsets[i],
                             m_fieldDesc[i].FieldLength));
    SetImage(TVariant::Null());
    return true;
}

TOwnedBytes TdBASEImporter::ReadRecordBytes(uint32_t count,
                                            const std::function<void()>& beforeRead) {
    // Clamps count to the records left: with 10 records and 8 already read, asking for 5 reads 2.
    count = std::min(count, m_header.RecordCount - m_currentRecord);
    // The offset comes from the record counter, not from the stream's position.
    const int64_t offset = m_header.DataOffset + int64_t(m_currentRecord) * m_header.RecordSize;
    TOwnedBytes bytes;
    if (!ReadUnchanged(m_dbf->Stream(), m_fileSize, offset, int64_t(count) * m_header.RecordSize,
                       bytes, beforeRead))
        RaiseDBFFormatError();
    m_currentRecord += count;
    return bytes;
}

TVariant TdBASEImporter::FieldValue(int32_t c, const uint8_t* record) const {
    const size_t i = static_cast<size_t>(c);
    // at raises std::out_of_range for a column outside the table; the decoded value then passes
    // through StoredValue for column c.
    return StoredValue(c,
                       DecodeField(c, record + m_fieldOffsets.at(i), m_fieldDesc[i].FieldLength));
}

TVariant TdBASEImporter::DecodeField(int32_t c, const uint8_t* p, int length) const {
    const TdBASE4FieldDescriptor& d = m_fieldDesc[static_cast<size_t>(c)];
    switch (d.FieldType) {
    case 'C': {
        const QString text = FieldText(p, length);
        // Only trailing spaces are removed from text; leading ones are kept.
        return TVariant(TrimSpaces(text, false, true).toString());
    }
    case 'N':
    case 'F': {
        const QString text = FieldText(p, length);
        const QStringView s = TrimSpaces(text, true, true);
        // Other programs fill an empty number with asterisks.
        if (s.isEmpty() || s[0] == u'*')
            return TVariant::Null();
        // A double column skips the integer attempt, so "12" in a field with decimals gives 12.0;
        // in an integer column a text that is no integer, such as "3.5", still comes back as a
        // double.
        const uint16_t storage = m_colDefs[static_cast<size_t>(c)].StorageType.T;
        int64_t i;
        if (storage != varDouble && TryStrToInt64Strict(s, i))
            return TVariant(i);
        double x;
        if (!TryStrToFloatDot(s, x))
            RaiseNotANumber(s);
        return TVariant(x);
    }
    case 'D':
        return DateValue(FieldText(p, length));
    case 'L':
        // Only the first byte counts; any other byte, such as '?' or a space, or a zero-length
        // field gives Null.
        switch (length > 0 ? p[0] : 0) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return TVariant(true);
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return TVariant(false);
        default:
            return TVariant::Null();
        }
    case 'I':
    case '+': {
        // Big-endian with the sign bit flipped so that byte order sorts: stored 0x80000001 gives
        // 1, and stored zero gives INT32_MIN, which is read as empty.
        const int32_t v = static_cast<int32_t>(qFromBigEndian<uint32_t>(p) ^ 0x80000000u);
        return v == INT32_MIN ? TVariant::Null() : TVariant(v);
    }
    case 'O':
        return OrderedDouble(p);
    case 'M':
    case 'G':
    case 'B': {
        const QString text = FieldText(p, length);
        const QStringView s = TrimSpaces(text, true, true);
        if (s.isEmpty() || !m_dbt)
            return TVariant::Null();
        int64_t block;
        // The field holds the first block's number as text; a number that is negative or does not
        // fit 32 bits raises.
        if (!TryStrToInt64Strict(s, block) || block < 0 || block > int64_t(UINT32_MAX))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return TVariant::FromAnsiString(m_dbt->ReadBlocks(static_cast<uint32_t>(block)));
    }
    default:
        return TVariant::Null();
    }
}

} // namespace corvane
