/*
 * Reads and writes the map file format: a fixed binary header (signature, version text, size,
 * locale, save time, completeness byte, application code, encryption method), then the map's
 * header section, then a layers section. A load reads into a fresh TMap and swaps its contents
 * into this one only if the read throws nothing, so a failed load leaves the map as it was. Layers
 * are read from the streamer in order or, when the file has a directory of block places and
 * multithreading is asked for, from memory streams that a loader thread fills ahead. A save writes
 * the header with size, time and completeness at zero, then the sections, then rewrites the header
 * with the real values; the layers directory is likewise written as zeros and patched once each
 * block's place is known.
 */
#include "data/gazetteer.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/polynomial_transform.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/multi_loader.h"
#include "foundation/io/paths.h"
#include "foundation/io/safe_file_stream.h"
#include "foundation/io/streamer.h"
#include "foundation/jobs/progress.h"
#include "foundation/text/number_text.h"
#include "maps/cloned_layer.h"
#include "maps/layer_registry.h"
#include "maps/map.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace corvane {

namespace {

// Strings of map files are wide from this version on.
constexpr int32_t kWideStringVersion = 220;
// File versions from which each optional field is stored; files older than one of these lack that
// field and it keeps its default.
constexpr int32_t kTransformKindVersion = 111;
constexpr int32_t kScaleLimitsVersion = 110;
constexpr int32_t kTitleVersion = 103;
constexpr int32_t kBackColorVersion = 108;
constexpr int32_t kAssocDocVersion = 109;
constexpr int32_t kDoubleCoordinatesVersion = 200;
constexpr int32_t kFrameAutoVersion = 209;
constexpr int32_t kTLSVVersion = 219;

constexpr char kSignature[] = "TELOR";
constexpr int kSignatureOffset = 1;
// The version text fills bytes 6 to 15. The int32 size starts at 16, the locale at 24 and the
// 8-byte time at 28. The completeness byte is at 36, the application code at 37 and the encryption
// method at 41.
constexpr int kVersionOffset = 6;
constexpr int kVersionLength = 10;
constexpr int kSizeOffset = 16;
constexpr int kLocaleOffset = 24;
constexpr int kTimeOffset = 28;
constexpr int kCompleteOffset = 36;
constexpr int kApplicationCodeOffset = 37;
constexpr int kEncryptionMethodOffset = 41;

// The streamer's initial capacity for a block read ahead.
constexpr int kBlockAllocStep = 5120;

enum TTransformKind : int32_t { tkProjection = 0, tkPolynomial = 1 };

using THeader = std::array<uint8_t, kMapFileHeaderSize>;

// memcpy lets fields at unaligned offsets such as 37 and 41 be read without alignment faults; the
// bytes are taken in host order.
template <typename T> T HeaderValue(const THeader& h, int offset) {
    T v;
    std::memcpy(&v, h.data() + offset, sizeof v);
    return v;
}

template <typename T> void SetHeaderValue(THeader& h, int offset, T v) {
    std::memcpy(h.data() + offset, &v, sizeof v);
}

// n tells which check failed in ReadDocument: 1 short file, 2 size mismatch, 3 signature, 4
// unreadable version text.
[[noreturn]] void RaiseFormat(int n) {
    throw EReadError(QStringLiteral("Zły format pliku (%1)").arg(n));
}

// EReadError unless count items of at least itemSize bytes each fit in what is left of S.
void CheckCount(TStreamer& S, int64_t count, int64_t itemSize, const char* what) {
    // Dividing the bytes left, instead of multiplying count by itemSize, cannot overflow. For
    // example, with 100 bytes left and itemSize 12, counts 0 to 8 pass and 9 throws.
    if (count < 0 || count > (S.Size() - S.Position()) / itemSize)
        throw EReadError(QStringLiteral("Zły format pliku: %1 %2 nie mieści się w pliku")
                             .arg(count)
                             .arg(QLatin1String(what)));
}

[[noreturn]] void RaiseTooLarge() {
    throw EWriteError(QStringLiteral("The map would exceed the format's size limit of 2 GiB"));
}

// Positions and sizes are stored as int32, so a value above INT32_MAX raises EWriteError instead
// of wrapping.
int32_t Int32Field(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        RaiseTooLarge();
    return int32_t(v);
}

// The version text: the digits before the first zero byte.
bool ParseVersion(const THeader& h, int32_t& version) {
    const char* text = reinterpret_cast<const char*>(h.data() + kVersionOffset);
    // strnlen stops at ten bytes, so a version text that fills the whole field without a zero is
    // still read within the header. For example, "220" followed by zeros gives 220.
    const qsizetype length = qsizetype(strnlen(text, kVersionLength));
    return TryStrToIntStrict(QString::fromLatin1(text, length), version);
}

// "Warstwa " + the layer's name (its number when it has none) + ": " + message.
QString LayerLine(const TMapLayer& L, int n, const QString& message) {
    QString name = L.DisplayName();
    if (name.isEmpty())
        name = QString::number(n);
    return QStringLiteral("Warstwa ") + name + QStringLiteral(": ") + message;
}

} // namespace

