#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/points.h"
#include "graphics/drawable_classes.h"
#include "graphics/drawer.h"
#include "graphics/map_object_container.h"
#include "platform/gdi_objects.h"
#include "platform/rect.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class TDrawerColumn;
class TDrawerSquare;
class TGeneralTransform;
class TGeomObject;
class TLegendGroup;
class TMapLayer;
class TStreamer;
class TTextDrawer;
class TViewport;
struct TLayerDrawTools;
struct TLayerViewGeometry;
struct THitStru;

// A layer used in a way its kind or its state does not allow (a clone's master, a drawer row).
CORVANE_DECLARE_EXCEPTION(EMapLayerError, Exception);

// What a layer holds; chooses its default drawer and object classes.
enum TLayerImType : int32_t {
    litNOIMAGE = 0,
    litAREA = 1,
    litLINE = 2,
    litSYMBOL = 3,
    litSHAPE = 4,
    litLABEL = 5,
    litBARCHART = 6,
    litMOSAICCHART = 7,
    litPIECHART = 8,
    litGRID = 9,
    litREFMAP = 10,
    litRASTER = 11,
};
inline constexpr int32_t kLastLayerImType = litRASTER;

// What mouse work the layer accepts.
enum TLayerEditMode : int32_t {
    lemNONE = 0,
    lemSELECT = 1,
    lemINFOQUERY = 2,
    lemEDITOBJECT = 3,
    lemEDITNODES = 4,
};
inline constexpr int32_t kLastLayerEditMode = lemEDITNODES;

// Where point objects made from a geometry sit.
enum TLayerPointBinding : int32_t { lpbCENTROID = 0, lpbNODES = 1 };
inline constexpr int32_t kLastLayerPointBinding = lpbNODES;

// The stored layer kinds (the map file's kind codes).
enum TLayerDiskSignature : int32_t {
    ldsVoid0 = 0,
    ldsCoordGridMapLayer = 1,
    ldsClonedMapLayer = 2,
    ldsRangeMapLayer = 3,
    ldsRefMapLayer = 4,
    ldsBarChartMapLayer = 5,
    ldsMosaicChartMapLayer = 6,
    ldsPieChartMapLayer = 7,
    ldsRasterMapLayer = 8,
};

// Asked by drawing loops between objects; true stops the loop.
using TLayerDrawBreakFunc = std::function<bool()>;

// The visibility and mouse settings of a layer. ScaleVisibleLo and Hi are scale denominators
// bounding where the layer shows while ScaleVisibleOn is set (the map tests them).
struct TLayerAct {
    bool Visible = true;
    bool Printable = true;
    TLayerEditMode Mode = lemSELECT;
    bool ScaleVisibleOn = false;
    uint32_t ScaleVisibleLo = 0;
    uint32_t ScaleVisibleHi = 0;
    bool PanHide = false; // hidden while the view is being panned

    friend bool operator==(const TLayerAct&, const TLayerAct&) = default;
};

// Layout factors of the layer's legend block.
struct TLayerLegendParams {
    double HeaderSpaceFact = 1.0;
    double EntryFact = 1.0;
    double EntrySpaceFact = 1.0;
    double SampleWidthFact = 1.0;
    bool FixedSampleHeight = false;
    double LabelLeeFact = 1.0;
    bool NewColumn = false;

    friend bool operator==(const TLayerLegendParams&, const TLayerLegendParams&) = default;
};

// The text styles of the legend block, owned by the layer.
struct TLayerLegendDrawerStru {
    std::unique_ptr<TTextDrawer> BlockHeaderDrawer;
    std::unique_ptr<TTextDrawer> SeriesHeaderDrawer1;
    std::unique_ptr<TTextDrawer> SeriesHeaderDrawer2;
    std::unique_ptr<TTextDrawer> LabelDrawer1;
    std::unique_ptr<TTextDrawer> LabelDrawer2;
    std::unique_ptr<TTextDrawer> SubheaderDrawer;

