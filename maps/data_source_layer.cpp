/*
 * Builds and maintains a layer's objects from the records of a data source. OpenSources opens the
 * named source and compiles the image expression. For each record, that expression's BLOB value
 * becomes an object through GenerateObject0, which then receives the drawers GetRecordDrawers
 * returns. Generate replaces all objects; Synchronize matches existing objects to records by key
 * and updates, adds or deletes them as SyncOptions allow; Post writes moved and new objects back
 * into a source. Each path pairs OpenSources with CloseSources, also on errors, and objects sorted
 * by key for matching are put back in their order through a template built from the marks.
 */
#include "maps/data_source_layer.h"

#include "data/db_expression.h"
#include "data/keys.h"
#include "data/sql_text.h"
#include "foundation/io/paths.h"
#include "foundation/io/streamer.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"

#include <cstdlib>
#include <numeric>

namespace corvane {

namespace {

// These are the stream versions from which the reader expects wide strings, the info source name,
// generation instead of stored objects for fixed layers, and the full legend slot.
constexpr int32_t kWideVersion = 220;
constexpr int32_t kInfoSourceVersion = 107;
constexpr int32_t kFixedGeneratesVersion = 202;
constexpr int32_t kLegendSlotVersion = 218;

// The properties an object may have set by hand, and those with its manual-drawer bit.
constexpr uint32_t kHandStyledMask = kLayerPropsMask;
constexpr uint32_t kHandStyledAndManualMask = kLayerPropsMask | kFlagManualDrawer;

// Booleans are stored as integers and only the low byte decides, so 0x100 reads as false.
bool LowByte(int32_t v) {
    return (v & 0xFF) != 0;
}

bool IsPointKind(TLayerImType t) {
    return t == litSYMBOL || t == litSHAPE || t == litLABEL;
}

// The comparison ignores case, so "Roads.dbf" and "ROADS.DBF" make one entry.
void AddOnce(TArrayOfString& Dep, const QString& name) {
    for (const QString& d : Dep)
        if (d.compare(name, Qt::CaseInsensitive) == 0)
            return;
    Dep.push_back(name);
}

// The message of an error as the synchronisation reports it: a data source's with its native
// message.
QString FullMessageOf(const Exception& e) {
    if (const auto* ds = dynamic_cast<const EDataSource*>(&e))
        return ds->FullMessage();
    return e.Message();
}

} // namespace

// Always writes all four fields; ReadLegendSlot decides by stream version which of them it
// expects.
void WriteLegendSlot(TStreamer& S, const TLegendSlotData& Slot) {
    S.WriteWidestring(Slot.LabelText);
    S.WriteWidestring(Slot.HeaderText);
    S.WriteInteger(Slot.BreakBefore);
    S.WriteInteger(Slot.Hide);
}

// LabelVersion is the caller's own version for the label. Fields that a stream predates keep
// whatever Slot held before.
void ReadLegendSlot(TStreamer& S, TLegendSlotData& Slot, int32_t LabelVersion) {
    if (S.Version >= LabelVersion)
        Slot.LabelText = S.ReadString(kWideVersion);
    if (S.Version >= kLegendSlotVersion) {
        Slot.HeaderText = S.ReadString(kWideVersion);
        Slot.BreakBefore = LowByte(S.ReadInteger());
        Slot.Hide = LowByte(S.ReadInteger());
    }
}

int64_t LegendSlotMinSize(int32_t Version, int32_t LabelVersion) {
    // Example: a stream at or past both versions gives 4 + 12 = 16; one older than both gives 0.
    return (Version >= LabelVersion ? 4 : 0) + (Version >= kLegendSlotVersion ? 12 : 0);
}

TDataSourceMapLayer::TDataSourceMapLayer() = default;

TDataSourceMapLayer::~TDataSourceMapLayer() {
    // ImEx was built on DS.get(), so it is released before the source.
    ImEx.reset();
    DS.reset();
}

std::unique_ptr<TMapLayer> TDataSourceMapLayer::NewOfSameClass() const {
    return std::make_unique<TDataSourceMapLayer>();
}

QString TDataSourceMapLayer::GetDisplayName() const {
    const QString name = TMapLayer::GetDisplayName();
    // An unnamed layer shows its data source's name.
    return name.isEmpty() ? DataSourceName : name;
}

QString TDataSourceMapLayer::RelateName() const {
    // The map's file name is passed with every DataSourceFromName; it is empty when the layer has
    // no parent map.
    return refParentMap ? refParentMap->MapFileName() : QString();
}

QString TDataSourceMapLayer::ErrorLine(const QString& Message) const {
    return QStringLiteral("Warstwa ") + GetDisplayName() + QStringLiteral(": ") + Message;
}

// ---- Header record

void TDataSourceMapLayer::SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const {
    TMapLayer::SaveHeaderToStreamer(S, SaveDrawers);
    S.WriteWidestring(DataSourceName);
    S.WriteWidestring(KeyName);
    S.WriteWidestring(ImageName);
    S.WriteInteger(SyncMode);
    const TLayerSyncOptions& o = SyncOptions;
    // The seven options go out as one byte each, in the order LoadHeaderFromStreamer reads them
    // back.
    const uint8_t options[7] = {
        o.Add,   o.Change, o.PreserveManual, o.Delete, o.GenerateAfterDSChange, o.ClearAfterDSError,
        o.Report};
    S.WriteBuffer(options, sizeof options);
    S.WriteInteger(SyncInfo.Generated);
    S.WriteDouble(SyncInfo.Stamp);
    S.WriteWidestring(SyncInfo.SyncGenSourceName);
    S.WriteInteger(SyncInfo.Manual);
    S.WriteInteger(SyncInfo.AddedCount);
    S.WriteInteger(SyncInfo.SynchronizedCount);
    S.WriteInteger(SyncInfo.ChangedCount);
    S.WriteInteger(SyncInfo.DeletedCount);
    S.WriteWidestring(InfoDataSourceName);
}

void TDataSourceMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) {
    TMapLayer::LoadHeaderFromStreamer(S, LoadDrawers);
    DataSourceName = S.ReadString(kWideVersion);
    KeyName = S.ReadString(kWideVersion);
    ImageName = S.ReadString(kWideVersion);
    // Only the low byte holds the mode. A value above kLastLayerSyncMode throws rather than
    // becoming an enum value that no case handles.
    const int32_t mode = S.ReadInteger() & 0xFF;
    if (mode > kLastLayerSyncMode)
        throw EReadError(QStringLiteral("Invalid layer synchronisation mode %1").arg(mode));
    SyncMode = TLayerSyncMode(mode);
    uint8_t options[7];
    S.ReadBuffer(options, sizeof options);
    TLayerSyncOptions& o = SyncOptions;
    o.Add = options[0] != 0;
    o.Change = options[1] != 0;
    o.PreserveManual = options[2] != 0;
    o.Delete = options[3] != 0;
    o.GenerateAfterDSChange = options[4] != 0;
    o.ClearAfterDSError = options[5] != 0;
    o.Report = options[6] != 0;
    SyncInfo.Generated = LowByte(S.ReadInteger());
    SyncInfo.Stamp = S.ReadDouble();
    SyncInfo.SyncGenSourceName = S.ReadString(kWideVersion);
    SyncInfo.Manual = LowByte(S.ReadInteger());
    SyncInfo.AddedCount = S.ReadInteger();
    SyncInfo.SynchronizedCount = S.ReadInteger();
    SyncInfo.ChangedCount = S.ReadInteger();
    SyncInfo.DeletedCount = S.ReadInteger();
    // Older streams leave InfoDataSourceName empty, so GetInfoQuery falls back to DataSourceName.
    InfoDataSourceName = S.Version >= kInfoSourceVersion ? S.ReadString(kWideVersion) : QString();
}