// One layer of a layers section: its kind and, from the directory, where its block lies.
struct TMap::TLayerBlock {
    // Make creates an empty layer of the kind named by the stored signature. Position and Size are
    // set, and HasPlace is true, only when the file has a directory.
    TMapLayerClass Make = nullptr;
    int32_t Position = 0;
    int32_t Size = 0;
    bool HasPlace = false;
};

// ---- Reading

void TMap::Load(const QString& AFileName, bool Multithreaded) {
    TStreamer s(std::make_unique<TFileStream>(AFileName, TFileMode::fmOpenRead));
    TProgressScope progress(QStringLiteral("Czytam mapę"), s.Size());
    // The layers resolve their relative names against the file being read.
    const QString previous = fFileName;
    // The name is set before reading so layers can resolve relative paths, and restored if the
    // read throws. The size on disk and the threading flag change only on success.
    fFileName = AFileName;
    try {
        LoadFromStreamer(s, Multithreaded);
    } catch (...) {
        fFileName = previous;
        throw;
    }
    fByteSizeOnDisk = s.Size();
    fWasLoadedMultithreaded = Multithreaded;
}

void TMap::LoadFromStreamer(TStreamer& S, bool Multithreaded) {
    // Pass is copied so the sections decrypt with this map's password. After the swap, the old
    // contents sit in loaded and are destroyed with it.
    TMap loaded;
    loaded.fFileName = fFileName;
    loaded.Pass = Pass;
    loaded.ReadDocument(S, Multithreaded);
    SwapStoredContents(loaded);
}

// Fields not swapped here, such as fFileName, Pass and fByteSizeOnDisk, stay with this map.
void TMap::SwapStoredContents(TMap& Loaded) {
    std::swap(fProjection, Loaded.fProjection);
    std::swap(fGeoLimits, Loaded.fGeoLimits);
    std::swap(fGeoLimitsAspect, Loaded.fGeoLimitsAspect);
    std::swap(fScrollMode, Loaded.fScrollMode);
    std::swap(fScaleOnResize, Loaded.fScaleOnResize);
    std::swap(fScalePool, Loaded.fScalePool);
    std::swap(fFrameRect, Loaded.fFrameRect);
    std::swap(fFrameRectAuto, Loaded.fFrameRectAuto);
    std::swap(fLayers, Loaded.fLayers);
    std::swap(fLastSaveLocale, Loaded.fLastSaveLocale);
    std::swap(fLastSaveTime, Loaded.fLastSaveTime);
    std::swap(fVersion, Loaded.fVersion);
    std::swap(fBookmarks, Loaded.fBookmarks);
    std::swap(fApplicationCode, Loaded.fApplicationCode);
    std::swap(fEncryptionMethod, Loaded.fEncryptionMethod);
    std::swap(fTitle, Loaded.fTitle);
    std::swap(Comment, Loaded.Comment);
    std::swap(ErrorReport, Loaded.ErrorReport);
    std::swap(BackColor, Loaded.BackColor);
    std::swap(AssocDocName, Loaded.AssocDocName);
    std::swap(MinScale, Loaded.MinScale);
    std::swap(MaxScale, Loaded.MaxScale);
    std::swap(LoadTime, Loaded.LoadTime);
    std::swap(MaxLoadOverhead, Loaded.MaxLoadOverhead);
    std::swap(TLSVSettings, Loaded.TLSVSettings);
    // Each layer must point back to the map that now owns it. The old layers are re-pointed to
    // Loaded, which destroys them.
    for (const auto& l : fLayers)
        if (l)
            l->SetParentMap(this);
    for (const auto& l : Loaded.fLayers)
        if (l)
            l->SetParentMap(&Loaded);
}

