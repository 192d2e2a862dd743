/*
 * Saves gazetteers into a temporary directory and reads them back through the separate Python
 * decoder, so header fields, the offset table, block layout and padding are checked against the
 * file layout itself. Tests that need the decoder require python3 through CORVANE_REQUIRE_TOOL.
 * Other tests check SaveTime and DataSize across repeated saves to memory streams, the locale
 * identifier put in the header and the upper-case Latin keys derived from display names.
 */
#include "gazetteer_decoder.h"

#include "data/gazetteer.h"
#include "data/transliteration.h"
#include "foundation/core/date_time.h"
#include "foundation/io/mem_stream.h"
#include "foundation/text/locale_service.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TGazetteerItem Item(const char* latin, const char* name, const char* descr, double x = 0,
                    double y = 0) {
    return {QByteArray(latin), QString::fromUtf8(name), QString::fromUtf8(descr), {x, y}};
}

class GazetteerTest : public ::testing::Test {
protected:
    // Saves into the fixture's temporary directory, so each test's files go away with Dir; the
    // name lets one test write several files.
    QString Save(TGazetteerWriter& w, const QString& name = QStringLiteral("g.gaz")) {
        const QString file = QDir(Dir.path()).filePath(name);
        w.SaveToFile(file);
        return file;
    }

    QTemporaryDir Dir;
};

TEST_F(GazetteerTest, AnEmptyWriterSavesTheHeaderAlone) {
    // Polish settings make the header's locale field 0x0415. With no items the file is just the
    // 512-byte header, zero-padded after its fields.
    const TScopedFormatSettings polish(QLocale(QLocale::Polish, QLocale::Poland));
    TGazetteerWriter w;
    const QString file = Save(w);
    EXPECT_EQ(QFileInfo(file).size(), 512);
    CORVANE_REQUIRE_TOOL(python, "python3");
    const QJsonObject g = test::DecodeGazetteer(python, file);
    EXPECT_EQ(g["void1"].toInt(), 0);
    EXPECT_EQ(g["id"].toString(), QStringLiteral("TELOR GAZETTEER"));
    EXPECT_EQ(g["ver"].toInt(), 100);
    EXPECT_EQ(g["count"].toInt(), 0);
    EXPECT_EQ(g["dataSize"].toInt(), 0);
    EXPECT_EQ(g["locale"].toInt(), 0x0415);
    EXPECT_TRUE(g["paddingZero"].toBool());
    EXPECT_TRUE(g["endsWithLastBlock"].toBool());
}

TEST_F(GazetteerTest, BlocksFollowTheOffsetTableInSortedOrder) {
    CORVANE_REQUIRE_TOOL(python, "python3");
    {
        TGazetteerWriter w;
        w.Add(Item("AB", "Łód", "", 0.25, -0.5));
        const QString file = Save(w);
        // A block is the Latin key, the UTF-16 name and the UTF-16 description, each ended by two
        // zero bytes, then x and y as doubles. For AB, Łód and an empty description that is 2 + 6
        // + 0 bytes of text plus 2 + 2 + 2 + 16 = 22, so 30 bytes after the 4-byte offset.
        EXPECT_EQ(QFileInfo(file).size(), 512 + 4 + 30);
        const QJsonObject g = test::DecodeGazetteer(python, file);
        EXPECT_EQ(g["count"].toInt(), 1);
        EXPECT_EQ(g["dataSize"].toInt(), 30);
        const QJsonObject item = g["items"].toArray()[0].toObject();
        EXPECT_EQ(item["offset"].toInt(), 0);
        EXPECT_EQ(item["blockSize"].toInt(), 2 + 6 + 0 + 22);
        EXPECT_EQ(item["latin"].toString(), QStringLiteral("AB"));
        EXPECT_EQ(item["name"].toString(), QStringLiteral("Łód"));
        EXPECT_EQ(item["descr"].toString(), QString());
        EXPECT_EQ(item["x"].toDouble(), 0.25);
        EXPECT_EQ(item["y"].toDouble(), -0.5);
    }
    // Byte order of the ANSI keys: a shorter key before a longer one it begins, Ź (0x8F) after Z.
    TGazetteerWriter w;
    // The items are added out of order. After Sort, the decoded order must be sorted and every
    // block must start exactly where the previous one ends.
    for (const char* latin : {"C", "\x8F", "AB", "A", "B", "Z"})
        w.Add(Item(latin, latin, "opis"));
    w.Sort();
    const QJsonObject g = test::DecodeGazetteer(python, Save(w));
    EXPECT_EQ(g["count"].toInt(), 6);
    EXPECT_TRUE(g["endsWithLastBlock"].toBool());
    QStringList order;
    for (const QJsonValue v : g["items"].toArray()) {
        const QJsonObject item = v.toObject();
        order << item["latin"].toString();
        EXPECT_TRUE(item["inPlace"].toBool()) << item["latin"].toString().toStdString();
    }
    EXPECT_EQ(order, (QStringList{"A", "AB", "B", "C", "Z", "Ź"}));
}

