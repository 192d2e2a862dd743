#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/date_time.h"
#include "foundation/core/points.h"
#include "foundation/geo/control_points.h"
#include "maps/map_layer.h"
#include "platform/gdi_objects.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class TAreaDrawer;
class TDataSource;
class TDrawableGroup;
class TDrawableControlPoint;
class TGeneralTransform;
class TRasterMapLayer;
class TShapeDrawer;
class TStreamer;
class TViewport;

// How the view is placed: by the transform's true centre (a geographic point) or by its false
// centre (an offset on the projection plane).
enum TMapScrollMode : int32_t { smTRUECENTER = 0, smFALSECENTER = 1 };

// A saved view.
struct TMapBookmark {
    QString Name;
    double Scale = 0;    // denominator
    TDoublePoint Center; // geographic, radians
    bool KeepCenter = false;
    bool KeepScale = false;
    bool KeepRange = false;
    bool DefaultForOpen = false;
    // The size of the map view in pixels when the bookmark was made.
    int32_t ControlWidth = 0;
    int32_t ControlHeight = 0;

    friend bool operator==(const TMapBookmark&, const TMapBookmark&) = default;
};
using TArrayOfMapBookmark = std::vector<TMapBookmark>;

// Stored and loaded with the map for whoever holds it.
struct TMapTLSVSettings {
    int32_t UnloadStrategy = 0;
    int32_t UnloadDelay = 0;

    friend bool operator==(const TMapTLSVSettings&, const TMapTLSVSettings&) = default;
};

// One selected object of a layer with its selected nodes.
struct TExtSelection {
    TMapLayer* xLay = nullptr;
    TAbstractDrawable* Obj = nullptr;
    TArrayOfInteger Nodes;
};
using TArrayOfExtSelection = std::vector<TExtSelection>;

// How near, in logical units, a node snaps to a node of a snap base.
inline constexpr double kSnapDistance = 10.0;

// The map file: a 512-byte header that is never scrambled, then the header section, the
// bookmarks and the layers section, written through the streamer at kMapFileVersion.
inline constexpr int kMapFileHeaderSize = 512;
// From this version on the layers section has a directory of the layer blocks, and a map can be
// read with the read-ahead loader.
inline constexpr int32_t kMapDirectoryVersion = 214;
// The most bytes the read-ahead loader keeps copied ahead of the reader.
inline constexpr int64_t kMapLoadOverheadLimit = 16 * 1024 * 1024;

// The map document: an ordered list of layers drawn bottom to top (1-based, owned), the transform
// that places geographic coordinates on paper, the geographic limits the view keeps within, the
// scales offered, bookmarks, the frame and a few texts; it reads and writes the map file.
//
// Not for two threads at once: the view's drawing thread reads it while it draws, and every
// change goes through the view, which stops that thread first.
class TMap : public ILayerMap {
public:
    TMap();
    TMap(const TMap&) = delete;
    TMap& operator=(const TMap&) = delete;
    ~TMap() override;

    // ---- Life

    // The transform becomes the stereographic projection at 1 : 1 000 000 centred on
    // 19.5 E, 52 N.
    void OpenDefault();
    // A second document that draws this one's objects without owning them: the header section
    // and a header copy of every layer, each borrowing its source layer's objects. This map must
    // outlive the clone.
    std::unique_ptr<TMap> MakeCloneWithBorrowedObjects();

    // ---- Properties

