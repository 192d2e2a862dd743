/*
 * Tests the map file format. Maps are saved to a file or a memory stream and read back in order or
 * ahead, and must come back field for field and byte for byte apart from the save time. Other
 * tests cover password scrambling, damaged headers, truncated files, bad layer directories,
 * corrupt counts read under an address-space limit, and older versions built by `OldMapFile`. They
 * also check progress reports, adding a layers section to an open map, and the result map template
 * with its command-line driver. The helpers read and write fixed-size values at byte offsets: the
 * size at 16, the save time at 28 and the finished-save byte at 36.
 */
#include "foundation/core/numeric.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/polynomial_transform.h"
#include "foundation/geo/projections/projection.h"
#include "foundation/io/file_stream.h"
#include "foundation/text/text_codec.h"
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "layer_fixtures.h"
#include "maps/cloned_layer.h"
#include "maps/layer_registry.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "maps/result_map_template.h"
#include "old_map_file.h"
#include "support/recording_progress.h"
#include "support/time_limit.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Byte offset of the save time, a double in the header; `WithoutTime` zeroes it so that two saves
// of one map can be compared byte for byte.
constexpr int kTimeOffset = 28;

TArrayOfCoordPoint Square(double lon, double lat, double side) {
    // Gives a closed ring of five points with the first repeated last, in radians; for example
    // side 0.5 at (17, 50) spans 17 to 17.5 degrees east and 50 to 50.5 north.
    const double x0 = DegToRad(lon), y0 = DegToRad(lat), d = DegToRad(side);
    return {{x0, y0}, {x0 + d, y0}, {x0 + d, y0 + d}, {x0, y0 + d}, {x0, y0}};
}

// A map with every stored header field away from its default, an area layer with objects, an
// empty line layer and a clone of the area layer.
std::unique_ptr<TMap> SampleMap() {
    auto m = std::make_unique<TMap>();
    m->OpenDefault();
    m->SetTitle(QStringLiteral("Łąki i lasy"));
    m->Comment = QStringLiteral("komentarz");
    m->AssocDocName = QStringLiteral("opis.rtf");
    // Each of these values differs from what a default map holds, so a field that is not saved or
    // not read shows up in `ExpectSameDocument`.
    m->BackColor = 0x00CCDDEE;
    m->SetGeoLimits({{16, 49.5}, {23, 54}});
    m->SetScrollMode(smTRUECENTER);
    m->SetScaleOnResize(true);
    m->SetScalePool({20000, 50000, 100000});
    m->MinScale = 15000;
    m->MaxScale = 3000000;
    m->AddBookmark(
        {QStringLiteral("Żuławy"), 75000, {0.33, 0.94}, true, true, false, true, 800, 600});
    // The second bookmark uses the default flags and control size, next to the first one with all
    // its values given.
    m->AddBookmark({QStringLiteral("b"), 1e6, {0.31, 0.9}});
    m->SetFrameRect(-1200, -900, 1200, 900);
    m->SetFrameRectAuto(false);
    // These are `UnloadStrategy` and `UnloadDelay`, the two fields that the old-version test
    // checks by name.
    m->TLSVSettings = {2, 30};
    // The application code is saved at header offset 37 and the encryption method at 41, as the
    // round-trip test reads them.
    m->SetApplicationCode(77);
    m->SetEncryptionMethod(1);
    auto areas = std::make_unique<TRangeMapLayer>();
    areas->SetName(QStringLiteral("obszary"));
    areas->SetImType(litAREA);
    // Five half-degree squares at 17 to 21 degrees east, so the layer has objects and a geographic
    // box to compare.
    for (int i = 0; i < 5; ++i)
        areas->NewObj(Square(17 + i, 50, 0.5));
    // `AddLayer` returns the layer now held by the map; the clone takes it as its master.
    TMapLayer* master = m->AddLayer(std::move(areas));
    auto lines = std::make_unique<TRangeMapLayer>();
    lines->SetName(QStringLiteral("linie"));
    lines->SetImType(litLINE);
    m->AddLayer(std::move(lines));
    auto clone = std::make_unique<TClonedMapLayer>();
    clone->SetName(QStringLiteral("cień"));
    clone->SetMaster(master);
    m->AddLayer(std::move(clone));
    return m;
}

QByteArray SaveToBytes(TMap& m) {
    // Writes into a memory stream that starts empty, so the bytes returned are exactly what a save
    // to disk would write.
    TStreamer s(std::make_unique<TMemStream>(0));
    m.SaveToStreamer(s);
    return StreamBytes(s);
}