void TMap::ReadDocument(TStreamer& S, bool Multithreaded) {
    // The fixed header is always read in plain form. Encryption starts only after it, with the
    // method taken from the header itself.
    S.SetPass(QByteArray());
    S.SetEncryptionMethod(0);
    const int64_t length = S.Size();
    if (length < kMapFileHeaderSize)
        RaiseFormat(1);
    THeader h{};
    S.ReadBuffer(h.data(), kMapFileHeaderSize);
    // A file that is truncated or has bytes appended no longer matches its stored size and is
    // rejected.
    if (HeaderValue<int32_t>(h, kSizeOffset) != length)
        RaiseFormat(2);
    if (std::memcmp(h.data() + kSignatureOffset, kSignature, sizeof kSignature - 1) != 0)
        RaiseFormat(3);
    // Only the final header rewrite of a save sets this byte to 1, so a zero means the last save
    // did not finish.
    if (h[kCompleteOffset] != 1)
        throw EReadError(QStringLiteral("Plik uszkodzony (nieudany ostatni zapis)"));
    int32_t version = 0;
    if (!ParseVersion(h, version))
        RaiseFormat(4);
    if (version > kMapFileVersion)
        throw EReadError(QStringLiteral("Zbyt nowy format (%1). Potrzebujesz nowszej wersji TELOR.")
                             .arg(version));

    // S.Version drives every version-dependent read below, including the layers' own reads.
    S.Version = version;
    fVersion = version;
    fLastSaveTime = HeaderValue<double>(h, kTimeOffset);
    fLastSaveLocale = HeaderValue<uint32_t>(h, kLocaleOffset);
    fApplicationCode = HeaderValue<int32_t>(h, kApplicationCodeOffset);
    fEncryptionMethod = HeaderValue<int32_t>(h, kEncryptionMethodOffset);
    S.SetEncryptionMethod(fEncryptionMethod);
    S.SetPass(Pass);

    LoadHeaderFromStreamer(S);
    QElapsedTimer timer;
    timer.start();
    LoadLayersFromStreamer(S, Multithreaded);
    // LoadTime covers only the layers section, in milliseconds.
    LoadTime = uint32_t(timer.elapsed());
}