    const QString& FileName() const { return fFileName; }
    void SetFileName(const QString& v) { fFileName = v; }
    const QString& Title() const { return fTitle; }
    void SetTitle(const QString& v) { fTitle = v; }
    // Never null.
    TGeneralTransform& Projection() const { return *fProjection; }
    void SetProjection(std::unique_ptr<TGeneralTransform> Value);
    // Degrees: P1 = (west, south), P2 = (east, north).
    const TDoubleBox& GeoLimits() const { return fGeoLimits; }
    // An empty box (or one with a coordinate that is not finite) is ignored; otherwise the
    // corners are ordered, clamped to the globe and each side made at least 0.01 degree.
    void SetGeoLimits(const TDoubleBox& Value);
    double GeoLimitsAspect() const { return fGeoLimitsAspect; }
    TMapScrollMode ScrollMode() const { return fScrollMode; }
    // Entering true-centre mode puts the false centre at (0, 0).
    void SetScrollMode(TMapScrollMode Value);
    bool ScaleOnResize() const { return fScaleOnResize; }
    void SetScaleOnResize(bool v) { fScaleOnResize = v; }
    // Ascending.
    const TArrayOfInteger& ScalePool() const { return fScalePool; }
    void SetScalePool(const TArrayOfInteger& Value);
    // Tenths of a millimetre on paper around the map centre.
    const TIntBox& FrameRect() const { return fFrameRect; }
    void SetFrameRect(const TIntBox& Value) { fFrameRect = Value; }
    void SetFrameRect(int32_t P1x, int32_t P1y, int32_t P2x, int32_t P2y);
    bool FrameRectAuto() const { return fFrameRectAuto; }
    void SetFrameRectAuto(bool v) { fFrameRectAuto = v; }
    uint32_t LastSaveLocale() const { return fLastSaveLocale; }
    TDateTime LastSaveTime() const { return fLastSaveTime; }
    int32_t Version() const { return fVersion; }
    const TArrayOfMapBookmark& Bookmarks() const { return fBookmarks; }
    int32_t ApplicationCode() const { return fApplicationCode; }
    void SetApplicationCode(int32_t v) { fApplicationCode = v; }
    int32_t EncryptionMethod() const { return fEncryptionMethod; }
    void SetEncryptionMethod(int32_t v) { fEncryptionMethod = v; }
    int64_t ByteSizeOnDisk() const { return fByteSizeOnDisk; }
    bool WasLoadedMultithreaded() const { return fWasLoadedMultithreaded; }

    QString Comment;
    // Lines of the layers that failed while the map was read.
    QStringList ErrorReport;
    std::unique_ptr<TAreaDrawer> FrameDrawer;
    TColorRef BackColor = kWhite;
    // A dependent document of the map.
    QString AssocDocName;
    // Scale denominator limits; 0 is no limit.
    double MinScale = 0;
    double MaxScale = 0;
    // The style of control-point marks.
    std::unique_ptr<TShapeDrawer> CPDrawer;
    // Milliseconds spent reading the layers at the last load.
    uint32_t LoadTime = 0;
    // The most bytes held read ahead during the last load with the read-ahead loader.
    int64_t MaxLoadOverhead = 0;
    // Free for whoever holds the map.
    bool IsUsed = false;
    TDateTime UseTimestamp = 0;
    // The map file is scrambled with this password; empty for a plain file. Scrambling hides the
    // contents from casual reading only: it is no protection.
    QByteArray Pass;
    TMapTLSVSettings TLSVSettings;

    // ---- Layers (1-based)

    int NoLayers() const override { return int(fLayers.size()); }
    // Null for n outside 1..NoLayers or an empty place.
    TMapLayer* GetLayer(int n) const override;
    TMapLayer* Layer(int n) const { return GetLayer(n); }
    // Frees the layer at n (the same layer stays), after every clone of it takes Value as its
    // master; Value may be null, which leaves an empty place.
    void SetLayer(int n, std::unique_ptr<TMapLayer> Value);
    TMapLayer* AddLayer(std::unique_ptr<TMapLayer> ALayer);
    // AtPosition in 1..NoLayers + 1; the layers from there on move up.
    void InsertLayer(std::unique_ptr<TMapLayer> ALayer, int AtPosition);
    // Removes layer n from the list and hands it to the caller.
    std::unique_ptr<TMapLayer> DeleteLayer(int n);
    void SwapLayers(int n1, int n2);
    // The first layer named AName, ignoring case; 0 when none.
    int LayerByName(const QString& AName) const;
    // A header copy of the last layer appended, named AName unless that is empty; a data-source
    // layer reads ADataSourceName. Null when the map has no layer.
    TMapLayer* AddDuplicateLayer(const QString& ADataSourceName, const QString& AName);
    // The first raster layer: its index (0 when none), the layer (null when none).
    int DefaultRasterLayerIndex() const;
    TRasterMapLayer* DefaultRasterLayer() const;
    // Some other layer is a clone of L.
    bool IsLayerClonedMaster(const TMapLayer* L) const;
    // A clone notes its master's place in this map (0 when the master is not here).
    void FixupClonedMaster(TMapLayer& Cloned) const;
    // True for a layer that is not a clone. A clone takes the layer at its noted place as its
    // master; false, with the clone's line in ErrorReport, when there is none it may take.
    bool DefixupClonedMaster(TMapLayer& Cloned);
    // Printable (ForPrint) or visible, and within its scale range at the current scale.
    bool IsLayerVisible(int n, bool ForPrint) const override;
    QString MapFileName() const override { return fFileName; }
    // The latest object stamp of the layers; 0 without layers.
    TDateTime ObjStamp() const;

    // ---- View geometry (radians unless said otherwise)