// ---- Objects record

void TDataSourceMapLayer::SaveObjectsToStreamer(TStreamer& S) const {
    // A fixed layer stores no objects; reading it regenerates them from the source.
    if (SyncMode != lsmFIXED)
        TMapLayer::SaveObjectsToStreamer(S);
}

void TDataSourceMapLayer::LoadObjectsFromStreamer(TStreamer& S) {
    // Streams before kFixedGeneratesVersion still carry a fixed layer's objects, so they are read
    // as for any other layer.
    if (S.Version < kFixedGeneratesVersion || SyncMode != lsmFIXED) {
        TMapLayer::LoadObjectsFromStreamer(S);
        return;
    }
    try {
        // A failed generation leaves the layer empty, and reading the map continues.
        Generate();
    } catch (const Exception&) {
        // Generate has put the line into ErrorReport; the map goes on reading.
        DestroyAndRemoveAll();
    }
}

// ---- Sources

TArrayOfDrawer TDataSourceMapLayer::GetRecordDrawers() {
    RaiseAbstract("GetRecordDrawers");
}

std::unique_ptr<TAbstractDrawable> TDataSourceMapLayer::GenerateObject0(const TVariant&,
                                                                        const TArrayOfVariant&) {
    RaiseAbstract("GenerateObject0");
}

