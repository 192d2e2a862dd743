/*
 * Gives tests an in-memory table engine. TMemoryTableData holds the rows and is shared by pointer.
 * TMemoryTable is one cursor over that data, with its own position, active index, cached record
 * order and edit buffer. TMemoryDatabase maps names to data and installs itself as the table
 * factory. Field writes go to the cursor's buffer. ModifyRecord and AppendRecord copy the buffer
 * into the shared rows, and Changed then rebuilds the order. Each cursor's cached order is dropped
 * only by its own changes, by a change of its active index or by RegenIndexes.
 */
#pragma once

// A keyed table held in memory: real rows, indexes that Search and GetRecordForKey use, and
// bookmarks that stay valid while the table is open, so that views, joins, navigation and the
// record commands run on data. Tables are registered by name in a TMemoryDatabase, which makes
// every table a view names (or DataSourceFromName opens) a cursor over the registered rows.

#include "data/data_source.h"
#include "data/keys.h"
#include "data/stub_table.h"
#include "foundation/core/date_time.h"
#include "foundation/io/paths.h"
#include "tests/support/qt_print.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <ostream>
#include <vector>

namespace corvane {
// Lets gtest print variants in failure messages as kind and text.
inline void PrintTo(const TVariant& v, std::ostream* os) {
    *os << v.VarType() << ':' << v.ToText().toStdString();
}
} // namespace corvane

namespace corvane::test {

inline TVariant I(int64_t v) {
    return TVariant(v);
}
inline TVariant S(const char* utf8) {
    return TVariant(QString::fromUtf8(utf8));
}
inline const TVariant kNull = TVariant::Null();

// Length is only reported through FieldLength and KeyInfo; values stored in the table are never
// checked against it.
struct TMemoryField {
    QString Name;
    uint16_t Kind = kUniText;
    int Length = 0;
};

// The rows of one table, shared by every cursor over it. A deleted row keeps its slot, so that
// a bookmark (the slot number) never names another row.
struct TMemoryTableData {
    QString Name;
    std::vector<TMemoryField> Fields;
    // The key's field numbers; empty: no key.
    TArrayOfInteger KeyFields;
    // Fields with a simple index of their own.
    TArrayOfInteger IndexedFields;
    // Rows and Live grow together, so a slot number indexes both. A deleted row keeps its values
    // and only has Live set to false.
    std::vector<TArrayOfVariant> Rows;
    std::vector<bool> Live;
    // Set to Now() by each change made through a cursor, and returned by GetDateTime.
    double Stamp = 0;
    // When set, opening the table fails with this message.
    QString OpenError;

    // Appends a row; values are legalised to the seven kinds.
    void AddRow(const TArrayOfVariant& values) {
        // The row is sized to the field count. Extra values are dropped and missing fields stay
        // null: with two fields, AddRow({1, 2, 3}) keeps 1 and 2.
        TArrayOfVariant row(Fields.size(), TVariant::Null());
        for (size_t i = 0; i < row.size() && i < values.size(); ++i)
            row[i] = Legal(values[i]);
        Rows.push_back(std::move(row));
        Live.push_back(true);
    }