    double Scale() const;
    // Kept within MinScale and MaxScale where they are set, then the transform's own floor.
    void SetScale(double Value);
    // Clamped to the limits.
    void SetTrueCenter(double x, double y);
    // The limits' side midpoints on the projection plane.
    bool GetCartLimits(T4LimitsCoordBox& Box4) const;
    // Clamped to the plane limits; nothing when they do not convert.
    void SetFalseCenterCart(double x, double y);
    void SetFalseCenterLM(double x, double y);
    // Only a point that projects normally.
    void SetFalseCenterGeo(double x, double y);
    // By the scroll mode.
    void SetWhateverCenterGeo(double x, double y);
    bool GetWhateverCenterGeo(TDoublePoint& Geo) const;
    // The geographic point under the logical point (x, y).
    void SetWhateverCenterScr(int32_t x, int32_t y);
    void VerifyCenterAgainstLimits();
    // Where the view stands within the limits on a scroll range PanLow..PanHigh.
    void GetPanPos(int PanLow, int PanHigh, double& XPos, double& YPos) const;
    // In true-centre mode: centres the layer and scales it into the frame, in up to ten rounds.
    // Nothing for a layer without objects or a frame without width or height.
    void ZoomFrameToLayer(const TMapLayer& L);
    void ZoomFrameToLayer(int n);

    // ---- Scales

    static TArrayOfInteger StandardScalePool();
    // Values below 1000 and values already there are ignored.
    void InsertScaleToPool(int32_t S);
    // The pool value Fact steps from Value (up for Fact > 0); a Value between two pool values
    // steps down from the one above it.
    static int32_t GetPooledValue(double Value, const TArrayOfInteger& Pool, int Fact);

    // ---- Bookmarks

    void AddBookmark(const TMapBookmark& B) { fBookmarks.push_back(B); }
    // n counts from 0; outside the list nothing happens.
    void DeleteBookmark(int n);
    void ClearBookmarks() { fBookmarks.clear(); }

    // ---- The map file (map_file.cpp)

    // Reads the file, with the read-ahead loader when Multithreaded and the file has a directory.
    // EReadError (or the transform's EMapTransform) when the map cannot be read, with the
    // document unchanged; a layer whose block fails stays empty with its line in ErrorReport
    // while the others load.
    void Load(const QString& AFileName, bool Multithreaded);
    void LoadFromStreamer(TStreamer& S, bool Multithreaded);
    void LoadHeaderFromStreamer(TStreamer& S);
    void SaveHeaderToStreamer(TStreamer& S) const;
    static TArrayOfMapBookmark LoadBookmarksFromStreamer(TStreamer& S);
    static void SaveBookmarksToStreamer(TStreamer& S, const TArrayOfMapBookmark& B);
    // Replaces the layers by those of a layers section.
    void LoadLayersFromStreamer(TStreamer& S, bool Multithreaded);
    // Appends the layers of a layers section; none when the section cannot be read. A clone's
    // stored master place counts within the section.
    void AddLayersFromStreamer(TStreamer& S, bool Multithreaded);
    // Writes under a temporary name in the same folder and puts the file in place only when it
    // is complete; a failed save leaves the previous file. EWriteError for a map that would pass
    // the format's 32-bit sizes.
    void SaveAs(const QString& AFileName);
    void Save() { SaveAs(fFileName); }
    void SaveToStreamer(TStreamer& S);
    void SaveLayersToStreamer(TStreamer& S);
    // A clone stores its master's place in L.
    void SaveLayersToStreamer(TStreamer& S, const TArrayOfMapLayer& L);
    // The Int32 at offset 41 of the file's header, unchecked.
    static int32_t GetMapFileEncryptionMethod(const QString& AFileName);

    // ---- Selection and editing over the layers (map_selection.cpp). Each operation asks the
    // layers its edit mode (and, where said, visibility) allows, in layer order, and sums their
    // counts.

