#pragma once

#include "graphics/abstract_drawable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class TF0L0Projection;

// A blob that does not hold a geometry, or a count that cannot be.
CORVANE_DECLARE_EXCEPTION(EGeometryError, Exception);

// Image types.
inline constexpr uint8_t kImBlank = 0;
inline constexpr uint8_t kImPoint = 1;
inline constexpr uint8_t kImRect = 16;
inline constexpr uint8_t kImLine = 64;
inline constexpr uint8_t kImArea = 128;

// Bits of the header's flags.
inline constexpr uint8_t kGeomHasFalseBorders = 0x01;
inline constexpr uint8_t kGeomDoubleNodes = 0x02;

// The object's header and the head of its blob; 56 bytes, stored as they stand. In screen state
// the first 16 bytes of Box hold the integer rectangle instead.
struct TNewMultipolyHeader {
    uint8_t ReservedZero1 = 0;
    uint8_t ImType = 0;
    uint8_t Flags = 0;
    uint8_t ReservedZero2 = 0;
    int32_t NP = 0;
    TDoubleBox Box;
    TDoublePoint LabelPoint;
};

// A run of nodes: the segments from node Start to node Finish.
struct TNodesChain {
    int32_t Start = 0;
    int32_t Finish = 0;

    friend bool operator==(const TNodesChain&, const TNodesChain&) = default;
};
using TArrayOfNodesChain = std::vector<TNodesChain>;

// A walk over the nodes by part; the flags describe the segment from node n to n + 1.
struct TSubTraversalStruct {
    int32_t n = 0;
    int32_t Cum = 0; // last node of the current part, a line's connector included
    bool ForLine = false;
    int32_t CurrentSubNo = 0;
    bool IsStarting = false;
    bool IsBridge = false;
    bool IsInvisible = false;
};

// A walk over the false borders.
struct TFalseBorderTraversalStruct {
    int32_t n = 0;
    int32_t CurrentOrNextFB = -1;
    bool IsInvisible = false;
};

// The geometry of one map feature: a point, rectangle, line or area, possibly of several parts,
// nodes in radians (x longitude, y latitude). Node and part numbers are 1-based. An object with
// fewer than two nodes keeps its node in the box's first corner; one with a single part keeps its
// count in NP.
class TGeomObject : public TAbstractDrawable {
public:
    TGeomObject();
    ~TGeomObject() override;

    // A Null value gives a blank object; any other value must hold a byte string. The blob is
    // not validated here beyond what loading needs: test outside blobs with IsValidGeometryBlob.
    static std::unique_ptr<TGeomObject> CreateFromVariantGeom(const TVariant& data);
    static std::unique_ptr<TGeomObject> CreateFromCoordPoints(int anp, const TDoublePoint* c,
                                                              int aImType);

    const TNewMultipolyHeader& Header() const { return m_header; }
    uint8_t ImType() const { return m_header.ImType; }
    int32_t NP() const { return m_header.NP; }
    TDoubleBox& cBox() { return m_header.Box; }
    const TDoubleBox& cBox() const { return m_header.Box; }
    TDoublePoint& LabelPoint() { return m_header.LabelPoint; }
    int32_t NoSub() const { return m_noSub; }
    // The node count of each part, NoSub entries.
    int32_t* Sub() { return m_noSub >= 2 ? m_sub.get() : &m_header.NP; }
    const int32_t* Sub() const { return m_noSub >= 2 ? m_sub.get() : &m_header.NP; }
    // Node n is cPoint()[n - 1].
    TDoublePoint* cPoint() { return m_header.NP >= 2 ? m_nodes.get() : &m_header.Box.P1; }
    const TDoublePoint* cPoint() const {
        return m_header.NP >= 2 ? m_nodes.get() : &m_header.Box.P1;
    }
    const TArrayOfNodesChain& FalseBorder() const { return m_fb; }