void TMap::LoadHeaderFromStreamer(TStreamer& S) {
    const int32_t v = S.Version;
    const int32_t kind = v >= kTransformKindVersion ? S.ReadInteger() : tkProjection;
    std::unique_ptr<TGeneralTransform> transform;
    switch (kind) {
    case tkProjection:
        transform = LoadProjectionFromStreamer(S);
        break;
    case tkPolynomial: {
        auto p = std::make_unique<TPolynomialTransform>();
        p->xLoadFromStreamer(S);
        p->Setup();
        transform = std::move(p);
        break;
    }
    default:
        // An unknown kind throws EMapTransform, not EReadError.
        throw EMapTransform(QStringLiteral("Nieznany typ odwzorowania (zbyt nowa wersja pliku?)"));
    }
    fProjection = std::move(transform);

    TDoubleBox limits;
    // Files before version 200 store the limits as four single-precision values.
    if (v >= kDoubleCoordinatesVersion) {
        limits = S.ReadCoordBox();
    } else {
        limits.P1.x = S.ReadSingle();
        limits.P1.y = S.ReadSingle();
        limits.P2.x = S.ReadSingle();
        limits.P2.y = S.ReadSingle();
    }
    SetGeoLimits(limits);

    const int32_t mode = S.ReadInteger();
    if (mode != smTRUECENTER && mode != smFALSECENTER)
        throw EReadError(QStringLiteral("Zły format pliku: tryb przewijania %1").arg(mode));
    // The stored mode is validated either way, but a polynomial transform always gets
    // smFALSECENTER.
    fScrollMode = kind == tkProjection ? TMapScrollMode(mode) : smFALSECENTER;
    fScaleOnResize = S.ReadInteger() != 0;
    const int32_t poolSize = S.ReadInteger();
    // Each scale takes 4 bytes, so a pool of 3 needs at least 12 bytes left.
    CheckCount(S, poolSize, 4, "skal");
    TArrayOfInteger pool(size_t(poolSize), 0);
    for (int32_t& scale : pool)
        scale = S.ReadInteger();
    SetScalePool(pool);
    if (v >= kScaleLimitsVersion) {
        MinScale = S.ReadDoubleLegacy();
        MaxScale = S.ReadDoubleLegacy();
    }
    fBookmarks = LoadBookmarksFromStreamer(S);

    TIntBox frame;
    frame.P1.x = S.ReadInteger();
    frame.P1.y = S.ReadInteger();
    frame.P2.x = S.ReadInteger();
    frame.P2.y = S.ReadInteger();
    // Only y is put in order so that P1.y <= P2.y; x is kept as stored.
    if (frame.P1.y > frame.P2.y)
        std::swap(frame.P1.y, frame.P2.y);
    fFrameRect = frame;
    // The && stops before the read for older files, which have no such field, so the flag is false
    // for them.
    fFrameRectAuto = v >= kFrameAutoVersion && S.ReadInteger() != 0;

    Comment = S.ReadString(kWideStringVersion);
    if (v >= kTitleVersion)
        fTitle = S.ReadString(kWideStringVersion);
    if (v >= kBackColorVersion)
        BackColor = TColorRef(S.ReadInteger());
    if (v >= kAssocDocVersion)
        AssocDocName = S.ReadString(kWideStringVersion);
    if (v >= kTLSVVersion) {
        TLSVSettings.UnloadStrategy = S.ReadInteger();
        TLSVSettings.UnloadDelay = S.ReadInteger();
    }
}

TArrayOfMapBookmark TMap::LoadBookmarksFromStreamer(TStreamer& S) {
    const int32_t v = S.Version;
    const bool doubles = v >= kDoubleCoordinatesVersion;
    const int32_t n = S.ReadInteger();
    // Name length, scale, centre, four flags, the view size.
    const int64_t smallest = 4 + (v > kMapFileVersion ? 8 : 10) + (doubles ? 16 : 8) + 4 + 8;
    CheckCount(S, n, smallest, "znaczników");
    TArrayOfMapBookmark list(static_cast<size_t>(n));
    for (TMapBookmark& b : list) {
        b.Name = S.ReadString(kWideStringVersion);
        b.Scale = S.ReadDoubleLegacy();
        if (doubles) {
            b.Center.x = S.ReadDouble();
            b.Center.y = S.ReadDouble();
        } else {
            b.Center.x = S.ReadSingle();
            b.Center.y = S.ReadSingle();
        }
        b.KeepCenter = S.ReadByte() != 0;
        b.KeepScale = S.ReadByte() != 0;
        b.KeepRange = S.ReadByte() != 0;
        b.DefaultForOpen = S.ReadByte() != 0;
        b.ControlWidth = S.ReadInteger();
        b.ControlHeight = S.ReadInteger();
    }
    return list;
}