void LoadFromBytes(TMap& m, const QByteArray& bytes, bool multithreaded) {
    // The bytes are read through a streamer made over them; `multithreaded` selects the ahead
    // reader, which the tests call `ahead`.
    auto s = StreamerOver(bytes, 0);
    m.LoadFromStreamer(*s, multithreaded);
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    // `EXPECT` rather than `ASSERT`, so a file that cannot be opened gives empty bytes and the
    // test goes on to report its own mismatches.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

template <typename T> void Patch(QByteArray& bytes, qsizetype at, T v) {
    // `memcpy` works at any offset without an aligned access; the value is written in host byte
    // order, while the file stores little-endian values, as the decoder's `<` formats show.
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

template <typename T> T Peek(const QByteArray& bytes, qsizetype at) {
    T v;
    std::memcpy(&v, bytes.constData() + at, sizeof v);
    return v;
}

// The file with its size field made to match its length.
QByteArray Sized(QByteArray bytes) {
    // Offset 16 holds the file size as an Int32; after truncation the size must be made right
    // again, or every shortened file would fail the size check before its body is read.
    Patch<int32_t>(bytes, 16, int32_t(bytes.size()));
    return bytes;
}

// The same bytes apart from the save time.
QByteArray WithoutTime(QByteArray bytes) {
    Patch<double>(bytes, kTimeOffset, 0.0);
    return bytes;
}

void ExpectSameDocument(const TMap& a, const TMap& b) {
    EXPECT_EQ(a.Title(), b.Title());
    EXPECT_EQ(a.Comment, b.Comment);
    EXPECT_EQ(a.AssocDocName, b.AssocDocName);
    EXPECT_EQ(a.BackColor, b.BackColor);
    EXPECT_EQ(a.GeoLimits(), b.GeoLimits());
    EXPECT_EQ(a.ScrollMode(), b.ScrollMode());
    EXPECT_EQ(a.ScaleOnResize(), b.ScaleOnResize());
    EXPECT_EQ(a.ScalePool(), b.ScalePool());
    EXPECT_EQ(a.MinScale, b.MinScale);
    EXPECT_EQ(a.MaxScale, b.MaxScale);
    EXPECT_EQ(a.Bookmarks(), b.Bookmarks());
    EXPECT_EQ(a.FrameRect(), b.FrameRect());
    EXPECT_EQ(a.FrameRectAuto(), b.FrameRectAuto());
    EXPECT_EQ(a.TLSVSettings, b.TLSVSettings);
    EXPECT_EQ(a.ApplicationCode(), b.ApplicationCode());
    EXPECT_EQ(a.EncryptionMethod(), b.EncryptionMethod());
    EXPECT_DOUBLE_EQ(a.Scale(), b.Scale());
    // The two outputs start different, so if `GetTrueCenter` wrote nothing for either map the
    // `NEAR` checks below would fail instead of passing.
    double ax = 0, ay = 0, bx = 1, by = 1;
    EXPECT_EQ(a.Projection().GetTrueCenter(ax, ay), b.Projection().GetTrueCenter(bx, by));
    EXPECT_NEAR(ax, bx, 1e-12);
    EXPECT_NEAR(ay, by, 1e-12);
    ASSERT_EQ(a.NoLayers(), b.NoLayers());
    for (int n = 1; n <= a.NoLayers(); ++n) {
        const TMapLayer& la = *a.GetLayer(n);
        const TMapLayer& lb = *b.GetLayer(n);
        EXPECT_EQ(SignatureFromLayerClass(la), SignatureFromLayerClass(lb));
        EXPECT_EQ(la.Name(), lb.Name());
        EXPECT_EQ(la.ImType(), lb.ImType());
        ASSERT_EQ(la.ObjCount(), lb.ObjCount());
        // Each loaded layer must point to the map that read it, not to the map it was saved from.
        EXPECT_EQ(lb.ParentMap(), &b);
        EXPECT_EQ(la.GeoBox(false), lb.GeoBox(false));
    }
}

TEST(MapFile, SavedMapReadsBackTheSameInSequenceAndAhead) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("mapa.tlw"));
    // The map is saved once without a password and once with one holding letters outside ASCII.
    for (const QByteArray& pass : {QByteArray(), QByteArray("hasło-Ω")}) {
        auto original = SampleMap();
        original->Pass = pass;
        original->SaveAs(name);
        const QByteArray bytes = ReadFile(name);
        // The header in order: the size Int32 at 16 equals the length, byte 36 is 1 after a
        // finished save, the signature at 1, the version as text "220" with a zero after it at 6,
        // then the application code and encryption method at 37 and 41.
        EXPECT_EQ(Peek<int32_t>(bytes, 16), bytes.size());
        EXPECT_EQ(bytes[36], 1);
        EXPECT_EQ(bytes.mid(1, 5), QByteArray("TELOR"));
        EXPECT_EQ(bytes.mid(6, 4), QByteArray("220\0", 4));
        EXPECT_EQ(Peek<int32_t>(bytes, 37), 77);
        EXPECT_EQ(Peek<int32_t>(bytes, 41), 1);
        // The encryption method can be read from the file by name, without loading the map.
        EXPECT_EQ(TMap::GetMapFileEncryptionMethod(name), 1);
        EXPECT_EQ(original->ByteSizeOnDisk(), bytes.size());
        EXPECT_EQ(original->FileName(), name);
        // The time kept by the map after saving is the double stored at `kTimeOffset`, so the two
        // values are equal exactly.
        EXPECT_EQ(original->LastSaveTime(), Peek<double>(bytes, kTimeOffset));
        for (bool ahead : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "password " << pass.size() << " ahead " << ahead);
            TMap back;
            back.Pass = pass;
            back.Load(name, ahead);
            ExpectSameDocument(*original, back);
            EXPECT_TRUE(back.ErrorReport.isEmpty()) << back.ErrorReport.join(u'\n').toStdString();
            EXPECT_EQ(back.Version(), 220);
            EXPECT_EQ(back.ByteSizeOnDisk(), bytes.size());
            // The flag records which reader was used, so it follows `ahead` for a current file.
            EXPECT_EQ(back.WasLoadedMultithreaded(), ahead);
            EXPECT_EQ(back.LastSaveTime(), original->LastSaveTime());
            // The clone must be joined again to layer 1 of the loaded map, not left with no
            // master.
            const auto* clone = dynamic_cast<const TClonedMapLayer*>(back.GetLayer(3));
            ASSERT_NE(clone, nullptr);
            EXPECT_EQ(clone->Master(), back.GetLayer(1));
            if (ahead) {
                // Only the ahead reader is expected to report extra memory used while loading.
                EXPECT_GT(back.MaxLoadOverhead, 0);
            }
            // Written again, the map gives the same bytes but for the time.
            EXPECT_EQ(WithoutTime(SaveToBytes(back)), WithoutTime(bytes));
        }
    }
}

