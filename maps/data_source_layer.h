#pragma once

#include "data/data_source.h"
#include "foundation/core/date_time.h"
#include "maps/map_layer.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvane {

class TDBExpression;

// A layer's data source or one of its expressions could not be opened or compiled; the message
// names the source or the expression.
CORVANE_DECLARE_EXCEPTION(ELayerSourceError, Exception);

// A legend entry of a range or a sector in a kind's record: its label (from LabelVersion on), then
// its header and flags (from 218 on).
void WriteLegendSlot(TStreamer& S, const TLegendSlotData& Slot);
void ReadLegendSlot(TStreamer& S, TLegendSlotData& Slot, int32_t LabelVersion);
// The fewest bytes such a slot takes at the stream's version.
int64_t LegendSlotMinSize(int32_t Version, int32_t LabelVersion);

// How a layer keeps up with its source: regenerated whenever its map is read, brought up to date
// whenever the source is newer, or only on demand.
enum TLayerSyncMode : int32_t { lsmFIXED = 0, lsmAUTO = 1, lsmDEMAND = 2 };
inline constexpr int32_t kLastLayerSyncMode = lsmDEMAND;

// Stored as seven bytes in this order.
struct TLayerSyncOptions {
    bool Add = true;                   // objects for new records
    bool Change = true;                // objects of known records brought up to date
    bool PreserveManual = true;        // stored only
    bool Delete = true;                // objects whose record is gone removed
    bool GenerateAfterDSChange = true; // stored only
    bool ClearAfterDSError = false;    // all objects removed when the source cannot be opened
    bool Report = false;               // a line per object in SyncReport

    friend bool operator==(const TLayerSyncOptions&, const TLayerSyncOptions&) = default;
};

// What the last generation or synchronisation did.
struct TLayerSyncGenInfo {
    bool Generated = false; // a full generation, not a synchronisation
    TDateTime Stamp = 0;
    QString SyncGenSourceName;
    bool Manual = false; // the synchronisation was asked for by hand
    int AddedCount = 0;
    int SynchronizedCount = 0;
    int ChangedCount = 0;
    int DeletedCount = 0;

    friend bool operator==(const TLayerSyncGenInfo&, const TLayerSyncGenInfo&) = default;
};

// A layer whose objects come from a data source: one object per record, its geometry from a
// BLOB expression over the record, its identity from the record's key. Kinds say which drawers a
// record gets (none: no object) and build the object from the geometry value.
//
// Sources are open only inside one operation (generation, synchronisation, a query) and closed
// before it returns. Relative source names resolve against the folder of the map's file.
class TDataSourceMapLayer : public TMapLayer {
public:
    TDataSourceMapLayer();
    ~TDataSourceMapLayer() override;

    // The open source while sources are open, else null.
    TDataSource* DataSource() const { return DS.get(); }

    // SQL text, a query file or a table path.
    QString DataSourceName;
    // Stored only: the key comes from the source's key index.
    QString KeyName;
    // The geometry expression, usually a BLOB column.
    QString ImageName;
    TLayerSyncMode SyncMode = lsmAUTO;
    TLayerSyncOptions SyncOptions;
    TLayerSyncGenInfo SyncInfo;
    // Lines of the last synchronisation when SyncOptions.Report is set.
    QStringList SyncReport;
    // The source of information queries; empty: DataSourceName.
    QString InfoDataSourceName;

    // Name, else DataSourceName.
    QString GetDisplayName() const override;
    // The base record, then the source, options and statistics.
    void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const override;
    void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) override;
    // A fixed layer stores no objects.
    void SaveObjectsToStreamer(TStreamer& S) const override;
    // A fixed layer of a file from version 202 on generates its objects; a source that fails
    // leaves its line in ErrorReport and the layer empty, and reading goes on.
    void LoadObjectsFromStreamer(TStreamer& S) override;
    // Replaces the objects by one per record. A source that cannot be opened adds its line to
    // ErrorReport and raises; an error while reading records ends the generation with the objects
    // made so far and its line in ErrorReport.
    void Generate() override;
    // Row 0 the field names, then a row per object: its record's fields, "?" where no record.
    TArrayOfArrayOfInfoQuery GetInfoQuery(const TArrayOfAbstractDrawable& Obj) override;
    // The tables the source reads, each once.
    void GetDependentFiles(TArrayOfString& Dep) const override;
    void SetDependentPaths(const TArrayOfString& OldPaths, const TArrayOfString& NewPaths) override;

    // Kinds: the drawers of the source's current record; empty: the record gets no object.
    virtual TArrayOfDrawer GetRecordDrawers();
    // Makes and opens the source and compiles the geometry expression; ELayerSourceError (or the
    // source factory's own error) when it cannot. CloseSources frees what was made.
    virtual void OpenSources();
    virtual void CloseSources();
    // Kinds: the object of a geometry blob and a key; null for none.
    virtual std::unique_ptr<TAbstractDrawable> GenerateObject0(const TVariant& ImV,
                                                               const TArrayOfVariant& Key);
    // Brings object n up to the current record: its drawers (where not styled by hand), its
    // geometry (unless edited) and its label. ScheduledForDelete when the record no longer gives
    // it drawers or a geometry.
    virtual void SynchronizeObject(int n, bool& Changed, bool& ScheduledForDelete);
    // Nothing here; kinds with labels refresh object n's text.
    virtual void SynchronizeLabelText(int n, bool& Changed, bool& ScheduledForDelete);

    // The object of the current record; null when its geometry is not a valid blob.
    std::unique_ptr<TAbstractDrawable> GenerateObject();
    // Brings the objects up to date with the source (generates them when there are none). A
    // failure adds its line to ErrorReport (and SyncReport) and raises.
    void Synchronize(bool Manual);
    // Writes the geometries edited by hand into PostDS (open for writing and navigation) and
    // appends records for objects without one; counts what was or would be done.
    void Post(bool TestOnly, TDataSource& PostDS, bool AddOption, bool ChangeOption,
              bool DeleteOption, int& AddedCount, int& ChangedCount, int& DeletedCount);
    // Whether an automatic layer's source (one reading a table of OtherDS, when given) changed
    // after the last generation; false when the source cannot tell.
    bool IsAutoSynchronizeRequired(TDataSource* OtherDS);
    // Whether the first tables of the two sources are the same.
    bool References(TDataSource& OtherDS);
    TArrayOfString MakeFieldNamesArray(TFieldsListOptions Options);

    // The name relative sources resolve against: the map's file, empty without a map.
    QString RelateName() const;
    // "Warstwa " + the display name + ": " + Message: the layer's error line.
    QString ErrorLine(const QString& Message) const;

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;
    // Gives a new or regenerated object the record's drawers.
    virtual void AssignRecordDrawers(TAbstractDrawable& o, const TArrayOfDrawer& Drawers);

    std::unique_ptr<TDataSource> DS;
    std::unique_ptr<TDBExpression> ImEx;

private:
    // The object of the current record with the record's drawers; null when the record gets no
    // drawers or has no valid geometry.
    std::unique_ptr<TAbstractDrawable> GenerateRecordObject();
    // The record loop of Synchronize, the sources open. Marks[k] is the former position (from 1)
    // of the object now at k, negative until its record is seen.
    void SynchronizeRecords(bool Manual, TArrayOfInteger& Marks);
};

} // namespace corvane