void TMap::LoadLayersFromStreamer(TStreamer& S, bool Multithreaded) {
    // The old layers are dropped first; AddLayersFromStreamer by itself appends to the layers
    // already present.
    fLayers.clear();
    AddLayersFromStreamer(S, Multithreaded);
}

void TMap::AddLayersFromStreamer(TStreamer& S, bool Multithreaded) {
    // m is the layer count before this section. Any exception trims fLayers back to m, dropping
    // only the layers this section added.
    const int m = NoLayers();
    try {
        ReadLayersSection(S, Multithreaded, m);
    } catch (...) {
        fLayers.resize(size_t(m));
        throw;
    }
}

void TMap::ReadLayersSection(TStreamer& S, bool Multithreaded, int m) {
    const bool directory = S.Version >= kMapDirectoryVersion;
    const int32_t n = S.ReadInteger();
    // With a directory, each layer needs at least a 4-byte signature plus an 8-byte position and
    // size, hence 12. Without one it needs only the 4-byte signature.
    CheckCount(S, n, directory ? 12 : 4, "warstw");
    std::vector<TLayerBlock> blocks(static_cast<size_t>(n));
    for (TLayerBlock& b : blocks)
        b.Make = LayerClassFromSignature(S.ReadInteger());
    if (directory) {
        const int64_t size = S.Size();
        for (size_t i = 0; i < blocks.size(); ++i) {
            TLayerBlock& b = blocks[i];
            b.Position = S.ReadInteger();
            b.Size = S.ReadInteger();
            b.HasPlace = true;
            // The sum is done in 64 bits so it cannot overflow. For example, position 1000 with
            // size 200 in a 1100-byte file is rejected.
            if (b.Position < 0 || b.Size < 0 || int64_t(b.Position) + b.Size > size)
                throw EReadError(
                    QStringLiteral("Zły format pliku: warstwa %1 leży poza plikiem").arg(i + 1));
        }
    }
    // Reading ahead needs each block's place, so files without a directory are always read in
    // sequence.
    if (directory && Multithreaded)
        LoadLayerBlocksAhead(S, blocks);
    else
        LoadLayerBlocksInSequence(S, blocks);

    // Layer numbers are 1-based, so the new layers are m+1 to NoLayers(). A MasterIndex of 0 means
    // no master. A clone whose master cannot be resolved is set to null here and removed below, so
    // indices stay stable during the loop.
    for (int i = m + 1; i <= NoLayers(); ++i) {
        TMapLayer* l = GetLayer(i);
        auto* clone = dynamic_cast<TClonedMapLayer*>(l);
        if (!clone)
            continue;
        // The stored place counts within the section read.
        if (clone->MasterIndex() >= 1)
            clone->SetMasterIndex(clone->MasterIndex() + m);
        if (!DefixupClonedMaster(*clone))
            SetLayer(i, nullptr);
    }
    // The erase starts at m, so only nulls among the newly added layers are removed.
    fLayers.erase(std::remove(fLayers.begin() + m, fLayers.end(), nullptr), fLayers.end());
}

void TMap::LoadLayerBlock(TStreamer& S, const TLayerBlock& Block, int64_t BlockEnd) {
    // The layer is added before reading, so a failed block still leaves an entry. If the block has
    // a place, its contents are destroyed, the error is added to ErrorReport and loading goes on
    // with the next block.
    TMapLayer* l = AddLayer(Block.Make());
    try {
        l->LoadHeaderFromStreamer(S, true);
        l->LoadObjectsFromStreamer(S);
        // For read-ahead streams BlockEnd is just Size, because each memory stream starts at 0
        // with the block.
        if (Block.HasPlace && S.Position() > BlockEnd)
            throw EReadError(QStringLiteral("Zapis warstwy wykracza poza jej blok"));
    } catch (const Exception& e) {
        // Without the directory nothing tells where the next layer starts.
        if (!Block.HasPlace)
            throw;
        l->DestroyAndRemoveAll();
        // NoLayers() is this layer's number, since it was the last one appended.
        ErrorReport << LayerLine(*l, NoLayers(), e.Message());
    }
}