TEST(MapFile, ScramblingHidesEverythingAfterTheHeader) {
    auto plain = SampleMap();
    auto scrambled = SampleMap();
    scrambled->Pass = "tajne";
    const QByteArray a = WithoutTime(SaveToBytes(*plain));
    const QByteArray b = WithoutTime(SaveToBytes(*scrambled));
    // Scrambling keeps the length, so the two saves line up byte for byte.
    ASSERT_EQ(a.size(), b.size());
    // The first `kMapFileHeaderSize` bytes stay readable, which lets the size, version and
    // encryption method be read before the password is known.
    EXPECT_EQ(a.left(kMapFileHeaderSize), b.left(kMapFileHeaderSize));
    // A layer name that would be plain in an unscrambled file must not appear anywhere once it is
    // scrambled.
    EXPECT_FALSE(b.contains(QStringLiteral("obszary").toUtf8()));
    EXPECT_NE(a.mid(kMapFileHeaderSize), b.mid(kMapFileHeaderSize));
    // Read without the password or with another one, the file is refused.
    for (const QByteArray& pass : {QByteArray(), QByteArray("inne")})
        for (bool ahead : {false, true}) {
            TMap m;
            m.Pass = pass;
            // Both an empty password and a wrong one must throw, from either reader, and leave the
            // map with no layers.
            EXPECT_THROW(LoadFromBytes(m, b, ahead), Exception);
            EXPECT_EQ(m.NoLayers(), 0);
        }
}