    // Replaces the geometry; parts, box and false borders follow from the nodes.
    void SetFromCoordPoints(int anp, const TDoublePoint* c, int aImType);
    // Sets NP and sizes the storage; copies anp nodes from src when given (pairs of singles when
    // fromSingles). src may point into this object's own nodes.
    void SetNodes(int anp, const void* src, bool fromSingles);
    // Releases the node storage; NP becomes 0.
    void FreeNodes();
    void AllocSub(int n);
    void FreeSub();
    // Parts from the node list: a ring ends where its first node repeats, a line part where its
    // connector does.
    void AllocAndCompSub();
    static TArrayOfInteger CompSubCounts(const TDoublePoint* pts, int np, bool forLine);
    // Parts counted elsewhere (a file's ring list), a line's connectors not counted; false, with
    // the parts unchanged, when the counts do not cover the nodes exactly.
    bool SetSubs(const TArrayOfInteger& counts);
    void CopyContents(TAbstractDrawable& dest) const override;

    // The current blob form; empty for an object without nodes. Sets the false-border bit.
    void SaveGeometryBlob(QByteArray& s);
    // Either form. A blob that IsValidGeometryBlob rejects raises EGeometryError and leaves the
    // object blank.
    void LoadGeometryBlob(const QByteArray& s);
    TVariant AsVariantGeom();
    void SetAsVariantGeom(const TVariant& v);

    bool IsBlank() const { return m_header.NP == 0; }
    bool IsPoint() const { return m_header.ImType == kImPoint; }
    bool IsLine() const { return m_header.ImType == kImLine; }
    bool IsArea() const { return m_header.ImType == kImArea; }
    bool IsMultiSub() const { return m_noSub > 1; }
    void ImplyImType(int aImType) { m_header.ImType = static_cast<uint8_t>(aImType); }
    QString ImTypeName() const;
    void ComputecBox();
    // Node NP; nullptr without nodes.
    TDoublePoint* LastcPoint();
    TDoublePoint cBoxCenter() const;
    // Whether the last part ends at its first node; IsClosedInt compares screen points.
    bool IsClosedCoord() const;
    bool IsClosedInt() const;
    TArrayOfNodesChain SubsAsChains() const;

    void SubTraversalInit(TSubTraversalStruct& t) const;
    void SubTraversalNextNode(TSubTraversalStruct& t) const;
    void FBTraversalInit(TFalseBorderTraversalStruct& t) const;
    void FBTraversalNextNode(TFalseBorderTraversalStruct& t) const;

    bool HasFalseBorders() const { return !m_fb.empty(); }
    int NoFalseBorders() const { return static_cast<int>(m_fb.size()); }
    void AddFalseBorder(int aStart, int aFinish);
    // Switches the false-border state of the segments of each run of the nodes; returns the
    // number of runs handled.
    int ToggleFalseBorder(const TArrayOfInteger& nodes);
    // Replaces the false borders, normalised.
    void SetFalseBorders(const TArrayOfNodesChain& chains);
    // Clipped to 1..NP, empty chains dropped, sorted by Start, overlapping or touching ones merged.
    void NormalizeFalseBorders();

    // Changes of type.
    // A point at the node, the mid-line point of a line or the box centre.
    void DemoteToPoint();
    // A line of the visible runs: the segments outside false borders, within the parts.
    void DemoteToLine();
    // Joins the parts of a line into one run by deleting their connectors.
    void StripMultilineConnectors();
    // Flat arrays for the shapefile writer: the parts of an area, rectangle or point as they are;
    // the visible runs of a line, or of any object when demoteToLine.
    void GeometryExport(bool demoteToLine, TArrayOfCoordPoint& points, TArrayOfInteger& subs) const;
    // Part s (from 1) as a new object of the same type, with its false borders.
    std::unique_ptr<TGeomObject> SubAsObject(int s) const;

