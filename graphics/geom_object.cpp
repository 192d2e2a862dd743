/*
 * Holds an object's geometry: a header with kind, flags, box and node count, a block of double
 * nodes, the part counts and the false-border chains. Loading validates a blob, reads either the
 * legacy single-precision layout or the current one, then rebuilds the parts from repeated nodes
 * and normalises the false borders; saving writes the header, the false borders and then the
 * nodes. Part counts drive SubTraversal, which flags bridges and a line's connector edges, and the
 * false borders, kept sorted and merged, drive FBTraversal. Free functions convert between node
 * lists and chains, and intersect or complement chains.
 */
#include "graphics/geom_object.h"

#include "foundation/core/quick_sort.h"
#include "foundation/variant/variant_errors.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>

namespace corvane {

// Blobs are copied straight to and from header and node memory, so byte order, header layout and
// point sizes must match the stored format.
static_assert(std::endian::native == std::endian::little, "blobs are stored as in memory");
static_assert(sizeof(TNewMultipolyHeader) == 56);
static_assert(offsetof(TNewMultipolyHeader, NP) == 4);
static_assert(offsetof(TNewMultipolyHeader, Box) == 8);
static_assert(offsetof(TNewMultipolyHeader, LabelPoint) == 40);
static_assert(sizeof(TDoublePoint) == 16 && sizeof(TNodesChain) == 8 && sizeof(TPoint) == 8);

namespace {

// The current header is copied whole as TNewMultipolyHeader; the legacy header is 31 packed bytes.
constexpr int64_t kHeaderSize = 56;
constexpr int64_t kLegacyHeaderSize = 31;

template <typename T> T ReadAt(const char* data, int64_t offset) {
    T v;
    std::memcpy(&v, data + offset, sizeof(T));
    return v;
}

// A legacy node is two 4-byte floats, widened to doubles.
TDoublePoint SinglesAt(const char* data, int64_t offset) {
    return {ReadAt<float>(data, offset), ReadAt<float>(data, offset + 4)};
}

// Equality is bitwise, so -0.0 and 0.0 differ, while NaNs with the same bits match.
bool SameNode(const TDoublePoint& a, const TDoublePoint& b) {
    return std::memcmp(&a, &b, sizeof(TDoublePoint)) == 0;
}

bool ValidImType(uint8_t t) {
    return t == kImBlank || t == kImPoint || t == kImRect || t == kImLine || t == kImArea;
}

} // namespace

void TGeomObject::TNodeBlockDeleter::operator()(TDoublePoint* p) const {
    ::operator delete(p);
}

TGeomObject::TGeomObject() = default;
TGeomObject::~TGeomObject() = default;

std::unique_ptr<TAbstractDrawable> TGeomObject::NewOfSameClass() const {
    return std::make_unique<TGeomObject>();
}

std::unique_ptr<TGeomObject> TGeomObject::CreateFromVariantGeom(const TVariant& data) {
    auto g = std::make_unique<TGeomObject>();
    if (!data.IsNull())
        g->SetAsVariantGeom(data);
    return g;
}

std::unique_ptr<TGeomObject> TGeomObject::CreateFromCoordPoints(int anp, const TDoublePoint* c,
                                                                int aImType) {
    auto g = std::make_unique<TGeomObject>();
    g->SetFromCoordPoints(anp, c, aImType);
    return g;
}

void TGeomObject::SetFromCoordPoints(int anp, const TDoublePoint* c, int aImType) {
    // ImType is set first because AllocAndCompSub reads it to split a line's parts. The flags are
    // reset to double nodes only, and the false-border flag goes along with the borders.
    m_header.ImType = static_cast<uint8_t>(aImType);
    m_header.Flags = kGeomDoubleNodes;
    SetNodes(anp, c, false);
    AllocAndCompSub();
    m_fb.clear();
    ComputecBox();
}

void TGeomObject::SetNodes(int anp, const void* src, bool fromSingles) {
    // A negative count throws, and the count is stored last, once the storage matches it.
    if (anp < 0)
        throw EGeometryError(QStringLiteral("Negative node count %1").arg(anp));
    const auto node = [src, fromSingles](int i) -> TDoublePoint {
        const char* bytes = static_cast<const char*>(src);
        if (fromSingles)
            return SinglesAt(bytes, int64_t(i) * 8);
        return ReadAt<TDoublePoint>(bytes, int64_t(i) * 16);
    };
    if (anp >= 2) {
        // Implicitly creates the points; filled below or by the caller.
        std::unique_ptr<TDoublePoint, TNodeBlockDeleter> block(
            static_cast<TDoublePoint*>(::operator new(sizeof(TDoublePoint) * size_t(anp))));
        if (src) {
            // Legacy single-precision nodes lie 8 bytes apart and are widened one by one, while
            // double nodes are copied as one block.
            if (fromSingles) {
                for (int i = 0; i < anp; ++i)
                    block.get()[i] = node(i);
            } else {
                std::memcpy(block.get(), src, sizeof(TDoublePoint) * size_t(anp));
            }
        }
        m_nodes = std::move(block);
    } else if (src && anp == 1) {
        const TDoublePoint first = node(0);
        m_nodes.reset();
        m_header.Box.P1 = m_header.Box.P2 = first;
    } else {
        // With no nodes, or one node and no source, the box is left as it is, so a copied header
        // keeps its single node there.
        m_nodes.reset();
    }
    m_header.NP = anp;
}

void TGeomObject::FreeNodes() {
    m_nodes.reset();
    m_header.NP = 0;
}

// m_noSub is set to n even when n is below 2, but an array exists only for two or more parts.
void TGeomObject::AllocSub(int n) {
    m_sub.reset();
    m_noSub = n;
    if (n >= 2)
        m_sub = std::make_unique<int32_t[]>(size_t(n));
}

// With fewer than two parts there is no array to free, and the count is left as it is.
void TGeomObject::FreeSub() {
    if (m_noSub >= 2) {
        m_sub.reset();
        m_noSub = 1;
    }
}

TArrayOfInteger TGeomObject::CompSubCounts(const TDoublePoint* pts, int np, bool forLine) {
    TArrayOfInteger parts;
    int start = 1;
    TDoublePoint cur{}, prev{};
    bool hasCur = false, hasPrev = false;
    // Scans 1-based node numbers. A node repeating its part's first node closes the part; for a
    // line that node is the connector and is not counted. A node repeating the previous part's
    // first node folds the nodes since the current start into that part. Any leftover nodes form a
    // last part. For example, line A B C A D E gives 3 and 2 (3+1+2=6 nodes), and area A B C A D E
    // F D gives 4 and 4.
    for (int i = 1; i <= np; ++i) {
        const TDoublePoint& p = pts[i - 1];
        if (i == start) {
            prev = cur;
            hasPrev = hasCur;
            cur = p;
            hasCur = true;
        } else if (SameNode(p, cur)) {
            parts.push_back(forLine ? i - start : i - start + 1);
            start = i + 1;
        } else if (hasPrev && !parts.empty() && SameNode(p, prev)) {
            parts.back() += i - start + 1;
            start = i + 1;
        }
    }
    if (np - start + 1 >= 1)
        parts.push_back(np - start + 1);
    return parts;
}

void TGeomObject::AllocAndCompSub() {
    FreeSub();
    const int np = m_header.NP;
    // A single node forms one part. No nodes give an empty list, so AssignSubs also leaves one
    // part.
    if (np == 1) {
        m_noSub = 1;
        return;
    }
    AssignSubs(CompSubCounts(cPoint(), np, m_header.ImType == kImLine));
}

bool TGeomObject::SetSubs(const TArrayOfInteger& counts) {
    int64_t total = 0;
    for (int32_t c : counts) {
        // Every count must be positive, and with a line's connectors the total must equal NP;
        // otherwise nothing changes and false is returned. For example, a line of 6 nodes accepts
        // counts 3 and 2.
        if (c < 1)
            return false;
        total += c;
    }
    // A line's connectors follow every part but the last.
    if (IsLine() && !counts.empty())
        total += int64_t(counts.size()) - 1;
    if (total != m_header.NP)
        return false;
    AssignSubs(counts);
    return true;
}

void TGeomObject::AssignSubs(const TArrayOfInteger& counts) {
    FreeSub();
    // One part or none keeps no array, only m_noSub=1.
    if (counts.size() >= 2) {
        AllocSub(static_cast<int>(counts.size()));
        std::copy(counts.begin(), counts.end(), m_sub.get());
    } else {
        m_noSub = 1;
    }
}

void TGeomObject::CopyContents(TAbstractDrawable& dest) const {
    TAbstractDrawable::CopyContents(dest);
    auto* d = dynamic_cast<TGeomObject*>(&dest);
    // A destination that is not a geometry object, or a copy onto itself, stops after the base
    // copy.
    if (!d || d == this)
        return;
    d->m_nodes.reset();
    d->m_sub.reset();
    d->m_header = m_header;
    d->m_header.NP = 0;
    // A single node travels in the copied header's box, so only blocks of two or more nodes are
    // passed.
    d->SetNodes(m_header.NP, m_header.NP >= 2 ? m_nodes.get() : nullptr, false);
    d->m_noSub = 0;
    d->AllocSub(m_noSub);
    if (m_noSub >= 2)
        std::copy(m_sub.get(), m_sub.get() + m_noSub, d->m_sub.get());
    d->m_fb = m_fb;
}

void TGeomObject::ClearGeometry() {
    m_nodes.reset();
    m_sub.reset();
    m_header = TNewMultipolyHeader{};
    m_noSub = 1;
    m_fb.clear();
}

void TGeomObject::SaveGeometryBlob(QByteArray& s) {
    const int64_t np = m_header.NP;
    // No nodes give an empty blob, which LoadGeometryBlob reads back as blank.
    if (np < 1) {
        s.clear();
        return;
    }
    const int64_t f = static_cast<int64_t>(m_fb.size());
    int64_t length = kHeaderSize + 16 * np;
    // The header flags are updated before the header is copied, so the blob's flags always match
    // its false-border section and its double nodes.
    if (f > 0) {
        length += 4 + 8 * f;
        m_header.Flags |= kGeomHasFalseBorders;
    } else {
        m_header.Flags &= ~kGeomHasFalseBorders;
    }
    m_header.Flags |= kGeomDoubleNodes;
    s.resize(static_cast<qsizetype>(length));
    char* out = s.data();
    // The layout is the header, then an int32 count and 8-byte chains when there are false
    // borders, then 16 bytes per node.
    std::memcpy(out, &m_header, kHeaderSize);
    out += kHeaderSize;
    if (f > 0) {
        const int32_t count = static_cast<int32_t>(f);
        std::memcpy(out, &count, 4);
        std::memcpy(out + 4, m_fb.data(), size_t(8 * f));
        out += 4 + 8 * f;
    }
    std::memcpy(out, cPoint(), size_t(16 * np));
}

void TGeomObject::LoadGeometryBlob(const QByteArray& s) {
    ClearGeometry();
    if (s.isEmpty()) {
        m_header.Flags = kGeomDoubleNodes;
        return;
    }
    bool legacy = false;
    // Validation fixes the exact length, so the reads below stay inside the data.
    if (!IsValidGeometryBlob(s, &legacy))
        throw EGeometryError(QStringLiteral("Invalid geometry blob"));
    const char* data = s.constData();
    int64_t offset;
    int32_t np;
    // In the legacy layout, byte 1 is the kind, byte 2 the flags, an int32 count sits at offset 3,
    // and the box corners and label point follow as float pairs from offset 7. The flags gain the
    // double-node bit because the nodes are widened on load.
    if (legacy) {
        m_header.ImType = static_cast<uint8_t>(data[1]);
        m_header.Flags = static_cast<uint8_t>(data[2]) | kGeomDoubleNodes;
        np = ReadAt<int32_t>(data, 3);
        m_header.Box.P1 = SinglesAt(data, 7);
        m_header.Box.P2 = SinglesAt(data, 15);
        m_header.LabelPoint = SinglesAt(data, 23);
        offset = kLegacyHeaderSize;
    } else {
        std::memcpy(&m_header, data, kHeaderSize);
        np = m_header.NP;
        offset = kHeaderSize;
    }
    // NP stays 0 until SetNodes stores the count together with the nodes.
    m_header.NP = 0;
    // False borders come before the nodes in either layout.
    if (m_header.Flags & kGeomHasFalseBorders) {
        const int32_t f = ReadAt<int32_t>(data, offset);
        m_fb.resize(size_t(f));
        if (f > 0)
            std::memcpy(m_fb.data(), data + offset + 4, size_t(8) * size_t(f));
        offset += 4 + 8 * int64_t(f);
    }
    // The stored box stays, except that a single node is kept in both of its corners.
    const TDoubleBox box = m_header.Box;
    SetNodes(np, data + offset, legacy);
    if (np != 1)
        m_header.Box = box;
    // Parts are recomputed from repeated nodes rather than stored; then the false borders are
    // clamped to the loaded node count and merged.
    AllocAndCompSub();
    NormalizeFalseBorders();
}

TVariant TGeomObject::AsVariantGeom() {
    // Saving also updates this object's header flags.
    QByteArray s;
    SaveGeometryBlob(s);
    return TVariant::FromAnsiString(s);
}

void TGeomObject::SetAsVariantGeom(const TVariant& v) {
    // A non-string variant raises a type-cast error, and a string is read as its raw bytes.
    if (v.VarType() != varString)
        RaiseVariantTypeCast(v.VarType(), varString);
    LoadGeometryBlob(v.BytesValue());
}

QString TGeomObject::ImTypeName() const {
    // Gives a display name for each known kind, and an empty string for unknown ones.
    switch (m_header.ImType) {
    case kImBlank:
        return QStringLiteral("Bez obrazu");
    case kImPoint:
        return QStringLiteral("Punkt");
    case kImRect:
        return QStringLiteral("Prostokąt");
    case kImLine:
        return QStringLiteral("Linia");
    case kImArea:
        return QStringLiteral("Powierzchnia");
    default:
        return QString();
    }
}

void TGeomObject::ComputecBox() {
    // A single node's box is that node in both corners; otherwise the box is rebuilt over all
    // nodes, starting from EmptyCoordBox.
    if (m_header.NP == 1) {
        m_header.Box.P2 = m_header.Box.P1;
        return;
    }
    TDoubleBox box = EmptyCoordBox();
    const TDoublePoint* pts = cPoint();
    for (int i = 0; i < m_header.NP; ++i)
        ExpandCoordBox(box, pts[i]);
    m_header.Box = box;
}

TDoublePoint* TGeomObject::LastcPoint() {
    return m_header.NP > 0 ? cPoint() + (m_header.NP - 1) : nullptr;
}

TDoublePoint TGeomObject::cBoxCenter() const {
    const TDoubleBox& b = m_header.Box;
    return {(b.P1.x + b.P2.x) / 2, (b.P1.y + b.P2.y) / 2};
}

bool TGeomObject::IsClosedCoord() const {
    const int np = m_header.NP;
    if (np < 2)
        return false;
    // k is the 1-based first node of the last part, and the part is closed when its first and last
    // nodes are bitwise equal; a one-node last part is not closed. For example, with 8 nodes in
    // parts 4 and 4, nodes 5 and 8 are compared.
    const int k = np - Sub()[std::max(m_noSub, 1) - 1] + 1;
    if (k == np || k < 1)
        return false;
    return SameNode(cPoint()[k - 1], cPoint()[np - 1]);
}

bool TGeomObject::IsClosedInt() const {
    const int np = m_header.NP;
    if (np < 2)
        return false;
    // This is the same test as IsClosedCoord, but on 8-byte screen points.
    const int k = np - Sub()[std::max(m_noSub, 1) - 1] + 1;
    if (k == np || k < 1)
        return false;
    // Screen points are 8 bytes each from the start of the same storage.
    const char* bytes = reinterpret_cast<const char*>(cPoint());
    return std::memcmp(bytes + 8 * (k - 1), bytes + 8 * (np - 1), 8) == 0;
}

TArrayOfNodesChain TGeomObject::SubsAsChains() const {
    TArrayOfNodesChain chains;
    const bool forLine = m_header.ImType == kImLine;
    int start = 1;
    for (int k = 1; k <= m_noSub; ++k) {
        const int count = Sub()[k - 1];
        // For a line, every chain but the last takes its connector node, so parts 3 and 2 give
        // chains 1-4 and 5-6.
        const bool connector = forLine && k < m_noSub;
        const int finish = connector ? start + count : start + count - 1;
        chains.push_back({start, finish});
        start = finish + 1;
    }
    return chains;
}

void TGeomObject::SubTraversalInit(TSubTraversalStruct& t) const {
    t = TSubTraversalStruct{};
    t.n = 1;
    t.ForLine = m_header.ImType == kImLine;
}

void TGeomObject::SubTraversalNextNode(TSubTraversalStruct& t) const {
    // Called once per node, in order, from n=1. A node past Cum starts a new part, and Cum moves
    // to that part's last node, or to the connector after it for a line. A part's last node,
    // unless it is the object's last, starts a bridge edge; for a line, the node before Cum starts
    // the edge into the connector, and both edges are invisible. For example, with line parts 3
    // and 2, Cum becomes 4 at node 1, node 3 is invisible, node 4 is a bridge, and Cum becomes 7
    // at node 5.
    const int n = t.n;
    t.IsStarting = n > t.Cum;
    t.IsBridge = n == t.Cum && n < m_header.NP;
    t.IsInvisible = t.IsBridge || (t.ForLine && n == t.Cum - 1);
    if (t.IsStarting) {
        ++t.CurrentSubNo;
        if (t.CurrentSubNo <= m_noSub) {
            t.Cum += Sub()[t.CurrentSubNo - 1];
            if (t.ForLine)
                ++t.Cum;
        }
    }
    ++t.n;
}

void TGeomObject::FBTraversalInit(TFalseBorderTraversalStruct& t) const {
    t.n = 1;
    t.IsInvisible = false;
    t.CurrentOrNextFB = m_fb.empty() ? -1 : 0;
}

void TGeomObject::FBTraversalNextNode(TFalseBorderTraversalStruct& t) const {
    // Chains must be sorted and disjoint: node n is invisible while Start <= n < Finish, which
    // hides the edges from Start to Finish. After the last chain, the walk stops changing and
    // IsInvisible stays false.
    if (t.CurrentOrNextFB < 0)
        return;
    const TNodesChain& c = m_fb[size_t(t.CurrentOrNextFB)];
    if (t.n < c.Start) {
        t.IsInvisible = false;
    } else if (t.n < c.Finish) {
        t.IsInvisible = true;
    } else {
        t.IsInvisible = false;
        ++t.CurrentOrNextFB;
        if (t.CurrentOrNextFB >= static_cast<int>(m_fb.size()))
            t.CurrentOrNextFB = -1;
    }
    ++t.n;
}

void TGeomObject::AddFalseBorder(int aStart, int aFinish) {
    // A chain spanning no edge is ignored, and any other is merged in.
    if (aStart == aFinish)
        return;
    m_fb.push_back({aStart, aFinish});
    NormalizeFalseBorders();
}

void TGeomObject::SetFalseBorders(const TArrayOfNodesChain& chains) {
    m_fb = chains;
    NormalizeFalseBorders();
}

void TGeomObject::NormalizeFalseBorders() {
    const int np = m_header.NP;
    TArrayOfNodesChain kept;
    kept.reserve(m_fb.size());
    // Chains are clamped to nodes 1..NP and dropped unless they span at least one edge. The rest
    // are sorted by start and merged when they overlap or touch, so {3,5},{5,8},{1,2} become
    // {1,2},{3,8}.
    for (TNodesChain c : m_fb) {
        c.Start = std::max(c.Start, 1);
        c.Finish = std::min(c.Finish, np);
        if (c.Start < c.Finish)
            kept.push_back(c);
    }
    if (kept.size() >= 2) {
        QuickSort(kept.data(), 0, static_cast<int>(kept.size()) - 1,
                  [](const TNodesChain& a, const TNodesChain& b) { return a.Start < b.Start; });
        TArrayOfNodesChain merged;
        merged.reserve(kept.size());
        for (const TNodesChain& c : kept) {
            if (!merged.empty() && merged.back().Finish >= c.Start)
                merged.back().Finish = std::max(merged.back().Finish, c.Finish);
            else
                merged.push_back(c);
        }
        kept = std::move(merged);
    }
    m_fb = std::move(kept);
}

int TGeomObject::ToggleFalseBorder(const TArrayOfInteger& nodes) {
    // Nodes are turned into runs of consecutive numbers, and single-node runs are skipped. A run
    // that no border contains is added; a run equal to a border removes it; a run sharing only a
    // border's end trims the border to the run's start; a run strictly inside splits the border; a
    // run sharing its start moves the border's start to the run's end. For example, border {2,9}
    // and nodes 4,5,6 leave {2,4} and {6,9}.
    const TArrayOfNodesChain runs = NodesToChains(nodes);
    int handled = 0;
    for (const TNodesChain& r : runs) {
        if (r.Start == r.Finish)
            continue;
        auto b = std::find_if(m_fb.begin(), m_fb.end(), [&r](const TNodesChain& c) {
            return c.Start <= r.Start && r.Finish <= c.Finish;
        });
        if (b == m_fb.end()) {
            AddFalseBorder(r.Start, r.Finish);
        } else if (*b == r) {
            m_fb.erase(b);
        } else if (r.Start != b->Start && r.Finish == b->Finish) {
            b->Finish = r.Start;
        } else if (r.Start != b->Start) {
            const int oldFinish = b->Finish;
            b->Finish = r.Start;
            AddFalseBorder(r.Finish, oldFinish);
        } else {
            b->Start = r.Finish;
        }
        ++handled;
    }
    NormalizeFalseBorders();
    // Returns the number of runs acted on.
    return handled;
}

TArrayOfNodesChain NodesToChains(const TArrayOfInteger& nodes) {
    TArrayOfNodesChain chains;
    // Consecutive ascending numbers join one run, so 3,4,5,8 gives {3,5} and {8,8}.
    for (const int32_t n : nodes) {
        if (!chains.empty() && chains.back().Finish + 1 == n)
            chains.back().Finish = n;
        else
            chains.push_back({n, n});
    }
    return chains;
}

TArrayOfInteger ChainsToNodes(const TArrayOfNodesChain& chains) {
    TArrayOfInteger nodes;
    // Each chain expands to every node from its start to its finish inclusive.
    for (const TNodesChain& c : chains)
        for (int32_t n = c.Start; n <= c.Finish; ++n)
            nodes.push_back(n);
    return nodes;
}

bool IntersectChains(const TNodesChain& a, const TNodesChain& b, TNodesChain& c) {
    // Chains share nodes at their ends, so an overlap needs at least one edge: {1,3} and {3,5}
    // meet only at node 3 and give false.
    c.Start = std::max(a.Start, b.Start);
    c.Finish = std::min(a.Finish, b.Finish);
    return c.Start < c.Finish;
}

TArrayOfNodesChain IntersectChainLists(const TArrayOfNodesChain& a, const TArrayOfNodesChain& b) {
    // Every pair is tested, so the result follows a's order first, then b's.
    TArrayOfNodesChain result;
    TNodesChain c;
    for (const TNodesChain& x : a)
        for (const TNodesChain& y : b)
            if (IntersectChains(x, y, c))
                result.push_back(c);
    return result;
}

TArrayOfNodesChain ComplementChains(const TArrayOfNodesChain& chains, int np) {
    // The complement shares end nodes with the chains because chains mark edges: for 10 nodes and
    // {3,5} it is {1,3} and {5,10}. Gaps are taken between neighbours in list order.
    if (chains.empty())
        return {{1, np}};
    TArrayOfNodesChain result;
    if (chains.front().Start != 1)
        result.push_back({1, chains.front().Start});
    for (size_t i = 0; i + 1 < chains.size(); ++i)
        result.push_back({chains[i].Finish, chains[i + 1].Start});
    if (chains.back().Finish != np)
        result.push_back({chains.back().Finish, np});
    return result;
}

bool IsValidGeometryBlob(const QByteArray& s, bool* isLegacy) {
    const int64_t length = s.size();
    if (length < kLegacyHeaderSize)
        return false;
    const char* data = s.constData();
    const uint8_t flags = static_cast<uint8_t>(data[2]);
    // The double-node flag in byte 2 tells the two layouts apart. isLegacy is set once the length
    // covers the legacy header, even if a later check fails.
    const bool legacy = (flags & kGeomDoubleNodes) == 0;
    if (isLegacy)
        *isLegacy = legacy;
    if (!ValidImType(static_cast<uint8_t>(data[1])))
        return false;
    int64_t npOffset = 4, headerSize = kHeaderSize, nodeSize = 16;
    if (legacy) {
        npOffset = 3;
        headerSize = kLegacyHeaderSize;
        nodeSize = 8;
    }
    const int32_t np = ReadAt<int32_t>(data, npOffset);
    if (np < 0)
        return false;
    // The length must be exact: header, optional false-border count and 8-byte chains, then the
    // nodes at 16 bytes each, or 8 in the legacy layout.
    int64_t expected = headerSize + nodeSize * int64_t(np);
    if (flags & kGeomHasFalseBorders) {
        // The count is read only when its 4 bytes are present.
        if (length < headerSize + 4)
            return false;
        const int32_t f = ReadAt<int32_t>(data, headerSize);
        if (f < 0)
            return false;
        expected += 4 + 8 * int64_t(f);
    }
    return length == expected;
}

bool IsValidGeometryBlob(const TVariant& v, bool* isLegacy) {
    // Only a string variant can hold a blob.
    if (v.VarType() != varString)
        return false;
    return IsValidGeometryBlob(v.BytesValue(), isLegacy);
}

} // namespace corvane