TEST(MapFile, DamagedHeadersAreRefusedWithTheirMessages) {
    const QByteArray good = SaveToBytes(*SampleMap());
    struct TCase {
        const char* What;
        QByteArray Bytes;
        QString Message;
    };
    // Overwrites bytes in place with `with`, keeping the file's length, so only the field being
    // tested is wrong.
    auto patched = [&](qsizetype at, const QByteArray& with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // One case has a size field one larger than the file and the other a file one byte longer than
    // its size field; both must give the second message.
    QByteArray off = good;
    Patch<int32_t>(off, 16, int32_t(good.size() + 1));
    QByteArray longer = good + QByteArray(1, '\0');
    // The cases also show the order of the checks. A file too short for the header fails first,
    // then a size mismatch, the signature, the finished-save byte and the version text. "22x" puts
    // a letter in the version, ten zero bytes leave it empty, 221 is a readable number newer than
    // 220, and "9999999999" fills all ten bytes with a number past the Int32 range.
    const TCase cases[] = {
        {"511 bytes", good.left(511), QStringLiteral("Zły format pliku (1)")},
        {"empty", QByteArray(), QStringLiteral("Zły format pliku (1)")},
        {"size one off", off, QStringLiteral("Zły format pliku (2)")},
        {"a byte appended", longer, QStringLiteral("Zły format pliku (2)")},
        {"signature", patched(1, "TELOX"), QStringLiteral("Zły format pliku (3)")},
        {"unfinished save", patched(36, QByteArray(1, '\0')),
         QStringLiteral("Plik uszkodzony (nieudany ostatni zapis)")},
        {"version with a letter", patched(6, "22x"), QStringLiteral("Zły format pliku (4)")},
        {"no version", patched(6, QByteArray(10, '\0')), QStringLiteral("Zły format pliku (4)")},
        {"version 221", patched(6, "221"),
         QStringLiteral("Zbyt nowy format (221). Potrzebujesz nowszej wersji TELOR.")},
        {"version 9999999999", patched(6, "9999999999"), QStringLiteral("Zły format pliku (4)")},
    };
    for (const TCase& c : cases)
        for (bool ahead : {false, true}) {
            SCOPED_TRACE(c.What);
            auto m = SampleMap();
            try {
                LoadFromBytes(*m, c.Bytes, ahead);
                // Reaching here means a damaged file was loaded; an exception other than
                // `EReadError` ends the test with an error instead.
                ADD_FAILURE() << "loaded";
            } catch (const EReadError& e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
            // A refused file must leave the document that was already open untouched: its title
            // and its three layers.
            EXPECT_EQ(m->Title(), QStringLiteral("Łąki i lasy"));
            EXPECT_EQ(m->NoLayers(), 3);
        }
}

TEST(MapFile, EveryTruncatedFileIsRefusedAndTheDocumentKept) {
    const QByteArray good = SaveToBytes(*SampleMap());
    for (bool ahead : {false, true})
        for (qsizetype n = kMapFileHeaderSize; n < good.size(); ++n) {
            TMap m;
            m.SetTitle(QStringLiteral("before"));
            EXPECT_THROW(LoadFromBytes(m, Sized(good.left(n)), ahead), Exception) << n;
            // The map's title and empty layer list must stay as they were before the load that
            // failed.
            EXPECT_EQ(m.Title(), QStringLiteral("before"));
            EXPECT_EQ(m.NoLayers(), 0);
        }
}

// Where the layers section of a saved map starts: its layer count is the one Int32 that, read
// from there, gives the count and kinds as saved.
qsizetype LayersSectionAt(const QByteArray& bytes, const std::vector<int32_t>& kinds) {
    // The layer count followed by each layer's kind, as Int32 values in host order; `indexOf`
    // gives -1 when no such run of bytes exists.
    QByteArray needle;
    const int32_t n = int32_t(kinds.size());
    needle.append(reinterpret_cast<const char*>(&n), 4);
    for (int32_t k : kinds)
        needle.append(reinterpret_cast<const char*>(&k), 4);
    return bytes.indexOf(needle);
}

TEST(MapFile, ALayerThatFailsStaysEmptyWhileTheOthersLoad) {
    auto original = SampleMap();
    const QByteArray good = SaveToBytes(*original);
    // In `SampleMap` the kinds are 3, 3, 2, for its two range layers and then its clone.
    const qsizetype section = LayersSectionAt(good, {3, 3, 2});
    ASSERT_GT(section, 0);
    // The directory follows the count and the three kinds; each entry is two Int32 values, the
    // block's start in the file and its length.
    const qsizetype directory = section + 4 + 3 * 4;
    const int32_t firstBlock = Peek<int32_t>(good, directory);
    // The first layer's image type, after its two names and seven Int32 of its settings and two
    // flags.
    const qsizetype imType = firstBlock + 4 + 2 * QStringLiteral("obszary").size() + 4 + 9 * 4;
    ASSERT_EQ(Peek<int32_t>(good, imType), litAREA);
    QByteArray bad = good;
    // 99 is no image type, so only layer 1's block fails to read.
    Patch<int32_t>(bad, imType, 99);
    for (bool ahead : {false, true}) {
        TMap m;
        LoadFromBytes(m, bad, ahead);
        // The failing layer stays in the map with no objects. Exactly one error, starting with the
        // layer's name, is reported. The next layer and the clone's link to layer 1 still load.
        ASSERT_EQ(m.NoLayers(), 3);
        EXPECT_EQ(m.GetLayer(1)->ObjCount(), 0);
        ASSERT_EQ(m.ErrorReport.size(), 1);
        EXPECT_TRUE(m.ErrorReport[0].startsWith(QStringLiteral("Warstwa obszary: ")))
            << m.ErrorReport[0].toStdString();
        EXPECT_EQ(m.GetLayer(2)->Name(), QStringLiteral("linie"));
        EXPECT_EQ(static_cast<TClonedMapLayer*>(m.GetLayer(3))->Master(), m.GetLayer(1));
    }
}

TEST(MapFile, DirectoryEntriesPastTheEndFailWithoutHanging) {
    const QByteArray good = SaveToBytes(*SampleMap());
    const qsizetype directory = LayersSectionAt(good, {3, 3, 2}) + 4 + 3 * 4;
    struct TCase {
        qsizetype At;
        int32_t Value;
    };
    // Each case breaks one directory value: the third block starting at the file's end, the third
    // block's length set past the file, a negative start, a negative length, and the largest Int32
    // as a start.
    const TCase cases[] = {
        {directory + 8 * 2, int32_t(good.size())},
        {directory + 8 * 2 + 4, 1000000},
        {directory, -5},
        {directory + 4, -1},
        {directory + 8, std::numeric_limits<int32_t>::max()},
    };
    for (const TCase& c : cases) {
        QByteArray bad = good;
        Patch<int32_t>(bad, c.At, c.Value);
        for (bool ahead : {false, true})
            RunWithin(std::chrono::seconds(20), "loading a map with a bad directory", [&] {
                TMap m;
                EXPECT_THROW(LoadFromBytes(m, bad, ahead), EReadError) << c.At << " " << c.Value;
                EXPECT_EQ(m.NoLayers(), 0);
            });
    }
}

TEST(MapFile, UnknownKindsAreRefused) {
    const QByteArray good = SaveToBytes(*SampleMap());
    const qsizetype section = LayersSectionAt(good, {3, 3, 2});
    QByteArray bad = good;
    // The Int32 after the count is the first kind, so this sets the second layer's kind to 9,
    // which is no known kind.
    Patch<int32_t>(bad, section + 4 + 4, 9);
    TMap m;
    EXPECT_THROW(LoadFromBytes(m, bad, true), Exception);
    EXPECT_EQ(m.NoLayers(), 0);

    // A transform kind after the header.
    bad = good;
    // The Int32 right after the header is the transform kind; the decoder expects 0 for the
    // projection, and a polynomial transform is saved as 1, so 2 is unknown.
    Patch<int32_t>(bad, kMapFileHeaderSize, 2);
    try {
        LoadFromBytes(m, bad, false);
        ADD_FAILURE() << "loaded";
    } catch (const EMapTransform& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Nieznany typ odwzorowania (zbyt nowa wersja pliku?)"));
    }
}

// Runs f in a child process whose address space is limited, where the sanitizers allow it: a
// corrupt count that were believed would fail there instead of swapping.
void UnderMemoryLimit(rlim_t bytes, const std::function<bool()>& f) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)bytes;
    EXPECT_TRUE(f());
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The soft and hard limits are both set, so the child cannot raise its address space back
        // above `bytes`.
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        bool ok = false;
        try {
            ok = f();
        } catch (...) {
        }
        // `_exit` ends the child without running the parent's copy of the test framework's exit
        // handlers; any exception counts as failure.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Passes only when the child exited on its own with status 0; a signal or a failing `f` fails
    // it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

TEST(MapFile, CorruptCountsAreRefusedBeforeAnythingIsAllocated) {
    // A small version-220 file with a range layer and a clone of layer 1; it has to load first, so
    // a failure among the variants comes from the patched value alone.
    TOldMapFields f;
    f.Version = 220;
    f.Layers = {{ldsRangeMapLayer, QStringLiteral("a")},
                {ldsClonedMapLayer, QStringLiteral("c"), litAREA, 1}};
    const QByteArray good = OldMapFile(f);
    TMap check;
    LoadFromBytes(check, good, false);
    ASSERT_EQ(check.NoLayers(), 2);
    // Every Int32 of the file in turn becomes a huge count.
    std::vector<QByteArray> variants;
    std::vector<std::string> names;
    // Every four-byte step after the header is set in turn to the largest Int32, to 0x10000000 and
    // to -1. The variants and their names are built before the limit is applied.
    for (qsizetype at = kMapFileHeaderSize; at + 4 <= good.size(); at += 4)
        for (int32_t v : {std::numeric_limits<int32_t>::max(), 0x10000000, -1}) {
            QByteArray bad = good;
            Patch<int32_t>(bad, at, v);
            variants.push_back(bad);
            names.push_back(std::to_string(at) + "=" + std::to_string(v));
        }
    // 2^31 bytes is the address-space limit, so believing a huge count fails with an allocation
    // error instead of using up the machine's memory.
    UnderMemoryLimit(rlim_t(1) << 31, [&] {
        for (size_t i = 0; i < variants.size(); ++i)
            for (bool ahead : {false, true}) {
                TMap m;
                try {
                    LoadFromBytes(m, variants[i], ahead);
                } catch (const Exception&) {
                } catch (const std::exception& e) {
                    ADD_FAILURE() << names[i] << ": " << e.what();
                }
            }
        return true;
    });
}

TEST(MapFile, OldVersionsReadByTheirGates) {
    for (int32_t v : {103, 105, 108, 109, 110, 111, 112, 199, 200, 204, 206, 208, 209, 213, 214,
                      218, 219, 220}) {
        SCOPED_TRACE(v);
        TOldMapFields f;
        f.Version = v;
        // The frame flag is set to 1, yet only versions from 209 are expected to report an
        // automatic frame.
        f.FrameAuto = 1;
        // Layers are written only from version 104; the fourth is a clone whose master, layer 7,
        // does not exist.
        if (v >= 104)
            f.Layers = {{ldsRangeMapLayer, QStringLiteral("Drogi"), litLINE},
                        {ldsClonedMapLayer, QStringLiteral("Cień"), litLINE, 1},
                        {ldsRangeMapLayer, QStringLiteral("Łąki"), litAREA},
                        {ldsClonedMapLayer, QStringLiteral("bez wzorca"), litAREA, 7}};
        const QByteArray bytes = OldMapFile(f);
        for (bool ahead : {false, true}) {
            TMap m;
            LoadFromBytes(m, bytes, ahead);
            EXPECT_EQ(m.Version(), v);
            EXPECT_EQ(m.Title(), v >= 103 ? f.Title : QString());
            EXPECT_EQ(m.Comment, f.Comment);
            // Each field is checked against the version that first stores it. Older files must
            // give the default: an empty string, white or 0.
            EXPECT_EQ(m.BackColor, v >= 108 ? f.BackColor : kWhite);
            EXPECT_EQ(m.AssocDocName, v >= 109 ? f.AssocDoc : QString());
            EXPECT_EQ(m.MinScale, v >= 110 ? f.MinScale : 0);
            EXPECT_EQ(m.MaxScale, v >= 110 ? f.MaxScale : 0);
            EXPECT_EQ(m.FrameRectAuto(), v >= 209);
            EXPECT_EQ(m.TLSVSettings.UnloadStrategy, v >= 219 ? 3 : 0);
            EXPECT_EQ(m.TLSVSettings.UnloadDelay, v >= 219 ? 45 : 0);
            EXPECT_EQ(m.FrameRect(), (TIntBox{{-300, -100}, {400, 200}}));
            EXPECT_EQ(m.ScalePool(), (TArrayOfInteger{25000, 50000, 100000}));
            EXPECT_EQ(m.ScrollMode(), smTRUECENTER);
            EXPECT_TRUE(m.ScaleOnResize());
            EXPECT_NEAR(m.Scale(), f.Scale, 1e-6);
            // Before version 200 the limits are stored with less precision, so they are compared
            // within 1e-5 instead of exactly.
            const double tolerance = v >= 200 ? 0 : 1e-5;
            EXPECT_NEAR(m.GeoLimits().P2.y, 54.5, tolerance);
            EXPECT_NEAR(m.GeoLimits().P1.x, 15.0, tolerance);
            ASSERT_EQ(m.Bookmarks().size(), 1u);
            const TMapBookmark& b = m.Bookmarks()[0];
            EXPECT_EQ(b.Name, QStringLiteral("Kraków"));
            // Before 200 the bookmark centre is a float, so the value expected is 0.35 rounded to
            // float and widened back.
            EXPECT_EQ(b.Center.x, v >= 200 ? 0.35 : double(float(0.35)));
            EXPECT_EQ(b.Center.y, v >= 200 ? 0.87 : double(float(0.87)));
            EXPECT_TRUE(b.KeepCenter && !b.KeepScale && b.KeepRange && !b.DefaultForOpen);
            EXPECT_EQ(b.ControlWidth, 640);
            // These files report a sequential load even when the ahead reader is asked for.
            EXPECT_EQ(m.WasLoadedMultithreaded(), false);
            if (v < 104) {
                EXPECT_EQ(m.NoLayers(), 0);
                continue;
            }
            // The clone without a master is dropped with its line.
            ASSERT_EQ(m.NoLayers(), 3);
            EXPECT_EQ(m.GetLayer(1)->Name(), QStringLiteral("Drogi"));
            EXPECT_EQ(m.GetLayer(1)->ImType(), litLINE);
            EXPECT_EQ(m.GetLayer(3)->Name(), QStringLiteral("Łąki"));
            EXPECT_EQ(m.GetLayer(3)->ImType(), litAREA);
            // With the clone that had no master dropped, the remaining clone is layer 2 and still
            // points to layer 1.
            EXPECT_EQ(static_cast<TClonedMapLayer*>(m.GetLayer(2))->Master(), m.GetLayer(1));
            ASSERT_EQ(m.ErrorReport.size(), 1);
            EXPECT_TRUE(m.ErrorReport[0].startsWith(QStringLiteral("Warstwa bez wzorca")));
        }
    }
}

TEST(MapFile, FilesBeforeTheDirectoryLoadInSequence) {
    // A 213 file has no directory: a layer that fails there fails the map; from 214 the layer
    // stays empty while the others load.
    for (int32_t v : {213, 214}) {
        TOldMapFields f;
        f.Version = v;
        f.Layers = {{ldsRangeMapLayer, QStringLiteral("a"), litAREA},
                    {ldsRangeMapLayer, QStringLiteral("b"), 55},
                    {ldsRangeMapLayer, QStringLiteral("c"), litLINE}};
        const QByteArray bytes = OldMapFile(f);
        for (bool ahead : {false, true}) {
            TMap m;
            if (v == 213) {
                EXPECT_THROW(LoadFromBytes(m, bytes, ahead), Exception);
                EXPECT_EQ(m.NoLayers(), 0);
                continue;
            }
            LoadFromBytes(m, bytes, ahead);
            ASSERT_EQ(m.NoLayers(), 3);
            EXPECT_EQ(m.GetLayer(3)->Name(), QStringLiteral("c"));
            // The one error is the report for layer "b", while "c" after it still loads as layer
            // 3.
            EXPECT_EQ(m.ErrorReport.size(), 1);
        }
    }
}

// A version-220 file made by `OldMapFile`, loaded and saved again, must give the same bytes after
// the header; the header can differ in its save time.
TEST(MapFile, OurHeaderSectionIsTheOneOfVersion220) {
    TOldMapFields f;
    f.Version = 220;
    // As the reader leaves them: the pool sorted, the frame's corners ordered.
    f.Pool = {25000, 50000, 100000};
    f.Frame = {{-300, -100}, {400, 200}};
    f.Layers = {{ldsRangeMapLayer, QStringLiteral("a"), litLINE}};
    const QByteArray bytes = OldMapFile(f);
    TMap m;
    LoadFromBytes(m, bytes, false);
    const QByteArray again = SaveToBytes(m);
    ASSERT_EQ(again.size(), bytes.size());
    qsizetype first = kMapFileHeaderSize;
    // Counts the matching bytes to report where the first difference lies, which helps more than a
    // whole-array mismatch.
    while (first < again.size() && again[first] == bytes[first])
        ++first;
    EXPECT_EQ(first, again.size()) << "first difference at " << first;
}

TEST(MapFile, PolynomialTransformLoadsInFalseCentreMode) {
    TOldMapFields f;
    f.Version = 220;
    TMap source;
    LoadFromBytes(source, OldMapFile(f), false);
    auto poly = std::make_unique<TPolynomialTransform>();
    TArrayOfControlPoint cps;
    // Nine control points on a 3 by 3 grid of 0, 100 and 200 pixels. For i = 5, px is 200 and py
    // is 100, which gives 20 degrees east and 51.2 north.
    for (int i = 0; i < 9; ++i) {
        const double px = 100.0 * (i % 3), py = 100.0 * (i / 3);
        cps.push_back({QStringLiteral("p%1").arg(i),
                       {px, py},
                       {DegToRad(18 + px / 100), DegToRad(52 - py / 100 + px / 1000)}});
    }
    poly->SetControlPoints(cps);
    poly->SetOrder(1);
    poly->Setup();
    poly->SetScale(200000);
    source.SetProjection(std::move(poly));
    ASSERT_EQ(source.ScrollMode(), smTRUECENTER);
    const QByteArray bytes = SaveToBytes(source);
    // The polynomial transform is saved with kind 1 in the Int32 right after the header.
    EXPECT_EQ(Peek<int32_t>(bytes, kMapFileHeaderSize), 1);
    TMap m;
    LoadFromBytes(m, bytes, false);
    EXPECT_NE(dynamic_cast<TPolynomialTransform*>(&m.Projection()), nullptr);
    // The source map is in true-centre mode, yet the loaded map comes back in false-centre mode,
    // the mode used with a polynomial transform.
    EXPECT_EQ(m.ScrollMode(), smFALSECENTER);
    EXPECT_DOUBLE_EQ(m.Scale(), 200000);
}

TEST(MapFile, AFailedSaveKeepsThePreviousFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("m.tlw"));
    auto m = SampleMap();
    m->SaveAs(name);
    const QByteArray before = ReadFile(name);
    // A null object makes the layer impossible to write, so every save below throws `EWriteError`.
    m->GetLayer(1)->AddObj(nullptr);
    EXPECT_THROW(m->SaveAs(dir.filePath(QStringLiteral("other.tlw"))), EWriteError);
    // A failed save under a new name keeps the old file name in the map.
    EXPECT_EQ(m->FileName(), name);
    EXPECT_THROW(m->SaveAs(name), EWriteError);
    // A failed save over the same name leaves the earlier file unchanged. No partly written or
    // temporary file may stay in the directory.
    EXPECT_EQ(ReadFile(name), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.tlw")});
    // Removes the null object again, so the map can be used for the reading checks below.
    m->GetLayer(1)->DestroyAndRemoveAll();

    // A file that cannot be read leaves the document as it was, its name included.
    ASSERT_TRUE(QFile(name).resize(600));
    EXPECT_THROW(m->Load(name, true), EReadError);
    EXPECT_EQ(m->FileName(), name);
    // The name is changed before the second load, so the check can tell that a failed load keeps
    // whatever name the map had and does not set it to the file that failed.
    m->SetFileName(QStringLiteral("kept.tlw"));
    EXPECT_THROW(m->Load(name, false), EReadError);
    EXPECT_EQ(m->FileName(), QStringLiteral("kept.tlw"));
    EXPECT_EQ(m->NoLayers(), 3);
    // The map keeps the size on disk from its last good save even after failed loads.
    EXPECT_EQ(m->ByteSizeOnDisk(), before.size());
}

TEST(MapFile, AddedLayersCountTheirMastersWithinTheirSection) {
    auto m = SampleMap();
    TStreamer s(std::make_unique<TMemStream>(0));
    // Only the layers section is written, so the streamer's version must be set by hand; with a
    // whole map the header sets it.
    s.Version = kMapFileVersion;
    m->SaveLayersToStreamer(s);
    s.SetPosition(0);
    // Reading the section back appends three layers after the first three. The clone's master
    // number counts from the start of the section, so the new clone must point to layer 4, not
    // layer 1.
    m->AddLayersFromStreamer(s, false);
    ASSERT_EQ(m->NoLayers(), 6);
    EXPECT_EQ(static_cast<TClonedMapLayer*>(m->GetLayer(6))->Master(), m->GetLayer(4));
    EXPECT_EQ(m->GetLayer(4)->ObjCount(), 5);

    // A section that cannot be read adds nothing.
    QByteArray bytes = StreamBytes(s);
    // The same section with its last three bytes cut off must throw and leave the six layers as
    // they were.
    auto bad = StreamerOver(bytes.left(bytes.size() - 3), kMapFileVersion);
    EXPECT_THROW(m->AddLayersFromStreamer(*bad, false), Exception);
    EXPECT_EQ(m->NoLayers(), 6);
}

// The reader reports the file's size and, after each layer, the place where the layer's block
// ends; the writer reports the number of layers and its place after each layer's header and
// after its block.
TEST(MapFile, LoadingAndSavingReportTheirProgress) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("mapa.tlw"));
    auto original = SampleMap();
    QStringList saved;
    {
        // The hook records each progress call as text while it exists; the block's end stops the
        // recording before the file is read back.
        TRecordingProgress hook;
        original->SaveAs(name);
        saved = hook.Calls;
    }
    const QByteArray bytes = ReadFile(name);
    const qsizetype directory = LayersSectionAt(bytes, {3, 3, 2}) + 4 + 3 * 4;
    QStringList ends;
    // One start, then a header step and a block step for each of the three layers, and the finish:
    // 1 + 2 × 3 + 1 = 8 calls.
    ASSERT_EQ(saved.size(), 8);
    for (int i = 0; i < 3; ++i) {
        const int32_t start = Peek<int32_t>(bytes, directory + 8 * i);
        const int32_t end = start + Peek<int32_t>(bytes, directory + 8 * i + 4);
        ends << QStringLiteral("Step %1").arg(end);
        // `mid(5)` removes "Step ", leaving the place in the file after this layer's header, which
        // must lie within its block from the directory.
        const qsizetype header = saved[1 + 2 * i].mid(5).toLongLong();
        EXPECT_GT(header, start);
        EXPECT_LE(header, end);
    }
    // The last layer's block ends at the file's end, so nothing follows the layers.
    EXPECT_EQ(ends.back(), QStringLiteral("Step %1").arg(bytes.size()));
    EXPECT_EQ(saved.front(), QStringLiteral("Start Zapisuję mapę 3"));
    EXPECT_EQ((QStringList{saved[2], saved[4], saved[6]}), ends);
    EXPECT_EQ(saved.back(), QStringLiteral("Finish"));

    const QString start = QStringLiteral("Start Czytam mapę %1").arg(bytes.size());
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "ahead " << ahead);
        {
            TRecordingProgress hook;
            TMap back;
            back.Load(name, ahead);
            EXPECT_EQ(hook.Calls, QStringList{start} + ends + QStringList{"Finish"});
            EXPECT_EQ(back.NoLayers(), 3);
        }
        // Stopped after the second layer, the map keeps the two layers read.
        TRecordingProgress hook;
        // Stopping at the second step ends the load after two layers, which stay in the map. No
        // error is reported and the finish is still called.
        hook.StopAtStep = 2;
        TMap back;
        back.Load(name, ahead);
        EXPECT_EQ(hook.Calls, (QStringList{start, ends[0], ends[1], "Finish"}));
        ASSERT_EQ(back.NoLayers(), 2);
        EXPECT_EQ(back.GetLayer(1)->ObjCount(), 5);
        EXPECT_EQ(back.GetLayer(2)->Name(), QStringLiteral("linie"));
        EXPECT_TRUE(back.ErrorReport.isEmpty());
    }

    // A file that cannot be read still finishes its report.
    ASSERT_TRUE(QFile(name).resize(600));
    TRecordingProgress hook;
    TMap m;
    EXPECT_THROW(m.Load(name, false), EReadError);
    // A file refused from its header reports its start with its real size and then its finish,
    // with no steps in between.
    EXPECT_EQ(hook.Calls, (QStringList{"Start Czytam mapę 600", "Finish"}));
}