void TDataSourceMapLayer::OpenSources() {
    // The expression refers to the source about to be replaced, so it is dropped first.
    ImEx.reset();
    DS = DataSourceFromName(DataSourceName, RelateName());
    try {
        DS->Open(false, false);
        // A key index is required because synchronising and posting find objects by their record
        // key.
        if (!DS->SupportsKey())
            throw EDataSource(QStringLiteral("Źródło danych nie ma indeksu kluczowego."));
    } catch (const Exception& e) {
        // Any open failure is rethrown with the source name in front.
        throw ELayerSourceError(QStringLiteral("Źródło: ") + DataSourceName + QStringLiteral(": ") +
                                e.Message());
    }
    try {
        ImEx = std::make_unique<TDBExpression>(DS.get());
        ImEx->Parse(ImageName, false);
        // The image expression must give a BLOB, since each record's geometry is read from it.
        if (!ImEx->IsBLOB())
            throw ELayerSourceError(QStringLiteral("Wyrażenie obrazu <") + ImageName +
                                    QStringLiteral("> nie jest typu BLOB"));
    } catch (const Exception& e) {
        throw ELayerSourceError(QStringLiteral("Błąd w wyrażeniu obrazu <") + ImageName +
                                QStringLiteral(">\r") + e.Message());
    }
}

void TDataSourceMapLayer::CloseSources() {
    ImEx.reset();
    DS.reset();
}

std::unique_ptr<TAbstractDrawable> TDataSourceMapLayer::GenerateObject() {
    const TVariant v = ImEx->AsVariant();
    // A record whose value is not a valid geometry blob yields no object and is skipped.
    if (!IsValidGeometryBlob(v))
        return nullptr;
    return GenerateObject0(v, DS->KeyAsVariants());
}

std::unique_ptr<TAbstractDrawable> TDataSourceMapLayer::GenerateRecordObject() {
    const TArrayOfDrawer drawers = GetRecordDrawers();
    // When a record gets no drawers, no object is made and the image expression is not even
    // evaluated.
    if (drawers.empty())
        return nullptr;
    std::unique_ptr<TAbstractDrawable> o = GenerateObject();
    if (o)
        AssignRecordDrawers(*o, drawers);
    return o;
}

void TDataSourceMapLayer::AssignRecordDrawers(TAbstractDrawable& o, const TArrayOfDrawer& Drawers) {
    o.SetDrawers(Drawers);
}

// ---- Generation

