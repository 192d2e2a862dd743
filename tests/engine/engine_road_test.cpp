/*
 * Runs the corvane-engine driver as a separate process on small coverages written by
 * WriteCoverage. It checks the exit code, the standard output, the topology CSV and, where ogrinfo
 * is present, the saved shapefiles. RunDriver looks for the driver beside the test executable.
 * Helpers shift rings into degrees, strip the lengths from topology rows and parse ogrinfo
 * listings into field maps. Expected weights are recomputed in the test from the border lengths
 * the driver itself wrote.
 */
#include "coverage_files.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <cmath>
#include <map>

using namespace corvane;
using namespace corvane::test;
using corvane::testing::TXY;

namespace {

using TDriverResult = corvane::testing::TToolResult;

// The driver built beside this test program.
TDriverResult RunDriver(const QStringList& args) {
    // On Linux /proc/self/exe links to the running test binary; the driver is looked up in that
    // binary's directory.
    const QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return corvane::testing::RunTool(dir + QStringLiteral("/corvane-engine"), args);
}

QStringList ReadLines(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

std::vector<TXY> Ring(std::initializer_list<TXY> points) {
    return points;
}

// Each shape shifted to lie in geographic degrees.
std::vector<TXY> At(std::vector<TXY> ring) {
    for (TXY& p : ring) {
        p.x += 19;
        p.y += 50;
    }
    return ring;
}

// The connections of the topology file without their lengths.
QStringList Connections(const QString& csv) {
    QStringList rows;
    const QStringList lines = ReadLines(csv);
    // Row 0 is the header; section keeps fields 0 to 2, so a row "0,1,2,222.4" becomes "0,1,2".
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows << lines[i].section(u',', 0, 2);
    return rows;
}

QString SummaryLine(const QString& out) {
    // Returns the first line starting with "Patches ", or an empty string if none does.
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(QLatin1String("Patches ")))
            return line;
    return {};
}

} // namespace

TEST(EngineRoadTest, TopologyOfSmallCoverages) {
    // In the T-junction, patch 0 is a 1×2 rectangle with an extra vertex at (1, 1) on its east
    // side, so it shares two points with each of patches 1 and 2, which share two with each other.
    // The island's shared border is a closed ring and counts five points. Squares meeting only at
    // a corner share no border. A ring that starts at (1, 0.5) inside the shared edge still shares
    // its three points.
    struct {
        const char* what;
        TCoverageSpec spec;
        QStringList connections;
        QString summary;
    } cases[] = {
        {"T-junction",
         {{At(Ring({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {0, 0}})),
           At(Ring({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}})),
           At(Ring({{1, 0}, {1, 1}, {2, 1}, {2, 0}, {1, 0}}))},
          {{"A", 'N', 2}},
          {{"1"}, {"2"}, {"3"}}},
         {"0,1,2", "0,2,2", "1,2,2"},
         "Patches 3, connections 3, adjacent pairs 3, orphan points 4, solitary patches 0"},
        {"island in a hole",
         {{At(Ring(
               {{0, 0}, {0, 3}, {3, 3}, {3, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}})),
           At(Ring({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}))},
          {{"A", 'N', 2}},
          {{"1"}, {"2"}},
          {{0, 5}, {}}},
         {"0,1,5"},
         "Patches 2, connections 1, adjacent pairs 1, orphan points 4, solitary patches 0"},
        {"corner touch and a null shape",
         {{At(Square(0, 0)), {}, At(Square(1, 1))}, {{"A", 'N', 2}}, {{"1"}, {"2"}, {"3"}}},
         {},
         "Patches 3, connections 0, adjacent pairs 0, orphan points 6, solitary patches 3"},
        {"ring starting in a shared border",
         {{At(Ring({{1, 0.5}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0.5}})),
           At(Ring({{1, 0}, {1, 0.5}, {1, 1}, {2, 1}, {2, 0}, {1, 0}}))},
          {{"A", 'N', 2}},
          {{"1"}, {"2"}}},
         {"0,1,3"},
         "Patches 2, connections 1, adjacent pairs 1, orphan points 4, solitary patches 0"},
    };
    for (const auto& c : cases) {
        // Each case writes into its own directory, so one case's files cannot feed the next.
        QTemporaryDir dir;
        const QString shp = WriteCoverage(dir.path(), "cov", c.spec);
        const QString csv = dir.filePath("topo.csv");
        const TDriverResult r = RunDriver({shp, "--topology", csv});
        ASSERT_EQ(r.ExitCode, 0) << c.what << ": " << r.Err.toStdString();
        EXPECT_EQ(ReadLines(csv).value(0), "Obj1,Obj2,Points,LengthKm") << c.what;
        EXPECT_EQ(Connections(csv), c.connections) << c.what;
        EXPECT_EQ(SummaryLine(r.Out), c.summary) << c.what;
        EXPECT_TRUE(r.Out.contains("Topology finished in ")) << c.what;
    }
}