void TMap::LoadLayerBlocksInSequence(TStreamer& S, std::vector<TLayerBlock>& Blocks) {
    for (const TLayerBlock& b : Blocks) {
        // With a directory, each block is reached by seeking. Without one, blocks are read back to
        // back from the current position.
        if (b.HasPlace)
            S.SetPosition(b.Position);
        LoadLayerBlock(S, b, int64_t(b.Position) + b.Size);
        // A watcher may stop the loading; the layers read so far stay.
        if (!ProgressStep(S.Position()))
            break;
    }
}

void TMap::LoadLayerBlocksAhead(TStreamer& S, std::vector<TLayerBlock>& Blocks) {
    // Each block gets its own memory streamer with the file's version and encryption. dir tells
    // the loader thread which range of S to copy into which streamer.
    std::vector<std::unique_ptr<TStreamer>> streamers;
    TMultiLoaderDirectory dir;
    for (const TLayerBlock& b : Blocks) {
        auto s = std::make_unique<TStreamer>(std::make_unique<TMemStream>(kBlockAllocStep));
        s->Version = S.Version;
        s->SetPass(S.Pass());
        s->SetEncryptionMethod(S.EncryptionMethod());
        dir.push_back({b.Position, b.Size, s.get()});
        streamers.push_back(std::move(s));
    }
    TMultiLoaderThread loader(S, dir, kMapLoadOverheadLimit);
    // finish is declared last, so it is destroyed first, on a normal end, a break or an exception.
    // That stops the loader thread before dir and the streamers it writes into are freed, and
    // records the overhead.
    struct TFinish {
        TMap& Map;
        TMultiLoaderThread& Loader;
        ~TFinish() {
            Loader.Stop();
            Map.MaxLoadOverhead = Loader.MaxOverhead();
        }
    } finish{*this, loader};
    loader.Start(TThreadPriority::tpLower);
    for (size_t i = 0; i < Blocks.size(); ++i) {
        // Blocks are consumed in directory order, each only after the loader has finished copying
        // it.
        loader.WaitForSection(int(i));
        LoadLayerBlock(*streamers[i], Blocks[i], Blocks[i].Size);
        // The directory entry is cleared before the streamer is freed, so dir never holds a freed
        // pointer.
        dir[i].Streamer = nullptr;
        streamers[i].reset();
        loader.SectionConsumed(Blocks[i].Size);
        // The loader thread moves the file's position, so the place read is where the block ends.
        if (!ProgressStep(int64_t(Blocks[i].Position) + Blocks[i].Size))
            break;
    }
}

int32_t TMap::GetMapFileEncryptionMethod(const QString& AFileName) {
    // Only the raw header field is read; signature, size and completeness are not checked.
    TFileStream f(AFileName, TFileMode::fmOpenRead);
    THeader h{};
    f.ReadBuffer(h.data(), kMapFileHeaderSize);
    return HeaderValue<int32_t>(h, kEncryptionMethodOffset);
}

// ---- Writing

void TMap::SaveAs(const QString& AFileName) {
    // Paths are compared as upper-cased absolute paths, so case differences still match. Only
    // reference map layers are checked, with their dependent files resolved against the new name.
    const QString saved = QFileInfo(AFileName).absoluteFilePath().toUpper();
    for (const auto& l : fLayers) {
        if (!l || SignatureFromLayerClass(*l) != ldsRefMapLayer)
            continue;
        TArrayOfString dep;
        l->GetDependentFiles(dep);
        for (const QString& d : dep)
            if (ResolveRelativePath(d, AFileName).toUpper() == saved)
                throw Exception(QStringLiteral("Zła nazwa. Istnieje mapa bazowa o tej nazwie."));
    }
    int64_t size = 0;
    {
        // target stays usable after the stream moves into s because s owns it until the block
        // ends. Commit runs only if SaveToStreamer and the size query did not throw.
        auto file = std::make_unique<TSafeFileStream>(AFileName);
        TSafeFileStream& target = *file;
        TStreamer s(std::move(file));
        TProgressScope progress(QStringLiteral("Zapisuję mapę"), NoLayers());
        SaveToStreamer(s);
        size = s.Size();
        target.Commit();
    }
    // The name and size on disk change only after the commit.
    fFileName = AFileName;
    fByteSizeOnDisk = size;
}