    TLayerLegendDrawerStru();
    ~TLayerLegendDrawerStru();
    TLayerLegendDrawerStru(TLayerLegendDrawerStru&&) noexcept;
    TLayerLegendDrawerStru& operator=(TLayerLegendDrawerStru&&) noexcept;
};

// One legend entry.
struct TLegendSlotData {
    QString LabelText;
    QString HeaderText;
    bool BreakBefore = false;
    bool Hide = false;

    friend bool operator==(const TLegendSlotData&, const TLegendSlotData&) = default;
};

// One cell of an information query: row 0 holds the field names, then a row per object.
struct TInfoQueryRecord {
    QString Value;
};
using TArrayOfArrayOfInfoQuery = std::vector<std::vector<TInfoQueryRecord>>;
using TArrayOfMapLayer = std::vector<TMapLayer*>;
using TArrayOfGeomObject = std::vector<TGeomObject*>;

// A node of a snap base found near a point: where it lies, its object and its number. An entry
// whose Point.x lies above 2 pi found nothing.
struct TSnapTemplateEntry {
    TDoublePoint Point;
    TGeomObject* Obj = nullptr;
    int32_t Node = 0;
};
using TSnapTemplate = std::vector<TSnapTemplateEntry>;

// The map that holds a layer, as its layers see it: the layer list (1-based) and the map's
// visibility test. The map document implements it.
class ILayerMap {
public:
    virtual ~ILayerMap() = default;
    virtual int NoLayers() const = 0;
    // n in 1..NoLayers; null for an empty place.
    virtual TMapLayer* GetLayer(int n) const = 0;
    virtual bool IsLayerVisible(int n, bool ForPrint) const = 0;
    // The map's file: relative names of the layers' sources resolve against its folder.
    virtual QString MapFileName() const { return QString(); }
};

// The map file version records are written in; older versions are read, never written.
inline constexpr int32_t kMapFileVersion = 220;
// Records below this version cannot be read back by this reader as written, so none is written.
inline constexpr int32_t kOldestWritableLayerVersion = 220;

// Colours new layers take for their selection look and for node marks (0x00BBGGRR).
inline constexpr TColorRef kDefaultSelectionColor = 0x7F00FF;
inline constexpr TColorRef kDefaultNodeColor = 0x7F7F7F;

// The selection look: 0 at start, 1 to 4 set by the result map form (table in DrawSelection); 3
// also puts node marks on layers that are edited by nodes or serve as snap bases. Changed by the
// user-interface thread between drawings only.
inline std::atomic<uint8_t> LayerDrawingMode{0};
// Half the size of a node mark, in tenths of a millimetre.
inline constexpr double NodeMarkSize = 5.0;

// The pattern of the selection look.
inline constexpr int32_t kSelectionFillPattern = 43;
// The drawer properties an object may override one by one (its Flags) and that drawer tables copy
// between layers.
inline constexpr uint32_t kLayerPropsMask = 0x0F7EF1F8;

// The base of every map layer: a named, grouped, optionally displaced container of map objects
// with the drawers they use (an automatic table, columns by rows, and a manual column), its
// visibility, selection and legend settings. It is the object array: code below the maps sees a
// layer only as a TMapObjectContainer. Objects name their drawer by reference into one of the two
// tables (Flags bit 0x1 picks the manual column); streams and copies carry the 1-based positions.
//
// Virtual slots that a kind fills are marked "kinds"; those that the base leaves abstract raise
// EAbstractError. A kind overrides NewOfSameClass, writes its parent's header record before its own
// fields and reads in the same order.
class TMapLayer : public TMapObjectContainer {
public:
    TMapLayer();
    ~TMapLayer() override;

    // ---- Properties

