/*
 * Runs the corvane-draw driver as a child process and checks what it writes with external tools:
 * identify, tiffinfo, listgeo and gdalinfo. RunDraw finds the driver in the same directory as the
 * running test program, with an optional environment. Before using a tool, each test first
 * requires it through CORVANE_REQUIRE_TOOL. The tests cover running with no display, image size
 * and depth per format, GeoTIFF georeferencing, and exit codes and messages on errors.
 */
#include "support/tools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using corvane::testing::RunTool;
using corvane::testing::TToolResult;

namespace {

// The driver built beside this test program.
TToolResult RunDraw(const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment()) {
    // /proc/self/exe links to the running test program on Linux, and its directory is searched for
    // the driver.
    const QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return RunTool(dir + QStringLiteral("/corvane-draw"), args, QString(), {}, env);
}

} // namespace

// The driver only writes a file: it needs no display, nor a platform chosen for it.
TEST(CorvaneDrawTest, DrawsWithoutADisplay) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page.png"));
    const TToolResult r =
        RunDraw({QStringLiteral("--out"), out}, corvane::testing::WithoutDisplay());
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_GT(QFileInfo(out).size(), 0);
}

TEST(CorvaneDrawTest, SamplePageInEveryFormatReadByOtherPrograms) {
    CORVANE_REQUIRE_TOOL(identify, "identify");
    QTemporaryDir dir;
    struct TCase {
        const char* File;
        QStringList Options;
        const char* Expected; // identify's "%m %w %h %z"
    } cases[] = {{"page.png", {}, "PNG 756 907 8"},
                 {"page.jpg", {"--dpi", "120"}, "JPEG 945 1134 8"},
                 {"page1.bmp", {"--bits", "1"}, "BMP3 756 907 1"},
                 {"page4.bmp", {"--bits", "4"}, "BMP3 756 907 4"},
                 {"page8.bmp", {"--bits", "8"}, "BMP3 756 907 8"},
                 {"page.bmp", {}, "BMP3 756 907 8"}};
    for (const TCase& c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.File));
        const TToolResult r = RunDraw(QStringList{QStringLiteral("--out"), out} + c.Options);
        ASSERT_EQ(r.ExitCode, 0) << c.File << ": " << r.Err.toStdString();
        EXPECT_EQ(RunTool(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h %z"), out})
                      .Out.trimmed(),
                  QString::fromLatin1(c.Expected))
            << c.File;
    }
    // The page is not blank: many colours at 24 bits.
    const QString colours = RunTool(identify, {QStringLiteral("-format"), QStringLiteral("%k"),
                                               dir.filePath(QStringLiteral("page.png"))})
                                .Out.trimmed();
    // %k counts distinct colours.
    EXPECT_GT(colours.toInt(), 20);
}

TEST(CorvaneDrawTest, GeoTiffPageReadByTiffinfoListgeoAndGdalinfo) {
    CORVANE_REQUIRE_TOOL(tiffinfo, "tiffinfo");
    CORVANE_REQUIRE_TOOL(listgeo, "listgeo");
    CORVANE_REQUIRE_TOOL(gdalinfo, "gdalinfo");
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.tif"));
    const QString geo = dir.filePath(QStringLiteral("geo.tif"));
    ASSERT_EQ(
        RunDraw({QStringLiteral("--out"), plain, QStringLiteral("--bits"), QStringLiteral("8")})
            .ExitCode,
        0);
    ASSERT_EQ(RunDraw({QStringLiteral("--out"), geo, QStringLiteral("--dpi"), QStringLiteral("254"),
                       QStringLiteral("--geotiff")})
                  .ExitCode,
              0);
    // Both streams are joined so the check below also catches warnings tiffinfo writes to stderr.
    const QString info = RunTool(tiffinfo, {plain}).Out + RunTool(tiffinfo, {plain}).Err;
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 756 Image Length: 907")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("palette color")));
    EXPECT_FALSE(info.contains(QStringLiteral("Warning"))) << info.toStdString();
    EXPECT_FALSE(RunTool(listgeo, {plain}).Out.contains(QStringLiteral("GTModelTypeGeoKey")));

    const QString keys = RunTool(listgeo, {geo}).Out;
    EXPECT_TRUE(keys.contains(QStringLiteral("ProjectedCSTypeGeoKey (Short,1): User-Defined")))
        << keys.toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("ProjScaleAtNatOriginGeoKey (Double,1): 0.9993")));
    // 254 dpi is 0.1 mm a pixel; at 1:10 000 a pixel is 1 m and the centre is the origin.
    const QString g = RunTool(gdalinfo, {geo}).Out;
    EXPECT_TRUE(g.contains(QStringLiteral("Size is 2000, 2400"))) << g.toStdString();
    EXPECT_TRUE(g.contains(QStringLiteral("Pixel Size = (1.000000000000000,-1.000000000000000)")));
    const QRegularExpressionMatch origin =
        QRegularExpression(QStringLiteral("Origin = \\(([-0-9.]+),([-0-9.]+)\\)")).match(g);
    ASSERT_TRUE(origin.hasMatch());
    // With the centre pixel (1000, 1200) tied to (0, 0) and 1 m pixels, the top-left corner lies
    // 1000 m left and 1200 m up.
    EXPECT_NEAR(origin.captured(1).toDouble(), -1000, 1e-6);
    EXPECT_NEAR(origin.captured(2).toDouble(), 1200, 1e-6);
}

TEST(CorvaneDrawTest, ErrorsExitNonZeroWithTheirMessage) {
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("page.gif"));
    const TToolResult r = RunDraw({QStringLiteral("--out"), gif});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Unknown image format"))) << r.Err.toStdString();
    // The format is rejected before drawing, so no file is created.
    EXPECT_FALSE(QFileInfo::exists(gif));
    // Without --out the parser fails on the missing --out before looking at --bits. Either way it
    // is a usage error, code 2.
    EXPECT_EQ(RunDraw({QStringLiteral("--bits"), QStringLiteral("3")}).ExitCode, 2);
    EXPECT_EQ(RunDraw({QStringLiteral("--out"), gif, QStringLiteral("--dpi"), QStringLiteral("x")})
                  .ExitCode,
              2);
}
