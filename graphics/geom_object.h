#pragma once

#include "graphics/abstract_drawable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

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

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;

private:
    struct TNodeBlockDeleter {
        void operator()(TDoublePoint* p) const;
    };

    void ClearGeometry();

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