    const QString& Name() const { return fName; }
    void SetName(const QString& v) { fName = v; }
    // A path of group names separated by '\'.
    const QString& GroupName() const { return fGroupName; }
    void SetGroupName(const QString& v) { fGroupName = v; }
    QString DisplayName() const { return GetDisplayName(); }
    bool VisibleInLegend() const { return GetVisibleInLegend(); }
    void SetVisibleInLegend(bool v) { fVisibleInLegend = v; }
    TLayerImType ImType() const { return fImType; }
    const TLayerAct& Act() const { return fAct; }
    void SetAct(const TLayerAct& v) { fAct = v; }
    bool Visible() const { return fAct.Visible; }
    void SetVisible(bool v) { fAct.Visible = v; }
    // Millimetres on paper: x to the right, y along the viewport's logical y axis.
    TDoublePoint Offset() const { return fOffset; }
    void SetOffset(TDoublePoint v) { fOffset = v; }
    ILayerMap* ParentMap() const { return refParentMap; }
    void SetParentMap(ILayerMap* m) { refParentMap = m; }
    bool CanBeCloned() const { return fCanBeCloned; }
    TLayerPointBinding PointBinding() const { return fPointBinding; }
    // Kept only for point kinds (symbol, shape, label); others stay at the centroid.
    void SetPointBinding(TLayerPointBinding v);
    TDrawerSquare& AutoDrawers() const { return *fAutoDrawers; }
    TDrawerColumn& ManualDrawers() const { return *fManualDrawers; }
    int ManualDrawersSize() const;

    bool IsSnapBase = false;
    // Messages collected while the layer's objects were made or read.
    QStringList ErrorReport;
    TColorRef SelectionColor = kDefaultSelectionColor;
    TColorRef NodeColor = kDefaultNodeColor;
    QString LegendBlockHeader;
    TLayerLegendParams LegendParams;
    TLayerLegendDrawerStru LegendDrawStru;

    // ---- Selection: the selected objects (references into the object array) and, at the same
    // index, each one's selected nodes (1-based, sorted; the list may be shorter than Selection).

    const TArrayOfAbstractDrawable& Selection() const { return fSelection; }
    const std::vector<TArrayOfInteger>& NodeSelection() const { return fNodeSelection; }
    int SelectionCount() const { return int(fSelection.size()); }
    TAbstractDrawable* Selection0() const { return fSelection.empty() ? nullptr : fSelection[0]; }
    bool HasNodeSelection() const;
    void SelectionClear();
    // Appends Obj; with Nodes the node lists grow to cover it and Obj's list becomes Nodes.
    void SelectionAdd(TAbstractDrawable* Obj, const TArrayOfInteger* Nodes = nullptr);
    int NodeSelectionCount() const;
    // Removes entry n and its node list; an n outside the selection is ignored.
    void SelectionUnselect(int n);

    // ---- Hit test and selecting (layer_selection.cpp)

    // Answers the mouse question Hit, moved by the layer's offset, and changes the selection:
    // a click takes the topmost object hit (all of them with Complete), a dragged rectangle
    // (Strong) adds every object hit, Additive toggles objects or nodes. SelectionTestOnly asks
    // only the selected objects (and with ChangeSelectionNodes sets their node lists). ForNodes
    // picks nodes, ForLines a segment, as node lists.
    bool HitTest(TGeneralTransform& Proj, const THitStru& Hit, bool SelectionTestOnly,
                 bool ChangeSelectionNodes, bool ForNodes, bool ForLines);
    // The objects at the 0-based indices, in A's order; indices outside the layer and repeated
    // ones are skipped.
    void SelectionSelectByIndex(const TArrayOfInteger& A);
    // In object order, the objects whose Flags share a bit with Props.
    void SelectionSelectByProps(uint32_t Props);
    // In object order, the objects whose Id equals a key, each key selecting one object; with no
    // keys, the objects without Id. The number selected.
    int SelectionSelectByKeys(const TArrayOfArrayOfVariant& Keys);
    int SelectionSelectAll();
    void SelectionSelectInvert();
    // The geometry objects that meet a mask object, in object order.
    void SelectionSelectByMask(const TArrayOfGeomObject& Mask, bool Inclusive);
    // The objects whose Id another object shares (with IncludeBlanks also those without Id),
    // equal keys together; the number of distinct keys repeated.
    int SelectionSelectDuplicates(bool IncludeBlanks);
    // The selection and its node lists in object order.
    void SortSelectionByIndex();