TEST(EngineRoadTest, ErrorsStopTheDriver) {
    QTemporaryDir dir;
    // A missing coverage fails with "Cannot load coverage. " at the start of standard error.
    TDriverResult r = RunDriver({dir.filePath("missing.shp")});
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_TRUE(r.Err.startsWith("Cannot load coverage. ")) << r.Err.toStdString();
    const QString shp = WriteCoverage(
        dir.path(), "two", {{At(Square(0, 0)), At(Square(1, 0))}, {{"A", 'N', 2}}, {{"1"}, {"2"}}});
    // A two-patch coverage has no patch 7, and the error must name the bad index.
    r = RunDriver({shp, "--terminals", "0,7"});
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_TRUE(r.Err.contains("7")) << r.Err.toStdString();
    // A transfer-matrix file that does not exist also fails the run.
    r = RunDriver({shp, "--tm", dir.filePath("none.txt"), "--terminals", "0,1"});
    EXPECT_NE(r.ExitCode, 0);
    r = RunDriver({shp, "--bogus"});
    // An unknown option exits with exactly code 2.
    EXPECT_EQ(r.ExitCode, 2);
}

namespace {

// A 2 × 2 grid of 1° squares: 0 south-west, 1 south-east, 2 north-west, 3 north-east.
QString WriteGrid(const QString& folder) {
    // CLASS is 2 for patches 0 and 2, which the --terminals-by CLASS=2 option selects; RES carries
    // one decimal.
    return WriteCoverage(folder, "grid",
                         {{At(Square(0, 0)), At(Square(1, 0)), At(Square(0, 1)), At(Square(1, 1))},
                          {{"CLASS", 'N', 3}, {"RES", 'N', 5, 1}},
                          {{"2", "1.5"}, {"10", "2.0"}, {"2", "0.5"}, {"5", "1.0"}}});
}

// The features of ogrinfo -al as maps of field name to value text.
std::vector<std::map<QString, QString>> OgrFeatures(const QString& ogrinfo, const QString& file,
                                                    QString* err) {
    QProcess p;
    p.start(ogrinfo, {"-al", "-q", file});
    // Waits up to 60 seconds; standard error is handed back so the caller can require it to be
    // empty.
    p.waitForFinished(60000);
    *err = QString::fromUtf8(p.readAllStandardError());
    std::vector<std::map<QString, QString>> features;
    // Matches lines such as "  CLASS (Integer) = 2": capture 1 is the field name and capture 3 the
    // value text.
    const QRegularExpression field(QStringLiteral("^\\s+(\\w+) \\((\\w+)\\) = (.*)$"));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        // Each "OGRFeature" line starts a new map; field lines before the first feature are
        // ignored.
        if (line.startsWith(QLatin1String("OGRFeature")))
            features.emplace_back();
        const auto m = field.match(line);
        if (m.hasMatch() && !features.empty())
            features.back()[m.captured(1)] = m.captured(3);
    }
    return features;
}

} // namespace

