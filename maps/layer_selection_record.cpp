/*
 * Writes and reads a layer's selection record: the count and indices of the selected objects,
 * then, when asked, each object's signature byte and contents, then each object's flags, then a
 * count of node lists and the lists themselves. The save and load flags must match, because the
 * record carries no marker of which optional parts it holds; only the node-list count is always
 * present. The loader reads and checks the whole record into local vectors before it touches the
 * layer, so a refused record leaves the selection and the objects as they were. Fits bounds each
 * count by the bytes left in the stream, so a bad count cannot trigger a huge allocation.
 */
#include "foundation/io/streamer.h"
#include "graphics/drawable_classes.h"
#include "graphics/drawer_square.h"
#include "graphics/geom_object.h"
#include "maps/layer_selection_tools.h"
#include "maps/map_layer.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Bytes taken by one integer in the stream.
constexpr int64_t kIntSize = 4;
// Bytes taken by one node point, whose x and y are each read as a double.
constexpr int64_t kPointSize = 16;

// Whether count items of itemSize bytes can still be read.
bool Fits(TStreamer& S, int64_t count, int64_t itemSize) {
    // Negative counts are refused, and the int64 product cannot overflow for an int32 count; for
    // example, 100 integers need 400 bytes left.
    return count >= 0 && count * itemSize <= S.Size() - S.Position();
}

} // namespace

void TMapLayer::SaveSelectionToStreamer(TStreamer& S, bool SaveObjects, bool /*ForReCreateObjects*/,
                                        bool SaveFlags, bool SaveNodeSelection) {
    // The indices, objects, flags and node lists below all follow the order of fSelection, and the
    // loader pairs them by position.
    SortSelectionByIndex();
    const TArrayOfInteger index = IndicesOf(*this, fSelection);
    // IndicesOf gives -1 for an object missing from the layer, and such a record could not be read
    // back.
    if (std::find(index.begin(), index.end(), -1) != index.end())
        throw EWriteError(
            QStringLiteral("Layer %1 has a selected object that it does not hold").arg(fName));
    S.WriteInteger(int32_t(index.size()));
    for (const int32_t i : index)
        S.WriteInteger(i);
    if (SaveObjects) {
        fAutoDrawers->RefreshFixups();
        fManualDrawers->RefreshFixups();
        for (const TAbstractDrawable* o : fSelection) {
            // The signature byte lets the loader choose the class with DrawableClassOf before it
            // reads the contents.
            S.WriteByte(DrawableSignatureOf(*o));
            o->SaveToStreamer(S);
        }
    }
    if (SaveFlags)
        for (const TAbstractDrawable* o : fSelection)
            S.WriteLongword(o->Flags);
    const bool lists = SaveNodeSelection && HasNodeSelection();
    // The count is written even when no lists are saved, as 0, because the loader always reads it.
    S.WriteInteger(lists ? int32_t(fNodeSelection.size()) : 0);
    if (!lists)
        return;
    for (const TArrayOfInteger& nodes : fNodeSelection) {
        S.WriteInteger(int32_t(nodes.size()));
        for (const int32_t n : nodes)
            S.WriteInteger(n);
    }
}