TEST(ResultMapTemplate, HoldsTheSixRangeLayers) {
    std::unique_ptr<TMap> t = MakeResultMapTemplate();
    ASSERT_EQ(t->NoLayers(), 6);
    // Each named result layer must be found, be a range layer and not be in `lsmFIXED` sync mode.
    for (const char* name : kResultLayerNames) {
        const int n = t->LayerByName(QString::fromLatin1(name));
        ASSERT_GT(n, 0) << name;
        auto* l = dynamic_cast<TRangeMapLayer*>(t->GetLayer(n));
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->Name(), QString::fromLatin1(name));
        EXPECT_NE(l->SyncMode, lsmFIXED);
    }
    auto* shp = static_cast<TRangeMapLayer*>(t->GetLayer(t->LayerByName(QStringLiteral("#shp"))));
    EXPECT_EQ(shp->ImType(), litAREA);
    // The `#shp` layer needs at least one range per transit density class.
    ASSERT_GE(shp->NoRanges1(), kTransitDensityClasses);
    TArrayOfDrawer drawers;
    shp->ExposeAutoDrawers(drawers, nullptr);
    // There is one drawer for each range, and no two neighbouring ranges share a fill colour, so
    // adjacent classes can be told apart.
    ASSERT_EQ(int(drawers.size()), shp->NoRanges1());
    for (size_t i = 1; i < drawers.size(); ++i)
        EXPECT_NE(drawers[i]->pFillColor(), drawers[i - 1]->pFillColor()) << i;
    EXPECT_EQ(t->GetLayer(t->LayerByName(QStringLiteral("#borders")))->ImType(), litLINE);
    EXPECT_EQ(t->GetLayer(t->LayerByName(QStringLiteral("#paths")))->ImType(), litLINE);
    EXPECT_EQ(t->GetLayer(t->LayerByName(QStringLiteral("#aset")))->ImType(), litAREA);
    EXPECT_EQ(t->GetLayer(t->LayerByName(QStringLiteral("#nodes")))->ImType(), litSHAPE);
    EXPECT_EQ(t->GetLayer(t->LayerByName(QStringLiteral("#orphan points")))->ImType(), litSHAPE);

    const auto* p = dynamic_cast<const TProjection*>(&t->Projection());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetShortName(), QStringLiteral("Stereo"));
    EXPECT_FALSE(p->AutoLoadCP);
    EXPECT_EQ(t->ScrollMode(), smTRUECENTER);
    EXPECT_EQ(t->FrameRect(), (TIntBox{{-1000, -1000}, {1000, 1000}}));
    EXPECT_FALSE(t->FrameRectAuto());
    EXPECT_EQ(t->BackColor, kWhite);
    EXPECT_TRUE(t->Pass.isEmpty());
}