    // Topmost layer first: a click takes the first hit; a rectangle (Strong) or a complete
    // hit goes on through every layer, as does a selection-only test that changes node lists.
    // Without SelectionTestOnly or Additive every selection is cleared first.
    bool HitTest(THitStru& Hit, bool SelectionTestOnly, bool ChangeSelectionNodes, bool ForNodes,
                 bool ForLines);
    TArrayOfAbstractDrawable GetSelection() const;
    // Null unless exactly one object is selected over all layers.
    TAbstractDrawable* GetSelectionIfSingle() const;
    TArrayOfExtSelection GetExtSelection() const;
    int SelectionCount() const;
    bool SelectionCountIsNonzero() const { return SelectionCount() != 0; }
    int NodeSelectionCount() const;
    // Ascending indices of the layers with a selection, of the type LIT unless it is litNOIMAGE.
    TArrayOfInteger SelectionLayersOfType(TLayerImType LIT) const;
    TArrayOfInteger SelectionLayers() const { return SelectionLayersOfType(litNOIMAGE); }
    TArrayOfMapLayer WhichLayersHaveSelection() const;
    // "1 węzeł", "2 węzły", "5 węzłów".
    static QString NodeSelectionName(int n);
    void SelectionClear();
    // Centres the view on the selected objects' box; AlreadyCentered when it lies within a unit
    // of the centre, false (and nothing moves) without a selection.
    void SelectionCenterTo(bool& AlreadyCentered);
    int SelectionDuplicate(bool ForNodes);
    int SelectionDeleteObjects();
    int SelectionCloseObjects();
    TArrayOfDrawer SelectionExposeDrawersUnique() const;
    TArrayOfDrawer SelectionAddManualDrawers();
    void SelectionRevokeManualDrawers(uint32_t RevokeMask);
    void SelectionSetFlags(uint32_t Flags, bool Value);
    void SelectionSelectByProps(uint32_t Props);
    int SelectionSelectAll();
    void SelectionSelectInvert();
    void SelectionSelectByMask(const TArrayOfGeomObject& Mask, bool Inclusive);
    void NodeSelectionNext(bool Next);
    void NodeSelectionAll();
    void NodeSelectionAllOfSubpoly();
    void NodeSelectionNone();
    void NodeSelectionSequentialSpan();
    void NodeSelectionDelete(int& UndeletedCount);
    void NodeSelectionRevert(int& SegmentCount);
    void NodeSelectionReduce(int& SegmentCount, double FlatAngle, double CuspAngle,
                             double RefLength);
    int NodeSelectionToggleFalseBorder();
    // The template's points are taken in turn by the layers' selected nodes; nothing without one.
    void NodeSelectionSnap(const TSnapTemplate* Template);
    TArrayOfCoordPoint NodeSelectionAsPoints() const;
    // Every layer's message, each followed by CR LF.
    void NodeSelectionByCheckTopo(QString& ErrorMessage);
    bool NodeSelectionTranslateRotate(double lmX, double lmY, double Angle, bool AllNodes);
    // The drag from logStart to logEnd applied to the selected objects (or nodes), stretched
    // about logInitialPos when Elastic.
    void SelectionMove(TPoint logStart, TPoint logEnd, bool ForNodes, TPoint logInitialPos,
                       bool Elastic);
    // ScrPoints (logical) when given, else GeoPoints; 0 when the points do not convert.
    int SelectionInsertNodes(const TArrayOfPoint* ScrPoints, const TArrayOfCoordPoint& GeoPoints,
                             bool Append, bool WatchDirection, bool UnselectNodes);
    // Clears the selection, then selects the keys in the visible data-source layers (with keys
    // given, only in those that read DS).
    int SelectionSelectByKeys(TDataSource* DS, const TArrayOfArrayOfVariant& Keys);
    // Searches the visible snap bases within kSnapDistance of each point (2" x 1" of arc without
    // a view centre); without Exhaustive the template starts with one unsnapped entry per point
    // (x = 3 pi). False for no points or when no base found any.
    bool GetSnapTemplate(const TArrayOfCoordPoint& Points, bool Exhaustive,
                         TSnapTemplate& Template) const;
    bool GetSnapTemplate(const TDoublePoint& Point, bool Exhaustive, TSnapTemplate& Template) const;

    // ---- Groups, legend, control points and dependent files (map_groups.cpp)