void TMapLayer::LoadSelectionFromStreamer(TStreamer& S, bool LoadObjects, bool ReCreateObjects,
                                          bool LoadFlags) {
    // Every refusal is thrown before the layer changes and names the layer.
    const auto refuse = [this](const QString& why) {
        return EReadError(QStringLiteral("Invalid selection of layer %1: %2").arg(fName, why));
    };
    // When replace is set, the loaded objects take the place of the layer's objects at their
    // indices; otherwise their contents are copied into the existing objects.
    const bool replace = LoadObjects && ReCreateObjects;
    // A borrowed object array belongs to another layer, so its objects must not be swapped out.
    if (replace && ObjectsBorrowed())
        throw refuse(QStringLiteral("its objects belong to another layer"));

    // Everything is read and checked before the layer changes.
    const int32_t n = S.ReadInteger();
    // A layer with 5 objects refuses n = 6.
    if (n < 0 || n > ObjCount() || !Fits(S, n, kIntSize))
        throw refuse(QStringLiteral("%1 objects").arg(n));
    TArrayOfInteger index(static_cast<size_t>(n));
    std::vector<bool> taken(size_t(ObjCount()), false);
    for (int32_t& i : index) {
        i = S.ReadInteger();
        // taken refuses a repeated index, so a second 3 after a first 3 fails; an empty slot is
        // refused too.
        if (i < 0 || i >= ObjCount() || taken[size_t(i)] || !Obj()[size_t(i)])
            throw refuse(QStringLiteral("object index %1").arg(i));
        taken[size_t(i)] = true;
    }

    std::vector<std::unique_ptr<TAbstractDrawable>> loaded;
    if (LoadObjects) {
        for (const int32_t i : index) {
            const uint8_t code = S.ReadByte();
            TAbstractDrawableClass cls = nullptr;
            try {
                cls = DrawableClassOf(code);
            } catch (const EDrawableSignatureError&) {
                throw refuse(QStringLiteral("object type %1").arg(code));
            }
            // An object read in place must be of the kind the record holds.
            if (!replace && DrawableSignatureOf(*Obj()[size_t(i)]) != code)
                throw refuse(QStringLiteral("object type %1 at index %2").arg(code).arg(i));
            // The loaded objects stay owned by the vector, so a later throw frees them.
            loaded.push_back(cls());
            loaded.back()->LoadFromStreamer(S);
        }
    }

    std::vector<uint32_t> flags;
    if (LoadFlags) {
        if (!Fits(S, n, kIntSize))
            throw refuse(QStringLiteral("flags"));
        flags.resize(size_t(n));
        for (uint32_t& f : flags)
            f = S.ReadLongword();
    }

    const int32_t listCount = S.ReadInteger();
    // List k belongs to selected object k, so there cannot be more lists than objects.
    if (listCount < 0 || listCount > n)
        throw refuse(QStringLiteral("%1 node lists").arg(listCount));
    std::vector<TArrayOfInteger> lists(static_cast<size_t>(listCount));
    for (size_t k = 0; k < lists.size(); ++k) {
        const int32_t m = S.ReadInteger();
        if (!Fits(S, m, kIntSize))
            throw refuse(QStringLiteral("%1 nodes").arg(m));
        // Nodes are checked against the object that will be selected: the freshly loaded one, or
        // the layer's own.
        const TAbstractDrawable* o = LoadObjects ? loaded[k].get() : Obj()[size_t(index[k])];
        const auto* g = dynamic_cast<const TGeomObject*>(o);
        TArrayOfInteger& nodes = lists[k];
        nodes.resize(size_t(m));
        for (int32_t& node : nodes) {
            node = S.ReadInteger();
            // Node numbers run from 1 to NP. An object that is not geometric may only have an
            // empty list.
            if (!g || node < 1 || node > g->NP())
                throw refuse(QStringLiteral("node %1").arg(node));
        }
        // A list read as 3, 1, 3 is kept as 1, 3.
        std::sort(nodes.begin(), nodes.end());
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    }

    // Reading is over; the layer changes only from here on.
    for (const std::unique_ptr<TAbstractDrawable>& o : loaded)
        ResolveObjectDrawers(*o, nullptr);
    SelectionClear();
    fSelection.reserve(size_t(n));
    if (replace) {
        TArrayOfAbstractDrawable array = Obj();
        // The old objects move into replaced and are freed when this block ends, after SetObjArray
        // has installed the array that holds the new ones.
        std::vector<std::unique_ptr<TAbstractDrawable>> replaced;
        for (size_t k = 0; k < index.size(); ++k) {
            TAbstractDrawable*& slot = array[size_t(index[k])];
            replaced.emplace_back(slot);
            // Ownership of the loaded object passes to the array.
            slot = loaded[k].release();
        }
        SetObjArray(std::move(array));
    }
    for (size_t k = 0; k < index.size(); ++k) {
        // In replace mode this is already the new object.
        TAbstractDrawable* o = Obj()[size_t(index[k])];
        if (LoadObjects && !replace)
            loaded[k]->CopyContents(*o);
        if (LoadFlags)
            o->Flags = flags[k];
        fSelection.push_back(o);
    }
    fNodeSelection = std::move(lists);
}

// Reads a count of parts, each a count of points stored as x then y, and flattens every part into
// one list. That list is appended to Nodes only once all of it has been read, so a throw leaves
// Nodes unchanged.
void TMapLayer::LoadNodesFromStreamer(TStreamer& S, TArrayOfCoordPoint& Nodes) {
    const auto refuse = [](const QString& what) {
        return EReadError(QStringLiteral("Invalid node record: %1").arg(what));
    };
    const int32_t parts = S.ReadInteger();
    // Each part needs at least its own count, so 3 parts need 12 bytes left.
    if (!Fits(S, parts, kIntSize))
        throw refuse(QStringLiteral("%1 parts").arg(parts));
    TArrayOfCoordPoint read;
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t m = S.ReadInteger();
        if (!Fits(S, m, kPointSize))
            throw refuse(QStringLiteral("%1 points").arg(m));
        for (int32_t k = 0; k < m; ++k) {
            TDoublePoint point;
            point.x = S.ReadDouble();
            point.y = S.ReadDouble();
            read.push_back(point);
        }
    }
    AppendCoordPoints(read, Nodes);
}

} // namespace corvane