    // ---- Acting on the selected objects (layer_selection_edit.cpp)

    // Each selected object is copied (without Id, with ForNodes only its selected nodes, all
    // of them then selected) into the layer, and the copy is selected in its place.
    int SelectionDuplicate(bool ForNodes);
    // Geo appended to each selected geometry object, or inserted after the last selected node of
    // each that has one; the new nodes become the node selection. The number of nodes added.
    int SelectionInsertNodes(const TArrayOfCoordPoint& Geo, bool Append, bool WatchDirection,
                             bool UnselectNodes);
    int SelectionCloseObjects();
    // Frees the selected objects; the number deleted.
    int SelectionDeleteObjects();
    void SelectionUndoNodeAppend();
    // A new drawer of the default class with the properties all selected objects' drawers share;
    // null without selection.
    std::unique_ptr<TDrawer> SelectionMakeCommonDrawer() const;
    TArrayOfDrawer SelectionExposeDrawers() const;
    TArrayOfDrawer SelectionExposeDrawersUnique() const;
    // The selected objects take copies of their drawers, appended to the manual column.
    TArrayOfDrawer SelectionAddManualDrawers();
    // The properties of RevokeMask go back to the automatic drawers.
    void SelectionRevokeManualDrawers(uint32_t RevokeMask);
    void SelectionSetFlags(uint32_t Flags, bool Value);

    // ---- Node selection and node editing (layer_nodes.cpp)

    void NodeSelectionNext(bool Next);
    void NodeSelectionAll();
    void NodeSelectionAllOfSubpoly();
    void NodeSelectionNone();
    void NodeSelectionSequentialSpan();
    // Objects left with one node stay selected alone, with that node, and are counted.
    void NodeSelectionDelete(int& SingleNodeCount);
    void NodeSelectionMakeEndpoint();
    void NodeSelectionRevert(int& SegmentCount);
    void NodeSelectionReduce(int& SegmentCount, double FlatAngle, double CuspAngle,
                             double RefLengthAngluar);
    // Moves by (lmX, lmY) tenths of a millimetre and rotates by Angle the selected nodes, or
    // whole objects; false when nothing is selected or an object refuses.
    bool NodeSelectionTranslateRotate(double lmX, double lmY, double Angle, bool Whole,
                                      const TDoublePoint* ElasticCenter, TGeneralTransform& Proj);
    // The number of runs of selected nodes whose false-border state was switched.
    int NodeSeltionToggleFalseBorder();
    // Each selected geometry object's faults become its node selection; ErrorMessage tells them.
    void NodeSelectionByCheckTopo(QString& ErrorMessage);
    // For box k, a node of a geometry object inside it other than Points[k]: without Exhaustive
    // Template[k] (the template grows to the points, new entries unsnapped), with Exhaustive
    // every one found. False when none is, or the lists differ in length.
    bool GetSnapTemplate(const TArrayOfCoordPoint& Points, const TArrayOfCoordBox& Boxes,
                         bool Exhaustive, TSnapTemplate& Template) const;
    TArrayOfCoordPoint NodeSelectionAsPoints() const;
    // The selected nodes onto the template's points from CurrentTemplateNode on.
    void NodeSelectionSnap(const TSnapTemplate& Template, int& CurrentTemplateNode);

    // ---- Selection records (layer_selection_record.cpp)