    // The value is passed through TUnidata::VariantLegalize, and the legalised result is returned.
    static TVariant Legal(const TVariant& v) {
        TUnidata u;
        u.VariantLegalize(v);
        return u.V;
    }
};

// Null first, then numbers (dates and Booleans among them) by value, texts by code units, blobs
// by bytes.
inline int CompareIndexValues(const TVariant& a, const TVariant& b) {
    const auto rank = [](const TVariant& v) {
        switch (v.VarType()) {
        case kUniNull:
            return 0;
        case kUniText:
            return 2;
        case kUniBlob:
            return 3;
        default:
            return 1;
        }
    };
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1:
        // Two integers are compared as int64 so that values above 2^53 keep their order. Mixed
        // numbers fall back to doubles, with Booleans taken by IntValue.
        if (a.VarType() == kUniInteger && b.VarType() == kUniInteger)
            return a.IntValue() < b.IntValue() ? -1 : a.IntValue() > b.IntValue() ? 1 : 0;
        {
            const auto number = [](const TVariant& v) {
                return v.VarType() == kUniInteger || v.VarType() == kUniBool ? double(v.IntValue())
                                                                             : v.DoubleValue();
            };
            const double x = number(a);
            const double y = number(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 2:
        // QString::compare compares code units, so "B" sorts before "a".
        return a.StringValue().compare(b.StringValue());
    default: {
        const QByteArray x = a.BytesValue();
        const QByteArray y = b.BytesValue();
        // QByteArray's operator< compares bytewise, so a shorter prefix sorts first.
        return x < y ? -1 : y < x ? 1 : 0;
    }
    }
}

class TMemoryTable : public TDataSource {
public:
    // name: the path the table was opened by.
    TMemoryTable(std::shared_ptr<TMemoryTableData> data, const QString& name)
        : m_data(std::move(data)), m_name(name) {}
    // Closes the cursor if it is still open, which drops its navigation.
    ~TMemoryTable() override {
        if (fIsOpen)
            Close();
    }

    QString GetParsableName() override { return TableParsableName(QString(), m_name); }
    QString GetShortName() override { return FileNameOnly(StripExtension(m_name)); }
    bool GetIsFiltered() override { return false; }
    int GetRecordCount() override {
        // Deleted slots are not counted.
        return int(std::count(m_data->Live.begin(), m_data->Live.end(), true));
    }
    bool GetIsShadowed() override { return false; }
    int GetFieldCount() override { return int(m_data->Fields.size()); }
    QString GetFieldName(int n) override { return Field(n).Name; }
    TVariant GetFieldAsVariant(int n) override {
        // The call is made only for its range check, which throws for a bad field number.
        Field(n);
        // A fake record reads as null first, then a pending edit buffer takes precedence over the
        // stored row.
        if (fIsOnFakeRecord)
            return TVariant::Null();
        if (m_editing)
            return m_buf[size_t(n - 1)];
        if (!OnRecord())
            return TVariant::Null();
        return m_data->Rows[size_t(Slot())][size_t(n - 1)];
    }
    void SetFieldAsVariant(int n, const TVariant& value) override {
        const TMemoryField& f = Field(n);
        // The first write copies the current row, or an all-null row when off a record, into the
        // buffer. Later writes change only that buffer until ModifyRecord or AppendRecord stores
        // it.
        if (!m_editing) {
            m_buf = OnRecord() ? m_data->Rows[size_t(Slot())]
                               : TArrayOfVariant(m_data->Fields.size(), TVariant::Null());
            m_editing = true;
        }
        // Null and empty values are stored as null; other values are converted to the field's
        // kind.
        m_buf[size_t(n - 1)] = value.IsNull() || value.IsEmpty()
                                   ? TVariant::Null()
                                   : TUnidata::Variant2Type(value, f.Kind);
    }
    bool GetIsOpenForWrite() override { return fIsOpen && m_forWrite; }
    bool GetUpdatesPending() override { return false; }
    double GetDateTime() override { return m_data->Stamp; }
    int GetIndexCount() override { return int(Indexes().size()); }
    bool GetSupportsKey() override { return !m_data->KeyFields.empty(); }
    // Indexes puts the key first, so the key is index 1 when it exists and 0 when it does not.
    int GetKeyIndex() override { return GetSupportsKey() ? 1 : 0; }
    TArrayOfByte GetKeyAsBinary() override { return {}; }
    TArrayOfVariant GetKeyAsVariants() override { return GetIndexValuesAsVariants(GetKeyIndex()); }
    void SetKeyAsVariants(const TArrayOfVariant& value) override {
        for (size_t i = 0; i < m_data->KeyFields.size() && i < value.size(); ++i)
            SetFieldAsVariant(m_data->KeyFields[i], value[i]);
    }
    TRecordPosStatus GetRecordPosStatus() override {
        // m_pos -1 means before the first record, and a position at or past the end means EOF. A
        // crack is left by DeleteRecord.
        if (m_pos < 0)
            return TRecordPosStatus::rpBOF;
        if (m_pos >= int(Order().size()))
            return TRecordPosStatus::rpEOF;
        return m_crack ? TRecordPosStatus::rpCRACK : TRecordPosStatus::rpOK;
    }
    void Open(bool forWrite, bool forNavigation) override {
        // The open error is raised before any state is reset. fIsOpen is set only after
        // RefreshNavig returns, so a throw there leaves the cursor closed.
        if (!m_data->OpenError.isEmpty())
            throw EDataSource(m_data->OpenError);
        fIsOpen = false;
        fNavigRequested = forNavigation;
        fIsOnFakeRecord = false;
        m_forWrite = forWrite;
        fActiveIndex = 0;
        m_orderValid = false;
        m_pos = -1;
        m_editing = false;
        RefreshNavig();
        fIsOpen = true;
    }
    void Close() override {
        Navig.reset();
        fIsOpen = false;
    }
    bool FilterTrue() override { return true; }
    TDataSource* GetPhyBase() override { return this; }
    void GetPhyBaseNames(TArrayOfString& names, bool zeroInit) override {
        if (zeroInit)
            names.clear();
        names.push_back(m_name);
    }
    // Only a single-field index on exactly fn qualifies, so a key spanning several fields never
    // matches. Index numbers are 1-based.
    bool OrderByField(int fn) override {
        const std::vector<TArrayOfInteger> indexes = Indexes();
        for (size_t n = 0; n < indexes.size(); ++n) {
            if (indexes[n] == TArrayOfInteger{fn}) {
                SetActiveIndex(int(n + 1), true);
                return true;
            }
        }
        return false;
    }
    QString IndexName(int n) override {
        // The key index is named KEY; any other index is named after its only field.
        return n == GetKeyIndex() ? QStringLiteral("KEY") : Field(IndexFields(n).front()).Name;
    }
    void SetActiveIndex(int n, bool doRefreshNavig) override {
        // The bookmark is taken under the old order and restored under the new one, so the cursor
        // stays on the same row.
        const TArrayOfByte b = OnRecord() ? GetBookmark() : TArrayOfByte();
        fActiveIndex = n;
        m_orderValid = false;
        if (!b.empty())
            SetToBookmark(b);
        if (doRefreshNavig)
            RefreshNavig();
    }
    TArrayOfUnitype GetIndexFieldsUnitypes(int n) override {
        TArrayOfUnitype kinds;
        for (int fn : IndexFields(n))
            kinds.push_back(Field(fn).Kind);
        return kinds;
    }
    void RegenIndexes() override { m_orderValid = false; }
    TKeyInfo KeyInfo() override {
        TKeyInfo info;
        for (int fn : m_data->KeyFields)
            info.push_back({Field(fn).Name, Field(fn).Kind, Field(fn).Length});
        return info;
    }
    TArrayOfVariant GetIndexValuesAsVariants(int n) override {
        TArrayOfVariant values;
        for (int fn : IndexFields(n))
            values.push_back(GetFieldAsVariant(fn));
        return values;
    }
    bool SkipRecordsUnfiltered(int offset) override { return RepeatSteps(offset, false); }
    void SetToBegin() override { MoveTo(-1); }
    void SetToEnd() override { MoveTo(int(Order().size())); }
    // Null and empty values are never found. If the active index starts with fn, its order is
    // sorted by fn, so lower_bound finds the first equal row. For example, with order values
    // [null, 3, 5, 5] a search for 5 lands on position 2. Otherwise the current order is scanned
    // from the start.
    bool Search(const TVariant& value, int fn) override {
        fIsOnFakeRecord = false;
        if (value.IsNull() || value.IsEmpty())
            return false;
        const TVariant key = TMemoryTableData::Legal(value);
        const std::vector<int>& order = Order();
        const auto cell = [&](int slot) -> const TVariant& {
            return m_data->Rows[size_t(slot)][size_t(fn - 1)];
        };
        const TArrayOfInteger active =
            fActiveIndex > 0 ? IndexFields(fActiveIndex) : TArrayOfInteger();
        if (!active.empty() && active.front() == fn) {
            const auto it =
                std::lower_bound(order.begin(), order.end(), key, [&](int slot, const TVariant& k) {
                    return CompareIndexValues(cell(slot), k) < 0;
                });
            if (it == order.end() || CompareIndexValues(cell(*it), key) != 0)
                return false;
            MoveTo(int(it - order.begin()));
            return true;
        }
        for (size_t i = 0; i < order.size(); ++i) {
            if (CompareIndexValues(cell(order[i]), key) == 0) {
                MoveTo(int(i));
                return true;
            }
        }
        return false;
    }
    // The scan is linear in the current order. A key whose part count differs from the key's field
    // count never matches, and each part is legalised before it is compared.
    bool GetRecordForKey(const TArrayOfVariant& key) override {
        const std::vector<int>& order = Order();
        for (size_t i = 0; i < order.size(); ++i) {
            const TArrayOfVariant& row = m_data->Rows[size_t(order[i])];
            bool equal = key.size() == m_data->KeyFields.size();
            for (size_t k = 0; equal && k < key.size(); ++k)
                equal = CompareIndexValues(row[size_t(m_data->KeyFields[k] - 1)],
                                           TMemoryTableData::Legal(key[k])) == 0;
            if (equal) {
                MoveTo(int(i));
                return true;
            }
        }
        return false;
    }
    // The bookmark is the slot number as eight raw bytes in native order. It is empty when the
    // cursor is not on a record.
    TArrayOfByte GetBookmark() override {
        if (!OnRecord())
            return {};
        const int64_t slot = Slot();
        TArrayOfByte b(sizeof slot);
        std::memcpy(b.data(), &slot, sizeof slot);
        return b;
    }
    void SetToBookmark(const TArrayOfByte& bookmark) override {
        int64_t slot = -1;
        // A bookmark of the wrong size keeps slot at -1 and so throws below. Order() is called
        // first so that m_posOfSlot matches the current rows.
        if (bookmark.size() == sizeof slot)
            std::memcpy(&slot, bookmark.data(), sizeof slot);
        if (slot < 0 || size_t(slot) >= m_data->Rows.size() || !m_data->Live[size_t(slot)])
            throw EDataSource(QStringLiteral("Zakładka nie wskazuje rekordu"));
        Order();
        MoveTo(m_posOfSlot[size_t(slot)]);
    }
    bool IsBookmarkStable() override { return true; }
    bool GetCurrentRecord(bool) override {
        // Any pending edit buffer is discarded.
        m_editing = false;
        return OnRecord();
    }
    void ReleaseRecordLock() override {}
    bool GetNextRecordUnfiltered() override {
        const int size = int(Order().size());
        // After a delete, m_pos already holds the record that followed the deleted one, so the
        // step stays put instead of skipping it. Stepping is capped at the size, so EOF is stable.
        MoveTo(m_crack ? m_pos : std::min(m_pos + 1, size));
        return m_pos < size;
    }
    bool GetPriorRecordUnfiltered() override {
        // After a delete this reaches the record before the deleted one, and the lower limit keeps
        // the cursor at BOF.
        MoveTo(std::max(m_pos - 1, -1));
        return m_pos >= 0;
    }
    void InitRecord() override {
        m_buf.assign(m_data->Fields.size(), TVariant::Null());
        m_editing = true;
    }
    void ModifyRecord() override {
        // Nothing happens unless a buffer is pending on a real record. The buffer replaces the
        // whole row, and Changed then moves the cursor to the row's possibly new position.
        if (!m_editing || !OnRecord())
            return;
        const int slot = Slot();
        m_data->Rows[size_t(slot)] = m_buf;
        Changed(slot);
    }
    void DeleteRecord() override {
        if (!OnRecord())
            return;
        m_data->Live[size_t(Slot())] = false;
        // Changed(-1) would leave the cursor at BOF, so the old position is put back and marked a
        // crack; stepping forward then lands on the next record.
        const int pos = m_pos;
        Changed(-1);
        m_pos = pos;
        m_crack = true;
        if (Navig && Navig->Current >= 1 && Navig->Current <= Navig->Count())
            Navig->Delete(Navig->Current);
    }
    void AppendRecord() override {
        // The new row comes from the pending buffer, or is all null. After Changed the cursor
        // stands on it, and navigation gains its bookmark as the current entry.
        if (!m_editing)
            InitRecord();
        m_data->Rows.push_back(m_buf);
        m_data->Live.push_back(true);
        Changed(int(m_data->Rows.size()) - 1);
        if (Navig) {
            Navig->Add(GetBookmark());
            Navig->Current = Navig->Count();
        }
    }
    // noRecords is read as the number wanted and written back as the number appended. A key comes
    // from the generator only when the table has a key and GetNext succeeds.
    void AppendRecords(int& noRecords, bool blank) override {
        const int wanted = noRecords;
        std::unique_ptr<TKeyGenerator> generator;
        if (GetSupportsKey())
            generator = MakeKeyGenerator();
        for (noRecords = 0; noRecords < wanted; ++noRecords) {
            // AppendRecord clears m_editing through Changed and MoveTo, so only the first record
            // can reuse a pending buffer when blank is false.
            if (blank || !m_editing)
                InitRecord();
            TArrayOfVariant key;
            if (generator && generator->GetNext(key))
                SetKeyAsVariants(key);
            AppendRecord();
        }
    }
    void InsertRecord() override { AppendRecord(); }
    void FlushRecord() override {}
    TArrayOfByte CloneRecBuf() override { return {}; }
    uint16_t FieldUnitype(int n) override { return Field(n).Kind; }
    int FieldLength(int n) override { return Field(n).Length; }
    bool FieldIsBLOB(int n) override { return Field(n).Kind == kUniBlob; }
    bool FieldIsComputed(int n) override {
        Field(n);
        return false;
    }
    bool FieldIsSingleSource(int n, TDataSource*& ds) override {
        Field(n);
        ds = this;
        return true;
    }
    void DeleteAllRecords() override {
        // Slots are only marked dead, so every old bookmark now fails in SetToBookmark.
        std::fill(m_data->Live.begin(), m_data->Live.end(), false);
        Changed(-1);
        m_pos = -1;
    }

    using TDataSource::GetRecordForKey;

private:
    // Field numbers are 1-based.
    const TMemoryField& Field(int n) const {
        if (n < 1 || size_t(n) > m_data->Fields.size())
            throw EDataSource(QStringLiteral("Brak pola %1").arg(n));
        return m_data->Fields[size_t(n - 1)];
    }
    // The key index first, then one simple index per indexed field.
    std::vector<TArrayOfInteger> Indexes() const {
        std::vector<TArrayOfInteger> indexes;
        if (!m_data->KeyFields.empty())
            indexes.push_back(m_data->KeyFields);
        for (int fn : m_data->IndexedFields)
            indexes.push_back({fn});
        return indexes;
    }
    TArrayOfInteger IndexFields(int n) const {
        const std::vector<TArrayOfInteger> indexes = Indexes();
        if (n < 1 || size_t(n) > indexes.size())
            throw EDataSource(QStringLiteral("Brak indeksu %1").arg(n));
        return indexes[size_t(n - 1)];
    }
    // The live slots in the active index's order (slot order for index 0).
    const std::vector<int>& Order() {
        if (m_orderValid)
            return m_order;
        m_order.clear();
        for (size_t slot = 0; slot < m_data->Rows.size(); ++slot)
            if (m_data->Live[slot])
                m_order.push_back(int(slot));
        if (fActiveIndex > 0) {
            const TArrayOfInteger fields = IndexFields(fActiveIndex);
            const auto& rows = m_data->Rows;
            // stable_sort keeps slot order among rows with equal index values, so duplicates keep
            // their insertion order. Rows are compared field by field in index order.
            std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
                for (int fn : fields) {
                    const int c = CompareIndexValues(rows[size_t(a)][size_t(fn - 1)],
                                                     rows[size_t(b)][size_t(fn - 1)]);
                    if (c != 0)
                        return c < 0;
                }
                return false;
            });
        }
        // Deleted slots map to -1.
        m_posOfSlot.assign(m_data->Rows.size(), -1);
        for (size_t i = 0; i < m_order.size(); ++i)
            m_posOfSlot[size_t(m_order[i])] = int(i);
        m_orderValid = true;
        return m_order;
    }
    // This can rebuild the order when it is stale.
    bool OnRecord() { return !m_crack && m_pos >= 0 && m_pos < int(Order().size()); }
    int Slot() { return Order()[size_t(m_pos)]; }
    void MoveTo(int pos) {
        m_pos = pos;
        m_crack = false;
        m_editing = false;
        fIsOnFakeRecord = false;
    }
    // After a change of the rows: the order is rebuilt and the cursor stands on slot (before the
    // first record for -1).
    void Changed(int slot) {
        // slot must be a live slot; its position in the rebuilt order becomes the cursor position.
        m_data->Stamp = Now();
        m_orderValid = false;
        Order();
        MoveTo(slot < 0 ? -1 : m_posOfSlot[size_t(slot)]);
    }