void TDataSourceMapLayer::Generate() {
    SelectionClear();
    // The counters are reset here; DeletedCount is then set to however many objects the
    // regeneration drops.
    SyncInfo.Generated = true;
    SyncInfo.AddedCount = 0;
    SyncInfo.ChangedCount = 0;
    SyncInfo.Manual = false;
    SyncReport.clear();
    ErrorReport.clear();
    try {
        OpenSources();
        SyncInfo.SyncGenSourceName = DataSourceName;
    } catch (const Exception& e) {
        ErrorReport << ErrorLine(e.Message());
        // When opening fails, the objects survive unless ClearAfterDSError is set or the layer is
        // fixed; the error always goes back to the caller.
        if (SyncOptions.ClearAfterDSError || SyncMode == lsmFIXED) {
            SyncInfo.DeletedCount = ObjCount();
            DestroyAndRemoveAll();
        }
        CloseSources();
        throw;
    }
    SyncInfo.DeletedCount = ObjCount();
    DestroyAndRemoveAll();
    try {
        while (DS->GetNextRecord())
            if (std::unique_ptr<TAbstractDrawable> o = GenerateRecordObject()) {
                AddObj(std::move(o));
                ++SyncInfo.AddedCount;
            }
    } catch (const Exception& e) {
        ErrorReport << ErrorLine(e.Message());
    }
    SetObjStamp(Now());
    SyncInfo.Stamp = ObjStamp();
    CloseSources();
    RefreshDrawerReferences();
}

// ---- Synchronisation

void TDataSourceMapLayer::Synchronize(bool Manual) {
    if (ObjCount() == 0) {
        // A layer with no objects has nothing to match, so it is generated in full.
        Generate();
        return;
    }
    // Declared outside the try block so the catch can use the marks to restore the objects' order.
    TArrayOfInteger marks;
    try {
        OpenSources();
        SynchronizeRecords(Manual, marks);
        CloseSources();
        RefreshDrawerReferences();
    } catch (const Exception& e) {
        CloseSources();
        // The objects stand sorted by key while records are read: back to their order.
        if (!marks.empty() && int(marks.size()) == ObjCount()) {
            TArrayOfInteger templ(marks.size());
            for (size_t k = 0; k < marks.size(); ++k)
                templ[size_t(std::abs(marks[k]) - 1)] = int32_t(k);
            OrderByTemplate(templ);
        }
        const QString line = ErrorLine(FullMessageOf(e));
        ErrorReport << line;
        // Data-source errors are reported with the "Błąd: " prefix and their full message; other
        // errors appear as the layer's error line.
        if (SyncOptions.Report)
            SyncReport << (dynamic_cast<const EDataSource*>(&e)
                               ? QStringLiteral("Błąd: ") + FullMessageOf(e)
                               : line);
        if (SyncOptions.ClearAfterDSError) {
            SyncInfo.DeletedCount = ObjCount();
            DestroyAndRemoveAll();
        }
        throw;
    }
}