void TMap::SaveToStreamer(TStreamer& S) {
    // A save always uses the current format, whatever version was loaded, and the map's version
    // follows.
    fVersion = kMapFileVersion;
    S.Version = kMapFileVersion;
    S.SetPass(QByteArray());
    S.SetEncryptionMethod(0);
    // The target is truncated so no old bytes remain past the new end.
    S.SetSize(0);
    S.SetPosition(0);

    THeader h{};
    std::memcpy(h.data() + kSignatureOffset, kSignature, sizeof kSignature - 1);
    const QByteArray version = QByteArray::number(kMapFileVersion);
    // The digits are copied without a terminator; the zeros left by h{} end the text for
    // ParseVersion.
    std::memcpy(h.data() + kVersionOffset, version.constData(), size_t(version.size()));
    SetHeaderValue<uint32_t>(h, kLocaleOffset, UserDefaultLCID());
    SetHeaderValue<int32_t>(h, kApplicationCodeOffset, fApplicationCode);
    SetHeaderValue<int32_t>(h, kEncryptionMethodOffset, fEncryptionMethod);
    // This first copy has size, time and completeness at zero, so a save that stops partway is
    // rejected as damaged on load.
    S.WriteBuffer(h.data(), kMapFileHeaderSize);

    // Encryption covers only the sections after the fixed header, as on reading.
    S.SetEncryptionMethod(fEncryptionMethod);
    S.SetPass(Pass);
    SaveHeaderToStreamer(S);
    SaveLayersToStreamer(S);
    // Encryption is cleared so the header rewrite below is written in plain form.
    S.SetPass(QByteArray());
    S.SetEncryptionMethod(0);

    const int64_t end = S.Position();
    // The size is checked before the header is rewritten. For example, an end at 3 GiB raises
    // EWriteError and the header keeps its zero completeness byte.
    const int32_t size = Int32Field(end);
    // A memory stream that was appended to stands one byte beyond its data.
    S.SetSize(end);
    const TDateTime now = Now();
    SetHeaderValue<int32_t>(h, kSizeOffset, size);
    SetHeaderValue<double>(h, kTimeOffset, now);
    h[kCompleteOffset] = 1;
    S.SetPosition(0);
    // This second write puts in the real size, the save time and completeness 1.
    S.WriteBuffer(h.data(), kMapFileHeaderSize);
    S.SetPosition(end);
    fLastSaveTime = now;
    fLastSaveLocale = UserDefaultLCID();
}

void TMap::SaveHeaderToStreamer(TStreamer& S) const {
    // The kind comes from the dynamic type; any transform that is not polynomial is written as a
    // projection. fProjection must not be null.
    const bool polynomial = dynamic_cast<const TPolynomialTransform*>(fProjection.get());
    S.WriteInteger(polynomial ? tkPolynomial : tkProjection);
    fProjection->SaveToStreamer(S);
    // Every optional field is written unconditionally, in the newest encodings, matching what the
    // reader expects at kMapFileVersion.
    S.WriteCoordBox(fGeoLimits);
    S.WriteInteger(fScrollMode);
    S.WriteInteger(fScaleOnResize ? 1 : 0);
    S.WriteInteger(int32_t(fScalePool.size()));
    for (int32_t scale : fScalePool)
        S.WriteInteger(scale);
    S.WriteDoubleLegacy(MinScale);
    S.WriteDoubleLegacy(MaxScale);
    SaveBookmarksToStreamer(S, fBookmarks);
    S.WriteInteger(fFrameRect.P1.x);
    S.WriteInteger(fFrameRect.P1.y);
    S.WriteInteger(fFrameRect.P2.x);
    S.WriteInteger(fFrameRect.P2.y);
    S.WriteInteger(fFrameRectAuto ? 1 : 0);
    S.WriteWidestring(Comment);
    S.WriteWidestring(fTitle);
    S.WriteInteger(int32_t(BackColor));
    S.WriteWidestring(AssocDocName);
    S.WriteInteger(TLSVSettings.UnloadStrategy);
    S.WriteInteger(TLSVSettings.UnloadDelay);
}