    // Sorts the selection by object index first.
    void SaveSelectionToStreamer(TStreamer& S, bool SaveObjects, bool ForReCreateObjects,
                                 bool SaveFlags, bool SaveNodeSelection);
    // A record that does not fit the layer or the bytes left raises EReadError with nothing
    // changed.
    void LoadSelectionFromStreamer(TStreamer& S, bool LoadObjects, bool ReCreateObjects,
                                   bool LoadFlags);
    // Parts of points appended to Nodes; a count the bytes left cannot hold raises EReadError
    // with Nodes unchanged.
    static void LoadNodesFromStreamer(TStreamer& S, TArrayOfCoordPoint& Nodes);

    // ---- Virtual slots

    // Also clears the selection.
    void DestroyAndRemoveAll() override;
    // Name; kinds give a name of their own when it is empty.
    virtual QString GetDisplayName() const;
    virtual bool GetVisibleInLegend() const;
    // A header copy of this layer: same kind, header and drawers, ErrorReport; no objects. Its
    // parent map is ForMap, or this layer's when ForMap is null.
    virtual std::unique_ptr<TMapLayer> MakeHeaderDuplicate(ILayerMap* ForMap) const;
    // Header record, with the drawers record at its end when SaveDrawers (and the kind stores
    // drawers). Written in the stream's version, which must be kOldestWritableLayerVersion or
    // newer; read in any version from 104 on.
    virtual void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const;
    virtual void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers);
    // Int32 count, a signature byte per object, the objects' records (drawers as positions). The
    // stream must be seekable.
    virtual void SaveObjectsToStreamer(TStreamer& S) const;
    // Replaces the objects; a kind that stores no contents generates them instead.
    virtual void LoadObjectsFromStreamer(TStreamer& S);
    // Changes the kind of objects held: the drawers are re-created in the new default class with
    // their contents kept, objects keep their drawer positions. Clears the selection.
    virtual void SetImType(TLayerImType Value);
    // The objects, displaced by Offset, through Proj onto VP; VisiRect in logical units. Never
    // throws: an error ends the layer's drawing with its message drawn in VisiRect. The base
    // ignores PanHideForChildren and ForPrint (the map tests visibility).
    virtual void Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
                      const TLayerDrawBreakFunc& BreakFunc, bool PanHideForChildren, bool ForPrint);
    // Kinds: rebuild the objects from the layer's source.
    virtual void Generate();
    // Kinds: appends the automatic drawers to AD row by row; NoRows receives a row's length.
    virtual void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows);
    // Empty in the base; kinds with records answer with their fields.
    virtual TArrayOfArrayOfInfoQuery GetInfoQuery(const TArrayOfAbstractDrawable& Obj);
    // Files the layer reads, and their re-rooting; nothing in the base.
    virtual void GetDependentFiles(TArrayOfString& Dep) const;
    virtual void SetDependentPaths(const TArrayOfString& OldPaths, const TArrayOfString& NewPaths);
    // Legend answers of the kinds; abstract in the base.
    virtual int GetLegendSeries1Count() const;
    virtual int GetLegendSeries2Count() const;
    virtual QString GetLegendSeries1HeaderForDisplay() const;
    virtual QString GetLegendSeries2Header() const;
    virtual QString GetLegendSeries2Label(int n) const;
    virtual TLegendSlotData GetLegendSlot1ForDisplay(int n) const;
    virtual TLegendSlotData* GetLegendSlot1Raw(int n);
    // The layer's legend block of samples and texts laid out from the kind's legend answers,
    // with its top-left corner at (0, 0) and its size in VP's logical units; null when neither
    // the layer nor a clone of it shows in the legend. Sets the legend text drawers' alignments.
    virtual std::unique_ptr<TLegendGroup> MakeLegendGroup(TViewport& VP, int32_t& lmWidth,
                                                          int32_t& lmHeight);

    // False for a kind that stores neither drawers nor objects (it generates its content when
    // read): its header has no drawers record and the map writes no objects record for it.
    virtual bool StoresContents() const { return true; }

    // ---- Records and drawer positions

    void SaveDrawersToStreamer(TStreamer& S) const;
    // Replaces both drawer tables; with DefixupObjects the objects keep their drawer positions.
    void LoadDrawersFromStreamer(TStreamer& S, bool DefixupObjects);
    // Every object's drawers are noted as their 1-based positions in the two tables, so that the
    // tables can be replaced or re-created.
    void FixupObjectsDrawers();
    // Every object takes the drawers at its positions: those FixupObjectsDrawers noted, else those
    // its record held (objects just read). The manual column serves objects with Flags bit 0x1.
    void DefixupObjectsDrawers();

    // ---- Default classes by ImType (null / 0 where the type has none)

    TDrawerClass GetDefaultDrawerClass() const;
    TAbstractDrawableClass GetDefaultObjectClass() const;
    int GetDefaultObjectImType() const;

    // ---- Drawing

    // The selected objects again, in the look LayerDrawingMode chooses. Never throws.
    void DrawSelection(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
                       const TLayerDrawBreakFunc& BreakFunc, bool Moving);

    // ---- Drawer management

    // The selection look on every drawer of both tables; what it replaced comes back.
    void OverrideDrawers(const TOverrideDrawerStru& Over, TArrayOfOverrideDrawerStru& OldAutoProps,
                         TArrayOfOverrideDrawerStru& OldManualProps);
    void RevokeDrawers(const TArrayOfOverrideDrawerStru& OldAutoProps,
                       const TArrayOfOverrideDrawerStru& OldManualProps);
    // Every drawable without a manual drawer takes the automatic drawer (0, 0).
    void SetDefaultObjectDrawers();
    // Object o (0-based) takes the automatic drawer at column 0, row d for all its drawers; the
    // table grows to reach d. ERangeError for an o outside the objects or a d outside 0..65534
    // (positions are stored in 16 bits), with nothing changed.
    void ObjAssignAutoDrawer(int o, int d);
    // A copy of the automatic drawer at (c, r), which the caller owns. Here and in
    // AutoDrawerCopyFrom the table grows to reach (c, r); ERangeError outside 0..65534.
    std::unique_ptr<TDrawer> MakeAutoDrawerClone(int c, int r) const;
    void AutoDrawerCopyFrom(int c, int r, const TDrawer& D);
    // Properties of kLayerPropsMask into Dest's automatic drawers at the same positions.
    void AutoDrawersCopyProps(TMapLayer& Dest) const;
    // Samples of the exposed automatic drawers in a grid over a white image; a null image for a
    // size that is not positive.
    QImage DrawersSampleAsBitmap(int pxWidth, int pxHeight);
    // Manual drawers that no object uses are freed; the column closes up.
    void RefreshDrawerReferences();

    // ---- Objects and boxes

    // A new object of the default class on the nodes, with the automatic drawer (0, 0), appended
    // and returned; null when there are no nodes or no default class.
    TAbstractDrawable* NewObj(const TArrayOfCoordPoint& Nodes);
    // The geometry objects with at least MinNP nodes, in object order.
    TArrayOfAbstractDrawable ObjAsGeom(int MinNP) const;
    void ExpandGeoBox(TDoubleBox& Box, bool SelectionOnly) const;
    TDoubleBox GeoBox(bool SelectionOnly) const;
    // Always true: G is the centre of GeoBox, (0, 0) for an empty layer.
    bool xGeoCenter(TDoublePoint& G) const;
    void ExpandOutlayers(TOutlayers& OL) const;
    // Logical box through Proj, displaced by Offset when any object grew it.
    void ExpandScrBox(TGeneralTransform& Proj, TRect& Box, bool SelectionOnly) const;

    // ---- Groups

    // GroupName equals GName or lies below it ("A\B" belongs to "a" and "A\b"), ignoring case.
    bool BelongsToGroup(const QString& GName) const;
    bool BelongsToGroups(const TArrayOfString& GNames) const;
    // In map order, the clones whose master is this layer (and this layer when IncludeSelf); with
    // OnlyVisibleInLegend only those in the legend that the map shows. Empty without a map.
    TArrayOfMapLayer GetClonedLayers(bool IncludeSelf, bool OnlyVisibleInLegend,
                                     bool ForPrint) const;

    // Refers to Source's objects without owning them; Source's drawer positions are refreshed so
    // that this layer draws them with its own drawers at the same positions.
    void BorrowObjectsOf(const TMapLayer& Source);

    // ---- Fonts and legends

    // Adds the font face of every automatic and then every manual drawer that has one, each
    // name once (ignoring case).
    void GetDependentFonts(TArrayOfString& Dep) const;
    // LegendBlockHeader, or the display name when it is empty.
    QString GetLegendBlockHeaderForDisplay() const;
    // The width and height of the legend sample of each exposed drawer when drawn in (0, 0,
    // DefaultWidth, DefaultHeight); NoRows receives the row length.
    TArrayOfPoint GetLegendSampleSizes(TViewport& VP, int DefaultWidth, int DefaultHeight,
                                       int* NoRows);
    // The automatic drawers and the six legend text drawers, for VP; undone in reverse order.
    void PrepareLegendDrawers(TViewport& VP);
    void UnprepareLegendDrawers(TViewport& VP) noexcept;