    // Node lists; node numbers from 1.
    TArrayOfCoordPoint AsArrayOfCoordPoint() const;
    TArrayOfCoordPoint Nodes2Coords(const TArrayOfInteger& nodes) const;
    // Every listed node equals the first one, byte for byte; true for no nodes.
    bool NodesEqual(const TArrayOfInteger& nodes) const;
    void SwapNodes(int a, int b);
    void MakeNodeLast(int n);
    TArrayOfInteger AllNodes() const;
    // The nodes of part s, a line's connector left out.
    TArrayOfInteger AllNodesOfSub(int s) const;
    // Every node of the parts holding any of the nodes, connectors included.
    TArrayOfInteger AllSiblingNodesOfSub(const TArrayOfInteger& nodes) const;
    // The nodes of the shorter way between two nodes along their parts, ascending, with the
    // first and last node of a part listed together.
    TArrayOfInteger NodesShortestPath(int startNode, int endNode) const;
    // Several runs of nodes become the shortest path from the first run to the last.
    void NodesSequentialSpan(TArrayOfInteger& nodes) const;

    // Editing.
    void InsertNodes(const TArrayOfCoordPoint& g, int afterNode, bool watchDirection,
                     bool computecBoxAndSub) override;
    void AppendNodes(const TArrayOfCoordPoint& g, bool watchDirection,
                     bool computecBoxAndSub) override;
    // Deletes the listed nodes (ascending) until NP would fall to npLimit; false when it stopped.
    bool DeleteNodes(const TArrayOfInteger& nodes, int npLimit) override;
    void DeleteLastNode() override;
    // Closes an open last part of 3 or more nodes; false when there was nothing to close.
    bool ClosePolygon() override;
    void RevertNodesChain(int start, int finish);
    // Thins nodes start..finish; the number of nodes removed.
    int ReduceNodesChain(int start, int finish, double flatAngle, double cuspAngle,
                         double refLengthAngular);
    // The listed nodes take the template's points from currentTemplateNode on; a template point
    // with x above 2π is a gap.
    void SnapNodes(const TArrayOfInteger& nodes, const TArrayOfCoordPoint& templ,
                   int& currentTemplateNode);
    // Keeps the listed nodes in list order.
    void LeaveNodes(const TArrayOfInteger& nodes);
    void DeleteDuplicateNodes();
    // Cuts at atPoint on the segment afterNode -> afterNode + 1; the tail is the new object
    // (nullptr when there is no such segment).
    std::unique_ptr<TGeomObject> MakeCut(TDoublePoint atPoint, int afterNode,
                                         bool computecBoxAndSub);
    // False, with the nodes after the failing one unchanged, when a datum shift fails or an
    // index is outside the datum list.
    bool DatumTransform(int fromDatumIndex, int toDatumIndex);

    // Position and boxes.
    TDoublePoint AbstractPosition() const override;
    // In screen state: moves the integer nodes and, with two or more, the box.
    void iOffset(TPoint o) override;
    void ExpandGeoBox(TDoubleBox& box) const override;
    void ExpandOutlayers(TOutlayers& outlayers) const override;
    void MoveTo(TDoublePoint geoCenter) override;
    // The point halfway along the node list.
    TDoublePoint cMidLineCenter() const;
    bool HasAnyNodeInBox(const TDoubleBox& b) const;
    bool HasAllNodesInBox(const TDoubleBox& b) const;

    // Tests.
    // Areas only: crossing parity on the visible segments, points on a lower or right edge inside.
    bool HasPointInside(const TDoublePoint& p, bool boxRejection) const;
    bool HasAnyPointInside(int noPoints, const TDoublePoint* p, bool boxRejection) const;
    bool HasAllPointsInside(int noPoints, const TDoublePoint* p, bool boxRejection) const;
    // The first visible segment meeting the polyline; 0 when none does.
    int CrossesPolyline(const TDoublePoint* p, int noPoints) const;
    bool Intersects(const TGeomObject& mask, bool inclusive) const;