TEST_F(GazetteerTest, SaveTimeIsTheTimeOfSaving) {
    TGazetteerWriter w;
    w.Add(Item("A", "a", "b"));
    // SaveTime stays 0 until a save stamps it. DataSize is 1 + 2 for key A, 2 + 2 for name a, 2 +
    // 2 for description b and 16 for the coordinates, 27 bytes.
    EXPECT_EQ(w.Header().SaveTime, 0);
    const double before = Now();
    TMemStream first(0);
    TMemStream second(0);
    w.SaveToStream(first);
    w.SaveToStream(second);
    EXPECT_GE(w.Header().SaveTime, before);
    EXPECT_LE(w.Header().SaveTime, Now());
    // A second save counts the blocks afresh.
    EXPECT_EQ(w.Header().DataSize, 1 + 2 + 2 + 2 + 2 + 2 + 16);
    // Only the headers carry the stamps, so the streams are compared from byte 512 on. Afterwards
    // the stream is expected just past the header and the one-entry offset table, at 512 + 4.
    EXPECT_EQ(first.Size(), second.Size());
    EXPECT_EQ(std::memcmp(first.Ptr() + 512, second.Ptr() + 512, size_t(first.Size() - 512)), 0);
    EXPECT_EQ(second.Position(), 512 + 4);
}

TEST(Gazetteer, LocaleIdentifiers) {
    EXPECT_EQ(LocaleIdentifier(QLocale(QLocale::Polish, QLocale::Poland)), 0x0415u);
    EXPECT_EQ(LocaleIdentifier(QLocale(QLocale::English, QLocale::UnitedStates)), 0x0409u);
    // German gets no identifier of its own and falls back to the US English value.
    EXPECT_EQ(LocaleIdentifier(QLocale(QLocale::German, QLocale::Germany)), 0x0409u);
    const TScopedFormatSettings polish(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_EQ(TGazetteerWriter().Header().Locale, 0x0415u);
}

TEST(Gazetteer, LatinNamesComeFromTheDisplayNames) {
    const struct {
        const char* Name;
        const char* Transliterated;
        const char* Latin;
    } cases[] = {
        {"Łódź", "Lodz", "LODZ"},
        {"Kraków–Nowa Huta", "Krakow-Nowa Huta", "KRAKOW-NOWA HUTA"},
        {"Zürich", "Zurich", "ZURICH"},
        {"Straße", "Strasse", "STRASSE"},
        {"Ærøskøbing", "Aeroskobing", "AEROSKOBING"},
        {"Москва", "Moskva", "MOSKVA"},
        {"Щецин", "Shchetsin", "SHCHETSIN"},
        {"Україна", "Ukrayina", "UKRAYINA"},
        {"Αθήνα", "Athina", "ATHINA"},
        {"北京 1", " 1", " 1"},
        {"", "", ""},
    };
    // Each Latin key is the upper-cased transliteration. Characters with no transliteration, like
    // the two CJK ones, are dropped, leaving " 1".
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(Transliterate(name), QString::fromUtf8(c.Transliterated)) << c.Name;
        TGazetteerWriter w;
        w.Add({QByteArray(), name, QStringLiteral("d"), {}});
        EXPECT_EQ(w.Items()[0].Latin, QByteArray(c.Latin)) << c.Name;
    }
    // A Latin name given is kept.
    TGazetteerWriter w;
    w.Add(Item("KLUCZ", "Łódź", "d"));
    EXPECT_EQ(w.Items()[0].Latin, QByteArray("KLUCZ"));
    EXPECT_EQ(w.Header().NoRecords, 1);
}

} // namespace
} // namespace corvane