protected:
    // Slot 4: a new layer of exactly this layer's kind, freshly constructed.
    virtual std::unique_ptr<TMapLayer> NewOfSameClass() const;
    [[noreturn]] void RaiseAbstract(const char* slot) const;

    // The passes of Draw and DrawSelection over Count objects of Objects.
    void DrawObjects(const TArrayOfAbstractDrawable& Objects, int Count, TViewport& VP,
                     TGeneralTransform& Proj, const TRect& VisiRect,
                     const TLayerDrawBreakFunc& BreakFunc, const TLayerDrawTools& Tools);
    TLayerViewGeometry ViewGeometry(TViewport& VP, TGeneralTransform& Proj,
                                    const TRect& VisiRect) const;
    TPoint LogicalOffset(const TViewport& VP) const;
    void PrepareTables(TViewport& VP);
    void UnprepareTables(TViewport& VP) noexcept;
    // The message of the exception being handled, drawn where the layer would be.
    static void DrawErrorMessage(TViewport& VP, const TRect& VisiRect);
    // Points the copy's drawers at the drawers of Table at the positions their fixups hold (for
    // objects whose drawers belong to another layer); false when a position is not in Table.
    static bool RelinkDrawers(TAbstractDrawable& Copy, TDrawerSquare& Table);
    // The object takes its drawers at the noted positions, or at those its record held; a position
    // outside its table adds the error line to ErrorReport and gives the default drawer.
    void ResolveObjectDrawers(TAbstractDrawable& o, const std::vector<TDrawerFixup>* noted);
    // The automatic drawer (0, 0), made when the table can grow; null otherwise.
    TDrawer* DefaultDrawer() const;

    QString fName;
    QString fGroupName;
    bool fVisibleInLegend = false;
    TLayerImType fImType = litNOIMAGE;
    TLayerAct fAct;
    std::unique_ptr<TDrawerSquare> fAutoDrawers;
    ILayerMap* refParentMap = nullptr;
    TDoublePoint fOffset;
    TArrayOfAbstractDrawable fSelection;
    std::unique_ptr<TDrawerColumn> fManualDrawers;
    bool fCanBeCloned = false;
    TLayerPointBinding fPointBinding = lpbCENTROID;
    std::vector<TArrayOfInteger> fNodeSelection;
    // Between FixupObjectsDrawers and DefixupObjectsDrawers: each object's drawer positions.
    std::vector<std::vector<TDrawerFixup>> fNotedDrawerPositions;
};

} // namespace corvane
