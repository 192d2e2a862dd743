/*
 * Builds TDataSource's shared services on top of its virtual primitives. These cover field-name
 * lists, text values, filtered stepping, a bookmark navigator that numbers records, range commands
 * over those numbers, and copying or reorganising records between sources. Filtered steps loop the
 * kind's unfiltered moves until FilterTrue accepts a record, and most services move only through
 * them. The navigator exists only after MakeNavig and only when bookmarks are stable. Range
 * commands then move with NavigGoto before reading a record with GetCurrentRecord. The longer
 * record loops report to a TProgressScope, and most stop as soon as Step answers false.
 */
#include "data/data_source.h"

#include "data/db_expression.h"
#include "data/keys.h"
#include "foundation/jobs/progress.h"
#include "foundation/text/strings.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"

#include <algorithm>

namespace corvane {

namespace {

// Numbers grow the gathered values this many at a time.
constexpr size_t kValuesStep = 256;
// The navigator grows this many keys at a time.
constexpr int kNavigatorStep = 1024;
// Record loops report every this many records.
constexpr int kRecordsPerStep = 16;

// Null as the empty text, BOOL as True or False, the rest as its TEXT conversion.
QString ValueText(const TVariant& v) {
    // Null and empty both give the empty text. Boolean is tested before conversion so it reads
    // True or False; everything else goes through TUnidata::Variant2Type to kUniText.
    if (v.IsNull() || v.IsEmpty())
        return QString();
    if (v.VarType() == varBoolean)
        return v.BoolValue() ? QStringLiteral("True") : QStringLiteral("False");
    return TUnidata::Variant2Type(v, kUniText).StringValue();
}

// Null, empty, or text of length zero; a numeric zero is not blank.
bool IsBlankValue(const TVariant& v) {
    return v.IsNull() || v.IsEmpty() || (v.IsText() && v.StringValue().isEmpty());
}

} // namespace

// Names are gathered into a fresh array first, so clear only decides whether the list's earlier
// entries stay.
void TDataSource::GetFieldNamesList(QStringList& list, TFieldsListOptions options, bool clear) {
    TArrayOfString names;
    GetFieldNamesArray(names, options, true);
    if (clear)
        list.clear();
    for (const QString& name : names)
        list.append(name);
}

// The image field is looked up once, and only for fnoNOIMAGE. Otherwise image stays 0, which no
// field number from 1 up equals. The max with 0 keeps a negative count from turning into a huge
// size_t in reserve.
void TDataSource::GetFieldNamesArray(TArrayOfString& result, TFieldsListOptions options,
                                     bool clear) {
    if (clear)
        result.clear();
    const int image = options == TFieldsListOptions::fnoNOIMAGE ? DefaultImageField() : 0;
    const int count = GetFieldCount();
    result.reserve(result.size() + size_t(std::max(0, count)));
    for (int n = 1; n <= count; ++n) {
        bool take = true;
        switch (options) {
        case TFieldsListOptions::fnoALL:
            break;
        case TFieldsListOptions::fnoNOBLOBS:
            take = !FieldIsBLOB(n);
            break;
        case TFieldsListOptions::fnoONLYBLOBS:
            take = FieldIsBLOB(n);
            break;
        case TFieldsListOptions::fnoNOIMAGE:
            take = n != image;
            break;
        }
        if (take)
            result.push_back(GetFieldName(n));
    }
}

TArrayOfString TDataSource::MakeFieldNamesArray(TFieldsListOptions options) {
    TArrayOfString names;
    GetFieldNamesArray(names, options, true);
    return names;
}

// Both sides are upper-cased, and the first match wins, so names differing only in case resolve to
// the lowest field number.
int TDataSource::FieldNoByName(const QString& name) {
    const QString upper = name.toUpper();
    const int count = GetFieldCount();
    for (int n = 1; n <= count; ++n)
        if (GetFieldName(n).toUpper() == upper)
            return n;
    return 0;
}

// All three tests must hold, and the lowest qualifying field number is returned.
int TDataSource::DefaultImageField() {
    const int count = GetFieldCount();
    for (int n = 1; n <= count; ++n)
        if (FieldIsBLOB(n) && GetFieldName(n).toUpper() == QStringLiteral("IMAGE") &&
            FieldLength(n) == 10)
            return n;
    return 0;
}

QString TDataSource::GetFieldAsText(int n) {
    return ValueText(GetFieldAsVariant(n));
}

// Any non-empty text, even one made of spaces, is stored as text.
void TDataSource::SetFieldAsText(int n, const QString& value) {
    SetFieldAsVariant(n, value.isEmpty() ? TVariant::Null() : TVariant(value));
}

// Without a filter this is one unfiltered step. With one it keeps stepping until a record passes,
// and on false the cursor is wherever the last failed unfiltered move left it.
bool TDataSource::GetNextRecord() {
    if (!GetIsFiltered())
        return GetNextRecordUnfiltered();
    while (GetNextRecordUnfiltered())
        if (FilterTrue())
            return true;
    return false;
}

bool TDataSource::GetPriorRecord() {
    if (!GetIsFiltered())
        return GetPriorRecordUnfiltered();
    while (GetPriorRecordUnfiltered())
        if (FilterTrue())
            return true;
    return false;
}

// Only one loop can run, chosen by the sign of offset. Offset 0 runs neither and returns true.
// Offset -3 tries three prior steps and stops at the first that fails.
bool TDataSource::RepeatSteps(int offset, bool filtered) {
    bool ok = true;
    for (int i = 0; i < offset && ok; ++i)
        ok = filtered ? GetNextRecord() : GetNextRecordUnfiltered();
    for (int i = 0; i < -offset && ok; ++i)
        ok = filtered ? GetPriorRecord() : GetPriorRecordUnfiltered();
    return ok;
}

// Unfiltered skips go to the kind's own SkipRecordsUnfiltered; filtered skips count only records
// that pass the filter.
bool TDataSource::SkipRecords(int offset) {
    if (!GetIsFiltered())
        return SkipRecordsUnfiltered(offset);
    return RepeatSteps(offset, true);
}

bool TDataSource::GetRecordForKey(const TVariant& key) {
    return GetRecordForKey(TArrayOfVariant{key});
}

// The flag stays set, so every later RefreshNavig rebuilds the navigator rather than dropping it.
void TDataSource::MakeNavig() {
    fNavigRequested = true;
    RefreshNavig();
}

// Without a request or stable bookmarks the navigator is dropped, and NavigGoto then falls back to
// SetToBegin.
void TDataSource::RefreshNavig() {
    if (!fNavigRequested || !IsBookmarkStable()) {
        Navig.reset();
        return;
    }
    // The position is saved before the scan, but a bookmark is taken only on rpOK, the one status
    // that stands on a record.
    const TRecordPosStatus p = GetRecordPosStatus();
    TArrayOfByte b;
    if (p == TRecordPosStatus::rpOK)
        b = GetBookmark();
    Navig = std::make_unique<TNavigator>(kNavigatorStep);
    TProgressScope progress(QStringLiteral("Czytam rekordy"), 0);
    SetToBegin();
    // Every record must be in the navigator, so the answer cannot stop this loop.
    for (int count = 1; GetNextRecord(); ++count) {
        // The nth bookmark added is record number n, so numbers count only records passing the
        // filter, in the active order.
        Navig->Add(GetBookmark());
        progress.Step(count);
    }
    // BOF is restored exactly and a record by its bookmark; a crack and EOF both end up at the
    // end.
    switch (p) {
    case TRecordPosStatus::rpBOF:
        SetToBegin();
        break;
    case TRecordPosStatus::rpOK:
        SetToBookmark(b);
        break;
    case TRecordPosStatus::rpCRACK:
    case TRecordPosStatus::rpEOF:
        SetToEnd();
        break;
    }
}

// With 5 records, recNo 8 goes to record 5 and returns 5, while recNo 0 goes before the first
// record and returns 0. Current is set to the number used in both cases.
int TDataSource::NavigGoto(int recNo) {
    const int count = Navig ? Navig->Count() : 0;
    int used = 0;
    if (recNo >= 1 && count > 0) {
        used = std::min(recNo, count);
        SetToBookmark(Navig->GetKey(used));
    } else {
        SetToBegin();
    }
    if (Navig)
        Navig->Current = used;
    return used;
}

// A linear scan reads each numbered record and compares its whole key. On a match the cursor stays
// there with Current equal to n. On a miss Current is restored, but the cursor stays on the last
// record visited.
bool TDataSource::NavigGotoKey(const TArrayOfVariant& key, int& navPos) {
    if (!Navig)
        return false;
    const int remembered = Navig->Current;
    const int count = Navig->Count();
    for (int n = 1; n <= count; ++n) {
        NavigGoto(n);
        GetCurrentRecord(false);
        if (CompareVariantArrays(GetKeyAsVariants(), key, true) == 0) {
            navPos = n;
            return true;
        }
    }
    Navig->Current = remembered;
    return false;
}

// End is clipped to GetRecordCount. With 50 records, start 45 and end 100 become 45 to 50, while
// start 51 does nothing.
bool TDataSource::RangeLimits(int startRecNo, int& endRecNo) {
    if (!IsOpenForNavig())
        return false;
    const int count = GetRecordCount();
    if (startRecNo > count)
        return false;
    endRecNo = std::min(endRecNo, count);
    return true;
}

// The search starts one step past navPosition, so repeated calls continue after the previous hit.
// The record count is re-read on every step. Starting at 3 going down over 5 records tests 4 and
// 5, and a miss leaves navPosition at 6.
bool TDataSource::NavSearch(const QString& value, int fn, bool directionDown, bool ignoreCase,
                            bool partial, const QString&, int& navPosition) {
    if (!IsOpenForNavig())
        return false;
    const int step = directionDown ? 1 : -1;
    for (navPosition += step; navPosition >= 1 && navPosition <= GetRecordCount();
         navPosition += step) {
        NavigGoto(navPosition);
        GetCurrentRecord(false);
        if (FindSubString(value, GetFieldAsText(fn), 1, ignoreCase, partial) != 0)
            return true;
    }
    return false;
}

void TDataSource::NavReplace(const QString& value, int fn, bool, bool ignoreCase, bool partial,
                             bool allRecords, const QString& replaceText, int& navPosition,
                             int& replaceCount) {
    if (!IsOpenForNavig())
        return;
    // Valid geometry BLOBs are never rewritten as text. The record is modified only when
    // ReplaceSubString reports a change, and the lambda's answer is whether it did.
    const auto replaceCurrent = [&]() {
        NavigGoto(navPosition);
        GetCurrentRecord(false);
        const TVariant v = GetFieldAsVariant(fn);
        if (FieldIsBLOB(fn) && IsValidGeometryBlob(v))
            return false;
        QString t = ValueText(v);
        if (!ReplaceSubString(t, value, replaceText, ignoreCase, partial))
            return false;
        SetFieldAsText(fn, t);
        ModifyRecord();
        return true;
    };
    // After the loop navPosition is one past the count, so subtracting one gives the last record,
    // kept at least 1 when there are none.
    if (allRecords) {
        replaceCount = 0;
        for (navPosition = 1; navPosition <= GetRecordCount(); ++navPosition)
            if (replaceCurrent())
                ++replaceCount;
        navPosition = std::max(1, navPosition - 1);
    } else {
        // Only the record at navPosition is tried, and the count becomes 0 or 1.
        replaceCount = replaceCurrent() ? 1 : 0;
    }
}

void TDataSource::NavModifyField(int startF, int endF, int startRecNo, int endRecNo,
                                 TDBExpression* expr, TSequenceGenerator* seq, int& lastProcessed) {
    if (!RangeLimits(startRecNo, endRecNo))
        return;
    int count = 0;
    // The destructor writes lastProcessed on every exit, exceptions included, and reads count
    // through a reference, so it sees the final value. Starting at 10 with three records done
    // gives 12; with none done, 9.
    struct TLast {
        int& Target;
        int Start;
        const int& Count;
        ~TLast() { Target = Start + Count - 1; }
    } last{lastProcessed, startRecNo, count};
    TProgressScope progress(QStringLiteral("Zmieniam"), endRecNo - startRecNo + 1, kRecordsPerStep);
    for (int recNo = startRecNo; recNo <= endRecNo; ++recNo) {
        NavigGoto(recNo);
        GetCurrentRecord(false);
        // A sequence takes priority over an expression. One sequence value fills every field from
        // startF to endF, while the expression is evaluated once per field. When GetNext fails,
        // the fields stay as read but ModifyRecord still runs.
        if (seq) {
            TVariant v;
            if (seq->GetNext(v))
                for (int f = startF; f <= endF; ++f)
                    SetFieldAsVariant(f, v);
        } else if (expr) {
            for (int f = startF; f <= endF; ++f)
                SetFieldAsVariant(f, expr->AsVariant());
        }
        ModifyRecord();
        // Stopping comes after ModifyRecord, so the record counted here is already written.
        if (!progress.Step(++count))
            break;
    }
}

void TDataSource::NavDeleteRecords(int startRecNo, int endRecNo) {
    if (!RangeLimits(startRecNo, endRecNo))
        return;
    // Each pass goes to the same number startRecNo; a range of 3 to 5 deletes three times at
    // number 3.
    const int records = endRecNo - startRecNo + 1;
    TProgressScope progress(QStringLiteral("Usuwam rekordy"), records, kRecordsPerStep);
    for (int count = 1; count <= records; ++count) {
        NavigGoto(startRecNo);
        DeleteRecord();
        if (!progress.Step(count))
            break;
    }
}

// Each record is compared with the one before it, moving by filtered steps in the active order.
// offset moves one per step from the caller's value, so on true it points at the second record of
// the pair. An empty value list, from no fields or from all-blank fields when ignoreBlanks is set,
// never equals anything.
bool TDataSource::SearchDuplicatesByCurrentIndex(const TArrayOfInteger& fields, bool directionDown,
                                                 bool ignoreBlanks, int& offset) {
    const auto values = [&]() {
        TArrayOfVariant v;
        bool blank = true;
        for (int fn : fields) {
            v.push_back(GetFieldAsVariant(fn));
            blank = blank && IsBlankValue(v.back());
        }
        if (blank && ignoreBlanks)
            v.clear();
        return v;
    };
    const auto equal = [](const TArrayOfVariant& a, const TArrayOfVariant& b) {
        if (a.empty() || a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (CompareVariants(a[i], b[i], true) != 0)
                return false;
        return true;
    };
    GetCurrentRecord(false);
    TArrayOfVariant previous = values();
    while (directionDown ? GetNextRecord() : GetPriorRecord()) {
        offset += directionDown ? 1 : -1;
        TArrayOfVariant current = values();
        if (equal(previous, current))
            return true;
        previous = std::move(current);
    }
    return false;
}

void TDataSource::ReorgCopyRecord(TDataSource& target, const TReorgInfoArray& ra) {
    const int count = target.GetFieldCount();
    // Fields are counted on the target and paired with ra entries by position, stopping at the
    // shorter of the two. New fields keep what InitRecord gave them, and Template numbers a field
    // of this source.
    for (int fn = 1; fn <= count && size_t(fn) <= ra.size(); ++fn) {
        const TReorgInfo& info = ra[size_t(fn - 1)];
        if (!info.IsNew)
            target.SetFieldAsVariant(fn, GetFieldAsVariant(info.Template));
    }
}

// The progress total is known only when the source is open for navigation. Otherwise 0 is passed.
void TDataSource::ReorgAppendRecords(TDataSource& source, const TReorgInfoArray& ra,
                                     bool generateKeys) {
    TProgressScope progress(QStringLiteral("Kopiuję rekordy"),
                            source.IsOpenForNavig() ? source.RecordCount() : 0, kRecordsPerStep);
    std::unique_ptr<TKeyGenerator> generator;
    // A generator is made only when keys are asked for and this source supports them. Each
    // appended record then takes the next generated key whenever GetNext yields one.
    if (generateKeys && GetSupportsKey())
        generator = MakeKeyGenerator();
    source.SetToBegin();
    for (int count = 1; source.GetNextRecord(); ++count) {
        InitRecord();
        source.ReorgCopyRecord(*this, ra);
        TArrayOfVariant key;
        if (generator && generator->GetNext(key))
            SetKeyAsVariants(key);
        AppendRecord();
        if (!progress.Step(count))
            break;
    }
}

// The total is read from this source before dest is opened for writing. Each record copies fields
// 1 up to the smaller of the two field counts.
void TDataSource::CopyRecords(TDataSource& dest) {
    TProgressScope progress(QStringLiteral("Kopiuję rekordy"), RecordCount(), kRecordsPerStep);
    dest.Open(true, false);
    try {
        SetToBegin();
        for (int count = 1; GetNextRecord(); ++count) {
            dest.InitRecord();
            const int fields = dest.GetFieldCount();
            for (int fn = 1; fn <= fields && fn <= GetFieldCount(); ++fn)
                dest.SetFieldAsVariant(fn, GetFieldAsVariant(fn));
            dest.AppendRecord();
            if (!progress.Step(count))
                break;
        }
    } catch (...) {
        // The copy's own error says what went wrong; a close that fails after it adds nothing.
        try {
            dest.Close();
        } catch (...) {
        }
        throw;
    }
    // A close that fails may have lost the records written, so its error passes on.
    dest.Close();
}

// Only integer or number results are stored, but totalCount counts every record. With 300 numeric
// results over 310 records, the array grows 256 at a time to 512 and is trimmed back to 300, and
// totalCount ends at 310.
void TDataSource::GetNumericValues(TDBExpression& ex, bool sorted, TArrayOfDouble& values,
                                   int* totalCount) {
    values.clear();
    if (totalCount)
        *totalCount = 0;
    size_t stored = 0;
    SetToBegin();
    while (GetNextRecord()) {
        TUnidata u;
        u.VariantLegalize(ex.AsVariant());
        if (u.GetTyp() == kUniInteger || u.GetTyp() == kUniNumber) {
            if (stored == values.size())
                values.resize(values.size() + kValuesStep);
            values[stored++] =
                u.GetTyp() == kUniInteger ? double(u.V.IntValue()) : u.V.DoubleValue();
        }
        if (totalCount)
            ++*totalCount;
    }
    values.resize(stored);
    if (sorted && stored > 1)
        SortDoubles(values.data(), int(stored) - 1, true);
}

// Both lists are emptied before filling. With forKeyOnly each keeps at most its first name, and an
// empty list never matches.
bool TDataSource::References(TDataSource& other, bool forKeyOnly) {
    TArrayOfString a, b;
    GetPhyBaseNames(a, true);
    other.GetPhyBaseNames(b, true);
    if (forKeyOnly) {
        a.resize(std::min<size_t>(a.size(), 1));
        b.resize(std::min<size_t>(b.size(), 1));
    }
    for (const QString& x : a)
        for (const QString& y : b)
            if (x.compare(y, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The key fields' types are read first. The key index is made active so that stepping back from
// the end of the physical base finds the last key, which seeds the generator. The previous active
// index is restored on success and before any error is rethrown.
std::unique_ptr<TKeyGenerator> TDataSource::MakeKeyGenerator() {
    const TArrayOfUnitype types = GetIndexFieldsUnitypes(GetKeyIndex());
    const int remembered = fActiveIndex;
    TArrayOfVariant seed;
    try {
        SetActiveIndex(GetKeyIndex(), false);
        TDataSource* phy = GetPhyBase();
        phy->SetToEnd();
        phy->GetPriorRecord();
        seed = phy->GetKeyAsVariants();
    } catch (...) {
        SetActiveIndex(remembered, false);
        throw;
    }
    SetActiveIndex(remembered, false);
    return std::make_unique<TKeyGenerator>(seed, types);
}

} // namespace corvane