    // In layer order, the layers of the group or of a group below it.
    TArrayOfMapLayer GetLayersOfGroup(const QString& GroupName) const;
    // Each group name once (empty only with IncludeEmpty); Sorted puts the empty name last.
    TArrayOfString GetGroupNames(bool IncludeEmpty, bool Sorted) const;
    // The data-source layers that a change of Sender asks to synchronise.
    TArrayOfInteger GetLayersRequireSynchronize(TDataSource* Sender) const;
    bool HasRefMapLayer() const;
    // The layers' legend groups (clones give none) in columns from (XOffset, YOffset) down,
    // 4 mm apart; a layer with LegendParams.NewColumn starts a column to the right of the
    // widest group so far. The size is that of all the groups, 0 x 0 without any.
    std::unique_ptr<TDrawableGroup> MakeLegend(TViewport& VP, int32_t XOffset, int32_t YOffset,
                                               int32_t& lmWidth, int32_t& lmHeight) const;
    void DrawLegend(TViewport& VP, int32_t X, int32_t Y, bool ForPrint) const;
    // A mark per control point of the transform at its raster position, drawn with CPDrawer.
    std::vector<std::unique_ptr<TDrawableControlPoint>> MakeCPObjects() const;
    // The marks numbered from 1, only while the transform shows its control points.
    void DrawControlPoints(TViewport& VP, const TRect& VisiRect) const;
    // Sets up a trial polynomial transform of ACP (the map's points when null) and AOrder (the
    // map's order when 0) and verifies it against the limits; false with "Złe ustawienie
    // punktów kontrolnych" when it fails. The fit's mean errors come back.
    bool CanSetupControlPoints(const TArrayOfControlPoint* ACP, int AOrder, QString& Msg,
                               double& XAvgError, double& YAvgError, double& XAvgInvError,
                               double& YAvgInvError) const;
    // The layers' files, then the control-point file and the associated document, each once.
    TArrayOfString GetDependentFiles() const;
    // The folders of those files, with a trailing separator; with OnlyNonExistent those missing.
    TArrayOfString GetDependentPaths(bool OnlyNonExistent) const;
    void SetDependentPaths(const TArrayOfString& OldPaths, const TArrayOfString& NewPaths);
    TArrayOfString GetDependentFonts() const;

    // ---- Output (map_output.cpp). SelectedLayers holds a flag per layer (element n - 1 for
    // layer n); empty chooses every layer whatever its visibility; another length is refused.
    // Layers are drawn for print, without a break function, within the frame.

    // The frame's dotted outline in the control-point colour, never filled; with cmBigSize a
    // square of that side in centimetres around the origin instead.
    void DrawSheetFrame(TViewport& VP, bool Fill, double cmBigSize) const;
    // The frame as a bitmap at DPI: on the clipboard for an empty name, else a PNG, JPEG, BMP
    // or, for ".tif", a TIFF with the georeferencing of the projection when GeoTIFFOption. An
    // unknown extension or a map that GeoTIFF cannot describe raises before anything is drawn or
    // created; the file is put in place only when complete.
    void RasterExport(const QString& FileName, const TArrayOfBoolean& SelectedLayers, int DPI,
                      int BitsPerPixel, int JPGQuality, bool GeoTIFFOption);
    // An enhanced metafile (on the clipboard for an empty name) at Resolution logical units a
    // tenth of a millimetre, with the frame outlines asked for.
    void VectorExport(const QString& FileName, const TArrayOfBoolean& SelectedLayers,
                      double Resolution, bool NormalFrame, double cmBigFrameSize);
    // The printable layers within their scale range on one page of the current printer, clipped
    // to the frame; a BreakFunc that answers true aborts the job. Nothing without a printer.
    void Print(const TLayerDrawBreakFunc& BreakFunc);

private:
    // The file's header and sections into this fresh document.
    void ReadDocument(TStreamer& S, bool Multithreaded);
    // Takes what a file stores from Loaded, which keeps this document's former contents.
    void SwapStoredContents(TMap& Loaded);
    // AddLayersFromStreamer after the m layers already there.
    void ReadLayersSection(TStreamer& S, bool Multithreaded, int m);
    // Reads n layer blocks of the kinds given, in sequence or with the read-ahead loader.
    struct TLayerBlock;
    void LoadLayerBlocksInSequence(TStreamer& S, std::vector<TLayerBlock>& Blocks);
    void LoadLayerBlocksAhead(TStreamer& S, std::vector<TLayerBlock>& Blocks);
    // Appends a new layer of the block's kind and reads it from S, which must not pass BlockEnd;
    // a failure of a block that has its place in the directory leaves the layer empty with its
    // line in ErrorReport.
    void LoadLayerBlock(TStreamer& S, const TLayerBlock& Block, int64_t BlockEnd);

    QString fFileName;
    QString fTitle;
    std::unique_ptr<TGeneralTransform> fProjection;
    TDoubleBox fGeoLimits;
    double fGeoLimitsAspect = 0;
    TMapScrollMode fScrollMode = smFALSECENTER;
    bool fScaleOnResize = false;
    TArrayOfInteger fScalePool;
    TIntBox fFrameRect;
    std::vector<std::unique_ptr<TMapLayer>> fLayers;
    uint32_t fLastSaveLocale = 0;
    TDateTime fLastSaveTime = 0;
    int32_t fVersion = kMapFileVersion;
    TArrayOfMapBookmark fBookmarks;
    int32_t fApplicationCode = 0;
    int32_t fEncryptionMethod = 0;
    bool fFrameRectAuto = true;
    int64_t fByteSizeOnDisk = 0;
    bool fWasLoadedMultithreaded = false;
};

} // namespace corvane