void TDataSourceMapLayer::SynchronizeRecords(bool Manual, TArrayOfInteger& Marks) {
    SelectionClear();
    SyncInfo.SyncGenSourceName = DataSourceName;
    SyncInfo.Generated = false;
    SyncInfo.DeletedCount = 0;
    SyncInfo.SynchronizedCount = 0;
    SyncInfo.ChangedCount = 0;
    SyncInfo.AddedCount = 0;
    ErrorReport.clear();
    SyncReport.clear();
    std::vector<std::unique_ptr<TAbstractDrawable>> added;
    const bool report = SyncOptions.Report;

    // Each mark starts as -(position + 1): negative means not yet seen, and the absolute value is
    // the original position. SortObjectsById reorders objects and marks alike, so Marks[i] belongs
    // to Obj(i).
    const int n = ObjCount();
    Marks.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        Marks[size_t(k)] = -(k + 1);
    SortObjectsById(Marks);

    while (DS->GetNextRecord()) {
        const TArrayOfVariant key = DS->KeyAsVariants();
        const int i = FindObjectById(key);
        if (i >= 0) {
            bool scheduledForDelete = false;
            if (SyncOptions.Change) {
                bool changed = false;
                SynchronizeObject(i, changed, scheduledForDelete);
                if (changed)
                    ++SyncInfo.ChangedCount;
                if (report) {
                    const QString keyText = VariantArrayToText(Obj(i)->Id());
                    SyncReport << (changed ? QStringLiteral("sprawdzony i zmieniony <")
                                           : QStringLiteral("sprawdzony <")) +
                                      keyText + QStringLiteral(">");
                }
            }
            // Found without being examined (Change clear) still counts as seen, so that Delete
            // keeps the objects whose records exist.
            if (!scheduledForDelete)
                Marks[size_t(i)] = std::abs(Marks[size_t(i)]);
        } else if (SyncOptions.Add) {
            // New objects are kept aside until deletion and reordering are done, so that indices
            // into Marks stay aligned with the sorted objects.
            std::unique_ptr<TAbstractDrawable> o = GenerateRecordObject();
            if (!o)
                continue;
            if (report)
                SyncReport << QStringLiteral("dodany <") + VariantArrayToText(key) +
                                  QStringLiteral(">");
            added.push_back(std::move(o));
            ++SyncInfo.AddedCount;
        }
    }

    TArrayOfInteger templ(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        TAbstractDrawable* o = Obj(k);
        // An object stays when its record was seen, when it was moved by hand, or when Delete is
        // off.
        const bool stays = Marks[size_t(k)] > 0 || o->FlagsAny(kFlagMoved) || !SyncOptions.Delete;
        if (stays) {
            ++SyncInfo.SynchronizedCount;
        } else {
            if (report)
                SyncReport << QStringLiteral("usunięty <") + VariantArrayToText(o->Id()) +
                                  QStringLiteral(">");
            // The slot is emptied here and removed by PackObjects below, so k keeps indexing Marks
            // during the loop.
            DestroyObj(k);
            ++SyncInfo.DeletedCount;
        }
        templ[size_t(std::abs(Marks[size_t(k)]) - 1)] = int32_t(k);
    }
    // Cleared so the catch in Synchronize does not reorder a second time.
    Marks.clear();
    OrderByTemplate(templ);
    PackObjects();
    SetCapacity(ObjCount() + int(added.size()));
    for (std::unique_ptr<TAbstractDrawable>& o : added)
        AddObj(std::move(o));

    SetObjStamp(Now());
    SyncInfo.Stamp = ObjStamp();
    SyncInfo.Manual = Manual;
}

void TDataSourceMapLayer::SynchronizeObject(int n, bool& Changed, bool& ScheduledForDelete) {
    // When a record gives no drawers or no valid geometry, its object is scheduled for deletion
    // instead of being changed.
    Changed = false;
    ScheduledForDelete = false;
    const TArrayOfDrawer drawers = GetRecordDrawers();
    TAbstractDrawable* o = Obj(n);
    // For a hand-styled object, only the properties not set by hand are overridden from the
    // record's drawers.
    if (o->FlagsAny(kHandStyledMask)) {
        if (!drawers.empty())
            o->OverrideDrawersProps(drawers, ~o->Flags & kHandStyledMask);
    } else if (!drawers.empty()) {
        // An object not styled by hand takes the record's drawers in full and loses its
        // hand-styled and manual-drawer bits, which counts as a change.
        AssignRecordDrawers(*o, drawers);
        o->SetAbsoluteFlags(kHandStyledAndManualMask, false);
        Changed = true;
    } else {
        ScheduledForDelete = true;
    }
    // Geometry is refreshed only for objects not moved by hand; a non-geometry object or an
    // invalid blob schedules deletion.
    if (!o->FlagsAny(kFlagMoved) && ImEx) {
        const TVariant v = ImEx->AsVariant();
        auto* geom = dynamic_cast<TGeomObject*>(o);
        if (geom && IsValidGeometryBlob(v)) {
            geom->SetAsVariantGeom(v);
            // Point kinds bound to the centroid are reduced back to a point after their geometry
            // is replaced.
            if (IsPointKind(fImType) && fPointBinding == lpbCENTROID)
                geom->DemoteToPoint();
        } else {
            ScheduledForDelete = true;
        }
    }
    if (!o->FlagsAny(kFlagKeptByLayer))
        SynchronizeLabelText(n, Changed, ScheduledForDelete);
}

void TDataSourceMapLayer::SynchronizeLabelText(int, bool&, bool&) {}

// ---- Writing back