    std::shared_ptr<TMemoryTableData> m_data;
    QString m_name;
    std::vector<int> m_order;
    std::vector<int> m_posOfSlot;
    bool m_orderValid = false;
    // A position in m_order, not a slot number.
    int m_pos = -1;
    bool m_crack = false;
    bool m_forWrite = false;
    bool m_editing = false;
    TArrayOfVariant m_buf;
};

// The tables of a test by name, installed as the table engine for its lifetime. A name that no
// table has opens the stub table, as in the system.
class TMemoryDatabase {
public:
    TMemoryDatabase() {
        // The factory captures this, so the database must outlive every table it opens; copying is
        // deleted for that reason.
        SetTableFactory([this](const QString& database, const QString& table) {
            return Open(database, table);
        });
    }
    ~TMemoryDatabase() { SetTableFactory({}); }
    TMemoryDatabase(const TMemoryDatabase&) = delete;
    TMemoryDatabase& operator=(const TMemoryDatabase&) = delete;

    // A name already in use is replaced, since QHash::insert overwrites it. Rows can be added
    // through the returned reference while it stays registered.
    TMemoryTableData& Add(const QString& name, std::vector<TMemoryField> fields,
                          TArrayOfInteger keyFields = {}, TArrayOfInteger indexedFields = {}) {
        auto data = std::make_shared<TMemoryTableData>();
        data->Name = name;
        data->Fields = std::move(fields);
        data->KeyFields = std::move(keyFields);
        data->IndexedFields = std::move(indexedFields);
        m_tables.insert(name, data);
        return *data;
    }

    std::unique_ptr<TDataSource> Open(const QString& database, const QString& table) const {
        // The exact name is tried first, then its file name alone. An unknown name gets the stub
        // table, and each hit gives a new cursor over shared rows.
        auto it = m_tables.constFind(table);
        if (it == m_tables.constEnd())
            it = m_tables.constFind(FileNameOnly(table));
        if (it == m_tables.constEnd())
            return std::make_unique<TQTLMTable>(database, table);
        return std::make_unique<TMemoryTable>(it.value(), table);
    }

private:
    QHash<QString, std::shared_ptr<TMemoryTableData>> m_tables;
};

} // namespace corvane::test