TEST(EngineRoadTest, RunsAndSaveCheckedByOgrinfo) {
    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    QTemporaryDir dir;
    const QString shp = WriteGrid(dir.path());
    const QString csv = dir.filePath("topo.csv");
    QDir(dir.path()).mkdir("out");
    // The two terminal sets make two runs: run 1 uses the manual terminals 0 and 3, run 2 the
    // patches whose CLASS is 2, namely 0 and 2.
    const TDriverResult r =
        RunDriver({shp, "--terminals", "0,3", "--terminals-by", "CLASS=2", "--topology", csv,
                   "--save", dir.filePath("out"), "--save-paths"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("Terminal Set manual: 2 objects"));
    EXPECT_TRUE(r.Out.contains("Terminal Set by column CLASS value 2: 2 objects"));
    EXPECT_TRUE(r.Out.contains("Travel Matrix from steps+border factor"));

    // Border lengths from the topology file; weights 1 - (1/L) / S.
    std::map<QString, double> length;
    double s = 0;
    const QStringList lines = ReadLines(csv);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        length[f[0] + "-" + f[1]] = f[3].toDouble();
        // S sums 1/L over all four connections; a short border has a large 1/L and therefore a
        // smaller weight.
        s += 1 / f[3].toDouble();
    }
    ASSERT_EQ(length.size(), 4u);
    // The 0–1 border runs along a meridian for 1° of latitude, 111.195 km. The 0–2 border lies
    // along 51° N, so its degree of longitude shrinks by cos 51°, checked with a looser tolerance.
    EXPECT_NEAR(length["0-1"], 111.195, 0.001);
    EXPECT_NEAR(length["0-2"], 111.195 * std::cos(51 * M_PI / 180), 0.05);
    auto w = [&](const char* pair) { return 1 - (1 / length[pair]) / s; };

    QString err;
    const auto results = OgrFeatures(ogrinfo, dir.filePath("out/grid Results.shp"), &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_EQ(results.size(), 4u);
    // The results file keeps the coverage's columns and adds td, smstpw and smstps, each suffixed
    // with the run number.
    for (const char* name :
         {"CLASS", "RES", "td1", "td2", "smstpw1", "smstpw2", "smstps1", "smstps2"})
        EXPECT_TRUE(results[0].count(name)) << name;
    // Run 1: terminals 0 and 3, one path of two steps through 1 or 2.
    const double run1 = std::min(w("0-1") + w("1-3"), w("0-2") + w("2-3"));
    EXPECT_EQ(results[0].at("td1"), "1");
    EXPECT_EQ(results[3].at("td1"), "1");
    EXPECT_NEAR(results[0].at("smstpw1").toDouble(), run1, 1e-12);
    EXPECT_EQ(results[0].at("smstps1"), "2");
    // A patch that ends no path is saved with 1e19 and 0 steps.
    const int notEnd = results[1].at("td1") == "1" ? 2 : 1;
    EXPECT_EQ(results[notEnd].at("smstpw1").toDouble(), 1e19);
    EXPECT_EQ(results[notEnd].at("smstps1"), "0");
    // Run 2: terminals 0 and 2 (class 2), joined directly.
    EXPECT_EQ(results[0].at("td2"), "1");
    EXPECT_EQ(results[2].at("td2"), "1");
    EXPECT_EQ(results[1].at("td2"), "0");
    EXPECT_NEAR(results[2].at("smstpw2").toDouble(), w("0-2"), 1e-12);
    EXPECT_EQ(results[2].at("smstps2"), "1");

    // Run 2's path layer holds one line, from patch 0 to patch 2.
    const auto paths = OgrFeatures(ogrinfo, dir.filePath("out/grid MST Run 2.shp"), &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].at("No"), "0");
    EXPECT_EQ(paths[0].at("Obj1"), "0");
    EXPECT_EQ(paths[0].at("Obj2"), "2");
    EXPECT_NEAR(paths[0].at("Weight").toDouble(), w("0-2"), 1e-12);
    EXPECT_EQ(paths[0].at("No_Steps"), "1");
}

TEST(EngineRoadTest, MobilityRules) {
    QTemporaryDir dir;
    const QString shp = WriteGrid(dir.path());
    const QString pcr = dir.filePath("pcr.txt");
    // The wet value of class 10 is written with a decimal comma, "2,5", and a blank line ends the
    // file.
    corvane::testing::WriteFileBytes(pcr, "class\tdry\twet\n2\t1\t4\n10\t3\t2,5\n5\t1.5\t1\n\n");
    const QString tm = dir.filePath("tm.txt");
    corvane::testing::WriteFileBytes(tm,
                                     "CLASS\t2\t5\t10\n2\t0\t2\t1\n5\t0\t0\t0.5\n10\t0\t0\t0\n");
    // --pcr with --pcr-column picks the wet resistances, --pir adds the RES column, and --tm
    // supplies the class-to-class matrix.
    const TDriverResult r = RunDriver({shp, "--pcr", pcr, "--pcr-column", "wet", "--pir", "RES",
                                       "--tm", tm, "--terminals", "0,1"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("Travel Matrix from Mobility " + pcr +
                               ", column \"wet\" AND "
                               "shapefile column \"RES\" AND " +
                               tm))
        << r.Out.toStdString();
    // Patches 0 (class 2, wet 4, RES 1.5) and 1 (class 10, wet 2.5, RES 2): ((4 + 2.5) / 2 +
    // (1.5 + 2) / 2) · 1 = 5.
    EXPECT_TRUE(r.Out.contains("1\t5\t5\t0")) << r.Out.toStdString();
}