void TMap::SaveBookmarksToStreamer(TStreamer& S, const TArrayOfMapBookmark& B) {
    S.WriteInteger(int32_t(B.size()));
    for (const TMapBookmark& b : B) {
        S.WriteWidestring(b.Name);
        S.WriteDoubleLegacy(b.Scale);
        // Centres are always written as doubles, which the reader expects from
        // kDoubleCoordinatesVersion on.
        S.WriteDouble(b.Center.x);
        S.WriteDouble(b.Center.y);
        S.WriteByte(b.KeepCenter ? 1 : 0);
        S.WriteByte(b.KeepScale ? 1 : 0);
        S.WriteByte(b.KeepRange ? 1 : 0);
        S.WriteByte(b.DefaultForOpen ? 1 : 0);
        S.WriteInteger(b.ControlWidth);
        S.WriteInteger(b.ControlHeight);
    }
}

void TMap::SaveLayersToStreamer(TStreamer& S) {
    TArrayOfMapLayer all;
    for (const auto& l : fLayers)
        all.push_back(l.get());
    SaveLayersToStreamer(S, all);
}

void TMap::SaveLayersToStreamer(TStreamer& S, const TArrayOfMapLayer& L) {
    TArrayOfMapLayer layers;
    // Null entries are skipped, so the count, the signatures and the directory cover only real
    // layers.
    std::copy_if(L.begin(), L.end(), std::back_inserter(layers), [](TMapLayer* l) { return l; });
    std::vector<int32_t> kinds;
    for (const TMapLayer* l : layers)
        kinds.push_back(SignatureFromLayerClass(*l));

    S.WriteInteger(int32_t(layers.size()));
    for (int32_t kind : kinds)
        S.WriteInteger(kind);
    const bool directory = S.Version >= kMapDirectoryVersion;
    // The directory is reserved as zeros here and patched below once each block's place is known.
    const int64_t directoryAt = S.Position();
    if (directory)
        for (size_t i = 0; i < layers.size(); ++i) {
            S.WriteInteger(0);
            S.WriteInteger(0);
        }

    std::vector<std::pair<int64_t, int64_t>> places;
    for (TMapLayer* l : layers) {
        if (auto* clone = dynamic_cast<TClonedMapLayer*>(l)) {
            const auto at = std::find(layers.begin(), layers.end(), clone->Master());
            // The stored index is 1-based among the saved layers and 0 when the master is not
            // saved. For example, a master in third place gives 3.
            clone->SetMasterIndex(at == layers.end() ? 0 : int(at - layers.begin()) + 1);
        }
        const int64_t start = S.Position();
        l->SaveHeaderToStreamer(S, true);
        // A save cannot stop halfway, so the watcher's answer is ignored.
        ProgressStep(S.Position());
        if (l->StoresContents())
            l->SaveObjectsToStreamer(S);
        // Each entry records the block's start and length for the directory.
        places.emplace_back(start, S.Position() - start);
        ProgressStep(S.Position());
    }
    if (!directory)
        return;
    const int64_t end = S.Position();
    // The directory is rewritten in place with the real values, then the position returns to the
    // end of the data.
    S.SetPosition(directoryAt);
    for (const auto& [position, size] : places) {
        S.WriteInteger(Int32Field(position));
        S.WriteInteger(Int32Field(size));
    }
    S.SetPosition(end);
}

} // namespace corvane