void TDataSourceMapLayer::Post(bool TestOnly, TDataSource& PostDS, bool AddOption,
                               bool ChangeOption, bool DeleteOption, int& AddedCount,
                               int& ChangedCount, int& DeletedCount) {
    AddedCount = 0;
    ChangedCount = 0;
    DeletedCount = 0;
    SelectionClear();

    // The image must be a direct BLOB field, because each blob is written into the field by its
    // number.
    TDBExpression image(&PostDS);
    image.Parse(ImageName, false);
    if (!image.IsBLOB())
        throw ELayerSourceError(QStringLiteral("Wyrażenie obrazu <") + ImageName +
                                QStringLiteral("> nie jest typu BLOB"));
    if (!image.IsDirect())
        throw ELayerSourceError(QStringLiteral("Wyrażenie obrazu <") + ImageName +
                                QStringLiteral("> jest obliczeniowe"));
    const int fn = image.DirectFN();

    const int n = ObjCount();
    TArrayOfInteger marks(static_cast<size_t>(n));
    // Marks start positive (1..n). Each one is negated when its object's record is found, so a
    // positive mark after the scan means a new object to append.
    std::iota(marks.begin(), marks.end(), 1);
    SortObjectsById(marks);
    const auto restoreOrder = [&] {
        TArrayOfInteger templ(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            templ[size_t(std::abs(marks[size_t(k)]) - 1)] = int32_t(k);
        OrderByTemplate(templ);
    };
    const auto blobOf = [](TGeomObject& g) {
        QByteArray blob;
        g.SaveGeometryBlob(blob);
        return TVariant::FromAnsiString(blob);
    };

    try {
        const int records = PostDS.RecordCount();
        // The flags are indexed by record number 1..records; index 0 is unused.
        std::vector<bool> orphan(size_t(records) + 1, false);
        for (int r = 1; r <= records; ++r) {
            PostDS.NavigGoto(r);
            PostDS.GetCurrentRecord(false);
            const int i = FindObjectById(PostDS.KeyAsVariants());
            if (i < 0) {
                orphan[size_t(r)] = true;
                ++DeletedCount;
                continue;
            }
            marks[size_t(i)] = -std::abs(marks[size_t(i)]);
            TAbstractDrawable* o = Obj(i);
            auto* geom = dynamic_cast<TGeomObject*>(o);
            // Only moved geometry objects are written back; other matched objects count as neither
            // changed nor added.
            if (!geom || !o->FlagsAny(kFlagMoved))
                continue;
            if (!TestOnly && ChangeOption) {
                geom->DeleteDuplicateNodes();
                PostDS.SetFieldAsVariant(fn, blobOf(*geom));
                PostDS.ModifyRecord();
                o->SetAbsoluteFlags(kFlagMoved, false);
            }
            // Counts also when TestOnly is set, so a test run reports what a real run would do.
            ++ChangedCount;
        }
        // Deleting runs from the last record down, so the numbers of orphans still to be deleted
        // are not shifted by earlier deletions.
        if (!TestOnly && DeleteOption)
            for (int r = records; r >= 1; --r)
                if (orphan[size_t(r)]) {
                    PostDS.NavigGoto(r);
                    PostDS.DeleteRecord();
                }

        std::unique_ptr<TKeyGenerator> keys;
        // Without key support, each appended record and its object get an empty key.
        if (PostDS.SupportsKey())
            keys = PostDS.MakeKeyGenerator();
        for (int k = 0; k < n; ++k) {
            TAbstractDrawable* o = Obj(k);
            auto* geom = dynamic_cast<TGeomObject*>(o);
            if (!geom || marks[size_t(k)] < 0)
                continue;
            TArrayOfVariant key;
            if (keys)
                keys->GetNext(key);
            if (!TestOnly && AddOption) {
                PostDS.InitRecord();
                PostDS.SetFieldAsVariant(fn, blobOf(*geom));
                PostDS.SetKeyAsVariants(key);
                PostDS.AppendRecord();
                o->SetId(key);
                o->SetAbsoluteFlags(kFlagMoved, false);
            }
            ++AddedCount;
        }
    } catch (...) {
        // On any failure the objects go back to their order before the error is rethrown.
        restoreOrder();
        throw;
    }
    restoreOrder();
}

// ---- Questions about the source

bool TDataSourceMapLayer::IsAutoSynchronizeRequired(TDataSource* OtherDS) {
    // Only lsmAUTO layers synchronise automatically. An error counts as not required, and the
    // sources are closed in every case.
    if (SyncMode != lsmAUTO)
        return false;
    bool required = false;
    try {
        OpenSources();
        if (!OtherDS || DS->References(*OtherDS, false))
            required = DS->DateTime() > SyncInfo.Stamp;
    } catch (const Exception&) {
        required = false;
    }
    CloseSources();
    return required;
}

bool TDataSourceMapLayer::References(TDataSource& OtherDS) {
    try {
        OpenSources();
        const bool result = DS->References(OtherDS, true);
        CloseSources();
        return result;
    } catch (...) {
        CloseSources();
        throw;
    }
}

TArrayOfString TDataSourceMapLayer::MakeFieldNamesArray(TFieldsListOptions Options) {
    // Uses its own source, so the layer's DS and ImEx are not touched.
    std::unique_ptr<TDataSource> source = DataSourceFromName(DataSourceName, RelateName());
    source->Open(false, false);
    return source->MakeFieldNamesArray(Options);
}

TArrayOfArrayOfInfoQuery TDataSourceMapLayer::GetInfoQuery(const TArrayOfAbstractDrawable& Obj) {
    // Row 0 holds the field names, and row j the values for Obj[j - 1]; for example, 2 objects and
    // 3 fields give 3 rows of 3 cells.
    if (Obj.empty())
        return {};
    std::unique_ptr<TDataSource> source = DataSourceFromName(
        InfoDataSourceName.isEmpty() ? DataSourceName : InfoDataSourceName, RelateName());
    source->Open(false, false);
    const int fields = source->FieldCount();
    TArrayOfArrayOfInfoQuery result(Obj.size() + 1,
                                    std::vector<TInfoQueryRecord>(size_t(std::max(fields, 0))));
    for (int f = 1; f <= fields; ++f)
        result[0][size_t(f - 1)].Value = source->GetFieldName(f);
    for (size_t j = 1; j <= Obj.size(); ++j) {
        const TAbstractDrawable* o = Obj[j - 1];
        std::vector<TInfoQueryRecord>& row = result[j];
        // A null object, an object without a key, or a key with no record fills its row with "?".
        if (o && !o->Id().empty() && source->GetRecordForKey(o->Id())) {
            for (int f = 1; f <= fields; ++f) {
                // Fields holding geometry blobs are shown as "<obraz>" instead of their text.
                const bool image =
                    source->FieldIsBLOB(f) && IsValidGeometryBlob(source->GetFieldAsVariant(f));
                row[size_t(f - 1)].Value =
                    image ? QStringLiteral("<obraz>") : source->GetFieldAsText(f);
            }
        } else {
            for (TInfoQueryRecord& cell : row)
                cell.Value = QStringLiteral("?");
        }
    }
    return result;
}

// ---- Dependent files

void TDataSourceMapLayer::GetDependentFiles(TArrayOfString& Dep) const {
    TMapLayer::GetDependentFiles(Dep);
    // A plain name is itself the dependent file; SQL text lists the physical base files its source
    // reads.
    if (!IsSQLText(DataSourceName)) {
        AddOnce(Dep, DataSourceName);
        return;
    }
    TArrayOfString names;
    DataSourceFromName(DataSourceName, QString())->GetPhyBaseNames(names, true);
    for (const QString& name : names)
        AddOnce(Dep, name);
}

void TDataSourceMapLayer::SetDependentPaths(const TArrayOfString& OldPaths,
                                            const TArrayOfString& NewPaths) {
    TMapLayer::SetDependentPaths(OldPaths, NewPaths);
    // SQL text has its FROM clause rebased; any other name has its folder redirected.
    if (IsSQLText(DataSourceName))
        RebaseFromClause(OldPaths, NewPaths, DataSourceName);
    else
        RedirectFolder(OldPaths, NewPaths, DataSourceName);
}

} // namespace corvane
