/*
 * Writes a dBASE table and, when it has memo columns, its companion memo file. Columns are
 * declared first with AddField, or with AddColumn, which maps a variant storage type to a field.
 * CreateOnDisk then writes the header and field descriptors and fixes the record layout; after
 * that no column may be added. AppendRecord formats the current row into a fixed-size record
 * buffer, one field at a time through WriteField, and writes it. Close writes the end-of-file
 * mark, rewrites the header with the final record count, data offset and record size, then
 * finishes and commits the files.
 */
#include "tables/dbase_exporter.h"

#include "foundation/core/errors.h"
#include "foundation/io/safe_file_stream.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_codec.h"
#include "tables/dbt_stream.h"
#include "tables/table_file_names.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace corvane {

namespace {

constexpr int kMaxCharLength = 254;
constexpr int kMaxNumericLength = 19;
constexpr int kMemoFieldLength = 10;
constexpr int kMaxTableBytes = 65535;

bool IsKnownFieldType(char t) {
    // strchr also finds the terminating zero, so a zero type would match; the second test rejects
    // it.
    return std::strchr("+@BCDFGILMNO", t) != nullptr && t != 0;
}

// The 15 significant digits of x written in fixed and in exponent form; the general form is one of
// the two. Both denote the same number.
void NumberForms(double x, QString& fixed, QString& exponent) {
    const TFloatForms forms = FloatToStrForms(x, u'.', kGeneralPrecision, 0);
    fixed = forms.Fixed;
    exponent = forms.Exponent;
}

bool IsNaN(const TVariant& v) {
    return v.IsFloat() && std::isnan(v.DoubleValue());
}

// Doubles are read directly; other types go through the number conversion.
double AsDouble(const TVariant& v) {
    return v.VarType() == varDouble ? v.DoubleValue()
                                    : TUnidata::Variant2Type(v, kUniNumber).DoubleValue();
}

[[noreturn]] void RaiseDoesNotFit(const QString& text, const QString& columnName, int length) {
    throw EConvertError(QStringLiteral("Value %1 does not fit column \"%2\" of width %3")
                            .arg(text, columnName)
                            .arg(length));
}

// Copies the bytes with no terminator; the rest of the field keeps what the record buffer already
// holds.
void PutText(uint8_t* field, const QByteArray& bytes) {
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

TdBASEExporter::TdBASEExporter(const QString& fileName, int32_t version)
    : TExternalDataFile(fileName), m_requestedVersion(version) {}

TdBASEExporter::~TdBASEExporter() = default;

void TdBASEExporter::AddField(const QString& name, char dbfType, int32_t len, int32_t decimals) {
    const QString typeText = QString(QChar::fromLatin1(dbfType));
    if (!IsKnownFieldType(dbfType))
        throw Exception(QStringLiteral("Wrong column type requested \"%1\"").arg(typeText));
    // Version 4 allows C, D, F, L, M and N, and version 3 the same without F; any other version is
    // checked only against the known types.
    const char* allowed = m_requestedVersion == 4   ? "CDFLMN"
                          : m_requestedVersion == 3 ? "CDLMN"
                                                    : nullptr;
    if (allowed && !std::strchr(allowed, dbfType))
        throw Exception(QStringLiteral("Column type \"%1\" unsupported in dBASE %2 format")
                            .arg(typeText)
                            .arg(m_requestedVersion));
    if (m_dbf)
        throw Exception(QStringLiteral("Columns cannot be added to a table on disk"));

    TdBASE3FieldDescriptor d;
    // The name is encoded and cut to its first 10 bytes; the remaining name bytes stay as the
    // descriptor was constructed.
    const QByteArray ansiName = EncodeAnsi(name).left(10);
    std::memcpy(d.Name.data(), ansiName.constData(), static_cast<size_t>(ansiName.size()));
    d.FieldType = dbfType;
    int length = 0;
    switch (dbfType) {
    case 'C':
        // Text fields are 1..254 bytes wide, so a length of 0 becomes 1 and 300 becomes 254.
        length = std::clamp(len, 1, kMaxCharLength);
        break;
    case 'D':
        length = 8;
        break;
    case 'N':
    case 'F':
        // Widths above 19 raise, widths below 1 become 1, and decimals are clamped to 0..width;
        // width 5 with 8 decimals keeps 5.
        if (len > kMaxNumericLength)
            throw Exception(QStringLiteral("Numeric column \"%1\" too long").arg(name));
        length = std::max(len, 1);
        d.DecimalCount = static_cast<uint8_t>(std::clamp(decimals, 0, length));
        break;
    case 'L':
        length = 1;
        break;
    case 'I':
    case '+':
        length = 4;
        break;
    case 'O':
    case '@':
        length = 8;
        break;
    // The remaining known types, B, G and M, take the memo field width.
    default:
        length = kMemoFieldLength;
        break;
    }
    d.FieldLength = static_cast<uint8_t>(length);

    // The limits count this column together with those already added. The record is one flag byte
    // plus every field width, and the data offset is the header, one descriptor per column and the
    // terminator. Both must fit the 16-bit values they are later stored in.
    int recordSize = 1 + length;
    for (const TdBASE3FieldDescriptor& f : m_fieldDesc)
        recordSize += f.FieldLength;
    const int dataOffset =
        TdBASEHeader::kSize + TdBASE3FieldDescriptor::kSize * int(m_fieldDesc.size() + 1) + 1;
    if (recordSize > kMaxTableBytes || dataOffset > kMaxTableBytes)
        throw Exception(QStringLiteral("Too many columns for a dBASE table"));

    m_fieldDesc.push_back(d);
    // Once any memo type is added, CreateOnDisk sets the memo signature and opens the memo file.
    m_hasMemo = m_hasMemo || IsMemoFieldType(dbfType);
    const int32_t n = ColumnCount();
    SetColumnCount(n + 1);
    // The column definition keeps the requested len, not the clamped width.
    SetColumnDef(n, MakeColDef(name, DBFFieldStorageType(dbfType, length, d.DecimalCount), len));
}

// Each integer type gets a numeric width large enough for its longest text: smallint needs 6
// characters for -32768, integer 11 for -2147483648, byte 3 for 255.
void TdBASEExporter::AddColumn(const QString& name, TExtUnitype storageType, int32_t len) {
    switch (storageType.T) {
    case varSmallint:
        AddField(name, 'N', 6, 0);
        break;
    case varInteger:
        AddField(name, 'N', 11, 0);
        break;
    case varSingle:
    case varDouble:
    case varCurrency:
        AddField(name, 'N', 19, 15);
        break;
    case varDate:
        AddField(name, 'D', 8, 0);
        break;
    case varBoolean:
        AddField(name, 'L', 1, 0);
        break;
    case varShortInt:
        AddField(name, 'N', 4, 0);
        break;
    case varByte:
        AddField(name, 'N', 3, 0);
        break;
    case varWord:
        AddField(name, 'N', 5, 0);
        break;
    case varLongWord:
        AddField(name, 'N', 10, 0);
        break;
    case varInt64:
    case varUInt64:
        AddField(name, 'N', 19, 0);
        break;
    case varString:
        AddField(name, 'M', kMemoFieldLength, 0);
        break;
    case varUString:
        AddField(name, 'C', len, 0);
        break;
    default:
        throw Exception(
            QStringLiteral("Column \"%1\" of type %2 cannot be written to a dBASE table")
                .arg(name, UnitypeName(storageType.T, QStringLiteral("null"))));
    }
    // The definition AddField made carries a storage type derived from the dBASE field; here it is
    // replaced by the requested type.
    TColumnDef def = GetColumnDef(ColumnCount() - 1);
    def.StorageType = storageType;
    SetColumnDef(ColumnCount() - 1, def);
}

void TdBASEExporter::CreateOnDisk() {
    m_tableFileName = FindCompanionFile(FileName(), QStringLiteral("dbf"));
    m_dbf = std::make_unique<TSafeFileStream>(m_tableFileName);

    const QDate today = QDate::currentDate();
    m_header = TdBASEHeader();
    // Memos are written in the version-4 form, which a table of version 3 marks with 0x8B.
    if (m_requestedVersion == 3)
        m_header.Signature = m_hasMemo ? 0x8B : 0x03;
    else if (m_requestedVersion == 4)
        m_header.Signature = m_hasMemo ? 0x7B : 0x03;
    // The year is stored as its offset from 1900, masked to one byte.
    m_header.LastUpdate = {static_cast<uint8_t>((today.year() - 1900) & 0xFF),
                           static_cast<uint8_t>(today.month()), static_cast<uint8_t>(today.day())};

    // The head holds the fixed header, one descriptor per column and a terminator byte; its size
    // is the offset at which records begin.
    const size_t size =
        TdBASEHeader::kSize + TdBASE3FieldDescriptor::kSize * m_fieldDesc.size() + 1;
    std::vector<uint8_t> head(size, 0);
    m_header.ToBytes(head.data());
    for (size_t i = 0; i < m_fieldDesc.size(); ++i)
        m_fieldDesc[i].ToBytes(head.data() + TdBASEHeader::kSize +
                               TdBASE3FieldDescriptor::kSize * i);
    head.back() = kdBASEDescriptorTerminator;
    m_dbf->WriteBuffer(head.data(), static_cast<int64_t>(head.size()));

    m_dataOffset = static_cast<uint16_t>(size);
    // Each record starts with one flag byte before its fields.
    int recordSize = 1;
    for (const TdBASE3FieldDescriptor& d : m_fieldDesc)
        recordSize += d.FieldLength;
    m_recordSize = static_cast<uint16_t>(recordSize);
    m_recBuf.assign(static_cast<size_t>(recordSize), 0);

    // Without its memo file the table would lose its memos: the save fails instead.
    if (m_hasMemo)
        m_dbt = std::make_unique<TDBTStream>(FindCompanionFile(FileName(), QStringLiteral("dbt")),
                                             true);
}

void TdBASEExporter::AppendRecord() {
    if (!m_dbf)
        throw Exception(QStringLiteral("The table is not created yet"));
    // RecordCount is 32-bit, so appending stops before it would wrap.
    if (m_header.RecordCount == UINT32_MAX)
        throw EWriteError(QStringLiteral("Too many records for a dBASE table"));
    std::fill(m_recBuf.begin(), m_recBuf.end(), 0);
    // The buffer is zero-filled, so a null character or numeric field is written as zeros, and the
    // leading space marks the record as not deleted.
    m_recBuf[0] = ' ';
    uint8_t* field = m_recBuf.data() + 1;
    for (size_t i = 0; i < m_fieldDesc.size(); ++i) {
        const int32_t c = static_cast<int32_t>(i);
        // Fields follow the descriptors' order, each one advancing the pointer by its width.
        WriteField(m_fieldDesc[i], GetVData(c), field, m_colDefs[i].Name);
        field += m_fieldDesc[i].FieldLength;
    }
    m_dbf->WriteBuffer(m_recBuf.data(), static_cast<int64_t>(m_recBuf.size()));
    ++m_header.RecordCount;
}

void TdBASEExporter::WriteField(const TdBASE3FieldDescriptor& d, const TVariant& v, uint8_t* field,
                                const QString& columnName) {
    const int length = d.FieldLength;
    switch (d.FieldType) {
    case 'C':
        if (!v.IsNull())
            PutText(field,
                    EncodeAnsi(TUnidata::Variant2Type(v, kUniText).StringValue()).left(length));
        return;
    case 'D': {
        if (v.IsNull()) {
            std::memset(field, ' ', 8);
            return;
        }
        // Days are counted from the code's base date with the fraction dropped by floor; values
        // that are not finite or reach 4e6 days give an invalid date and raise.
        const double days = TUnidata::Variant2Type(v, kUniDate).DoubleValue();
        const QDate date = std::isfinite(days) && std::fabs(days) < 4e6
                               ? QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)))
                               : QDate();
        // Only years 1..9999 fit the 8-character yyyyMMdd form.
        if (!date.isValid() || date.year() < 1 || date.year() > 9999)
            RaiseDoesNotFit(QString::number(days), columnName, length);
        PutText(field, date.toString(u"yyyyMMdd").toLatin1());
        return;
    }
    case 'N':
    case 'F': {
        // No number is written for a NaN, as none is read for one.
        if (v.IsNull() || IsNaN(v))
            return;
        QString text;
        // Unsigned 64-bit values are written directly, since they may exceed the signed range of
        // the integer conversion.
        if (d.DecimalCount == 0) {
            text = v.VarType() == varUInt64
                       ? QString::number(v.UInt64Value())
                       : QString::number(TUnidata::Variant2Type(v, kUniInteger).IntValue());
        } else {
            const double x = AsDouble(v);
            if (std::isinf(x))
                RaiseDoesNotFit(FloatToStrDot(x), columnName, length);
            // The default text of x is tried first. When it is wider than the field, the shorter
            // of the fixed and exponent forms at 15 significant digits is used, and a value that
            // still does not fit raises.
            text = FloatToStrDot(x);
            if (text.size() > length) {
                QString fixed;
                QString exponent;
                NumberForms(x, fixed, exponent);
                text = fixed.size() <= exponent.size() ? fixed : exponent;
            }
        }
        if (text.size() > length)
            RaiseDoesNotFit(text, columnName, length);
        PutText(field, text.toLatin1());
        return;
    }
    case 'L':
        // Null is written as a space, otherwise as T or F.
        field[0] = v.IsNull() ? ' ' : TUnidata::Variant2Type(v, kUniBool).BoolValue() ? 'T' : 'F';
        return;
    case 'M':
    case 'B':
    case 'G':
        // Without a memo file the field is left zero-filled.
        if (v.IsNull() || !m_dbt)
            return;
        // The field holds the block number at which the value's bytes begin, so it is read before
        // the append moves it.
        PutText(field, QByteArray::number(m_dbt->NextAppendBlock()));
        m_dbt->AppendBlocks(TUnidata::Variant2Type(v, kUniBlob).BytesValue());
        return;
    default:
        return;
    }
}

void TdBASEExporter::Close() {
    // Closing is done once: nothing happens before CreateOnDisk or after the table is committed.
    if (!m_dbf || m_dbf->Committed())
        return;
    FinishFiles();
    CommitFiles();
}

void TdBASEExporter::FinishFiles() {
    const uint8_t end = kdBASEEndOfFile;
    // The end-of-file mark goes after the last record, and the header is rewritten last because
    // only now is RecordCount final.
    m_dbf->SetPosition(m_dbf->Size());
    m_dbf->WriteBuffer(&end, 1);
    m_header.DataOffset = m_dataOffset;
    m_header.RecordSize = m_recordSize;
    uint8_t head[TdBASEHeader::kSize];
    m_header.ToBytes(head);
    m_dbf->SetPosition(0);
    m_dbf->WriteBuffer(head, sizeof head);
    m_dbf->Finish();
    if (m_dbt)
        m_dbt->Finish();
}

void TdBASEExporter::CommitFiles() {
    // The memo file is closed before the table is committed.
    if (m_dbt)
        m_dbt->Close();
    m_dbf->Commit();
}

} // namespace corvane