    // Measures: kilometres on the sphere of kEarthRadiusKm; areas and centroids through a
    // Lambert azimuthal equal-area projection, by default the object's own centred on
    // OwnProjectionCenter.
    double LineLength() const;
    // The middle of the box, or, for an object lying across ±180°, the middle of its longitudes
    // with those west of Greenwich taken 360° further east; a longitude in -π..π. An object lies
    // across ±180° when no part of it covers Greenwich (a part covers the longitudes between its
    // own extremes; each point of a point object only its own) and its parts leave a narrower gap
    // around ±180° than around Greenwich.
    TDoublePoint OwnProjectionCenter() const;
    // Clockwise rings count positive, counter-clockwise ones (holes) negative; 0 for fewer than
    // 3 nodes or when a node does not project.
    double Area(const TF0L0Projection& proj) const;
    double Area() const;
    // Radians; fewer than two nodes give AbstractPosition, nodes that do not project the box
    // centre (OwnProjectionCenter with the own projection). innerCorrection moves a centroid
    // that falls outside the object onto its nearest edge in the projection; for an area whose
    // edges the projection bends so far that this point lies well off its box, to the middle of
    // the widest stretch of the area along the parallel through the middle of its box, or, when
    // that parallel misses the area, along those through the middles of its tallest parts.
    TDoublePoint GravityCenter(const TF0L0Projection& proj, bool innerCorrection) const;
    TDoublePoint GravityCenter(bool innerCorrection) const;
    // The centroid of the object's layout over these projected nodes (NP of them).
    TDoublePoint GetGravityCenter(const TDoublePoint* cart) const;

    // Validity: the first fault as a code with its nodes (CheckTopoMessage gives the text).
    int CheckTopo(TArrayOfInteger* signalNodes) const;
    static QString CheckTopoMessage(int n);
    bool CheckInnerSubCrossings(TArrayOfInteger* signalNodes) const;
    bool CheckInterSubCrossings(TArrayOfInteger* signalNodes) const;
    // For each part, how many other rings hold its first node.
    TArrayOfInteger GetSubEmbedding() const;
    // For each part, twice its signed area in the radian plane (positive counter-clockwise).
    TArrayOfDouble GetSubCrossProducts() const;
    // 0 when outer rings run clockwise and holes counter-clockwise; 1 or -1 for the first that
    // does not.
    int CheckSubOrientation(TArrayOfInteger* signalNodes) const;
    // Snaps the nodes to a grid of kmGridCell kilometres and thins them.
    void Resample(double kmGridCell);
    // Drops the parts whose signed area is exactly 0.
    void EliminateZeroAreaSubs();

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;

private:
    struct TNodeBlockDeleter {
        void operator()(TDoublePoint* p) const;
    };

    TDoublePoint GravityCenter(const TF0L0Projection& proj, bool innerCorrection,
                               TDoublePoint fallback) const;
    void ClearGeometry();
    // One part designating NP for fewer than two counts.
    void AssignSubs(const TArrayOfInteger& counts);
    // The first node of each part and its count, a line's connector not counted.
    using TPartSpan = TNodeSpan;
    std::vector<TPartSpan> PartSpans() const;
    // Replaces the node list; parts and box recomputed when asked.
    void ReplaceNodes(const TArrayOfCoordPoint& nodes, bool computecBoxAndSub);
    // The visible runs: segments outside false borders, within parts without connectors.
    TArrayOfNodesChain VisibleRuns() const;

    TNewMultipolyHeader m_header;
    TArrayOfNodesChain m_fb;
    int32_t m_noSub = 0;
    std::unique_ptr<int32_t[]> m_sub;
    std::unique_ptr<TDoublePoint, TNodeBlockDeleter> m_nodes;
};

// Ascending node numbers to chains of consecutive numbers: 3 4 5 9 10 give (3, 5) (9, 10).
TArrayOfNodesChain NodesToChains(const TArrayOfInteger& nodes);
TArrayOfInteger ChainsToNodes(const TArrayOfNodesChain& chains);
// c spans the common part; true when it is not empty.
bool IntersectChains(const TNodesChain& a, const TNodesChain& b, TNodesChain& c);
TArrayOfNodesChain IntersectChainLists(const TArrayOfNodesChain& a, const TArrayOfNodesChain& b);
// The runs of segments from 1 to np that the sorted chains leave uncovered.
TArrayOfNodesChain ComplementChains(const TArrayOfNodesChain& chains, int np);

// Whether v holds a geometry blob of either form whose length matches its counts; isLegacy, when
// given, tells the single-precision form.
bool IsValidGeometryBlob(const TVariant& v, bool* isLegacy = nullptr);
bool IsValidGeometryBlob(const QByteArray& s, bool* isLegacy = nullptr);

} // namespace corvane