// The driver built beside this test program.
TToolResult RunMapDriver(const QStringList& args,
                         const QProcessEnvironment& env = QProcessEnvironment()) {
    const QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    // The empty environment is passed on to `RunTool`; tests that need a changed environment pass
    // their own.
    return RunTool(dir + QStringLiteral("/corvane-map"), args, QString(), {}, env);
}

QString BuiltTemplate() {
    const QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return dir + QStringLiteral("/") + QString::fromLatin1(kResultMapTemplateName);
}

TEST(ResultMapTemplate, TheBuiltFileDumpsAndSavesAsItIs) {
    const QString built = BuiltTemplate();
    ASSERT_TRUE(QFileInfo::exists(built)) << built.toStdString();
    // The dump is checked line by line; layer 1 must be the `#shp` range layer with image type 1
    // and no objects.
    const TToolResult dump = RunMapDriver({built, QStringLiteral("--dump")});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    const QStringList lines = dump.Out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("version 220")));
    EXPECT_TRUE(lines.contains(QStringLiteral("complete 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("layers 6")));
    EXPECT_TRUE(lines.contains(QStringLiteral("frame -1000 -1000 1000 1000 auto 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("layer 1 kind 3 name \"#shp\" imtype 1 objects 0")));
    for (const char* name : kResultLayerNames)
        EXPECT_TRUE(dump.Out.contains(QStringLiteral("name \"%1\"").arg(QLatin1String(name))));

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.tlw"));
    const TToolResult save = RunMapDriver({built, QStringLiteral("--save"), copy});
    ASSERT_EQ(save.ExitCode, 0) << save.Err.toStdString();
    // Saving the built template again through the driver must give the same bytes except the save
    // time.
    EXPECT_EQ(WithoutTime(ReadFile(copy)), WithoutTime(ReadFile(built)));

    const TToolResult bad =
        RunMapDriver({dir.filePath(QStringLiteral("none.tlw")), QStringLiteral("--dump")});
    // A missing file must end the driver with a non-zero status and a message on its error output.
    EXPECT_NE(bad.ExitCode, 0);
    EXPECT_FALSE(bad.Err.isEmpty());
}

// The driver only reads and writes files: it needs no display, nor a platform chosen for it.
TEST(ResultMapTemplate, TheDriverDumpsSavesAndExportsWithoutADisplay) {
    const QString built = BuiltTemplate();
    ASSERT_TRUE(QFileInfo::exists(built)) << built.toStdString();
    QTemporaryDir dir;
    const QStringList modes[] = {
        {QStringLiteral("--dump")},
        {QStringLiteral("--save"), dir.filePath(QStringLiteral("copy.tlw"))},
        {QStringLiteral("--export"), dir.filePath(QStringLiteral("map.png"))},
    };
    for (const QStringList& mode : modes) {
        // `WithoutDisplay` takes the display away from the driver's environment. Each mode must
        // still succeed, and every mode that writes a file must leave it non-empty.
        const TToolResult r = RunMapDriver(QStringList{built} + mode, WithoutDisplay());
        EXPECT_EQ(r.ExitCode, 0) << mode[0].toStdString() << ": " << r.Err.toStdString();
        if (mode.size() > 1) {
            EXPECT_GT(QFileInfo(mode[1]).size(), 0) << mode[1].toStdString();
        }
    }
}

TEST(ResultMapTemplate, APasswordGoesThroughTheDriver) {
    QTemporaryDir dir;
    const QString scrambled = dir.filePath(QStringLiteral("s.tlw"));
    auto m = MakeResultMapTemplate();
    m->Pass = "klucz";
    m->SaveAs(scrambled);
    // Without the password the driver must refuse the scrambled map.
    EXPECT_NE(RunMapDriver({scrambled, QStringLiteral("--dump")}).ExitCode, 0);
    const TToolResult ok = RunMapDriver({scrambled, QStringLiteral("--password"),
                                         QStringLiteral("klucz"), QStringLiteral("--dump")});
    EXPECT_EQ(ok.ExitCode, 0) << ok.Err.toStdString();
    EXPECT_TRUE(ok.Out.contains(QStringLiteral("layers 6")));
    // The stored password is the ANSI encoding of text outside ASCII, so the driver must encode
    // its `--password` argument the same way before the map can be read.
    m->Pass = EncodeAnsi(u"Zażółć");
    m->SaveAs(scrambled);
    EXPECT_EQ(RunMapDriver({scrambled, QStringLiteral("--password"), QStringLiteral("Zażółć"),
                            QStringLiteral("--dump")})
                  .ExitCode,
              0);
}

} // namespace
