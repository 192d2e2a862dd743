/*
 * Checks that a Python reader built only from the map file's layout reads the same fields as the
 * map driver's `--dump`. The test writes the shared record reader and the decoder script into a
 * temporary directory. It fills the result template with objects, a clone and a bookmark, and
 * saves it. Then it runs the script on both the template built beside the test program and the
 * saved map. Each time the script's output must equal the dump once the dump's object counts are
 * removed. The test needs a `python3` that has `struct`.
 */
#include "foundation/core/numeric.h"
#include "maps/cloned_layer.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "maps/result_map_template.h"
#include "record_reader_py.h"
#include "support/tools.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A reader of the map file written from its tables alone, after kPyRecordReader, with its own
// conversion of the 10-byte extended values; it prints what the driver's dump prints, but the
// object counts.
const char* const kDecoder = R"PY(

def extended():
    global pos
    mantissa, top = struct.unpack_from('<QH', data, pos)
    pos += 10
    sign = -1.0 if top & 0x8000 else 1.0
    exponent = top & 0x7FFF
    if exponent == 0 and mantissa == 0:
        return 0.0 * sign
    return sign * mantissa * 2.0 ** (exponent - 16383 - 63)

def g(x):
    return '%.17g' % x

version = int(data[6:16].split(b'\0')[0])
size = struct.unpack_from('<i', data, 16)[0]
print('version %d' % version)
print('size %d' % size)
print('complete %d' % data[36])
assert size == len(data)

pos = 512
kind = take('i')
assert kind == 0
scale = extended()
extended(); extended(); extended()          # k factor, false centre
wide(); take('i'); take('i')                # control points: file, auto-load, shown
take('i'); take('i'); points = take('i')    # block version, order, count
for _ in range(points):
    wide(); extended(); extended(); extended(); extended()
short = wide()
params = [wide() for _ in range(take('i'))]
wide(); extended(); extended()              # ellipsoid
print('projection %s %s' % (short, ' '.join(params)))
print('scale %s' % g(scale))
limits = take('dddd')
print('limits %s' % ' '.join(g(x) for x in limits))
scroll = take('i')
take('i')
pool = sorted(take('i') for _ in range(take('i')))
extended(); extended()
bookmarks = take('i')
for _ in range(bookmarks):
    wide(); extended(); take('dd'); take('BBBB'); take('ii')
x1, y1, x2, y2 = take('iiii')
if y1 > y2:
    y1, y2 = y2, y1
auto = take('i')
print('frame %d %d %d %d auto %d' % (x1, y1, x2, y2, auto))
print('scroll mode %d' % scroll)
print('scale pool %s' % ' '.join(str(s) for s in pool))
print('bookmarks %d' % bookmarks)
wide(); wide(); take('i'); wide(); take('ii')
n = take('i')
print('layers %d' % n)
kinds = [take('i') for _ in range(n)]
places = [take('ii') for _ in range(n)]
for i, (k, (start, length)) in enumerate(zip(kinds, places)):
    assert start + length <= len(data)
    pos = start
    name = wide()
    wide()
    take('iiiiIIi')
    take('ii')
    print('layer %d kind %d name "%s" imtype %d' % (i + 1, k, name, take('i')))
)PY";

// Finds the driver in the directory of the running test executable, by following the
// `/proc/self/exe` link, so the driver has to be built beside the test.
TToolResult RunDecoderDriver(const QStringList& args) {
    const QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return RunTool(dir + QStringLiteral("/corvane-map"), args);
}

// The driver's dump without the object counts, which the decoder does not read.
QString DumpWithoutCounts(const QString& map) {
    // A failed dump is reported here, but its output is still returned, so the comparison in the
    // test also fails and shows what was printed.
    const TToolResult r = RunDecoderDriver({map, QStringLiteral("--dump")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QString out = r.Out;
    // The dump ends each layer line with " objects N", while the decoder stops after imtype;
    // dropping that part lets both outputs match line for line.
    out.remove(QRegularExpression(QStringLiteral(" objects \\d+")));
    return out;
}

TEST(MapDecoder, AnIndependentReaderSeesTheSameFields) {
    CORVANE_REQUIRE_PYTHON("struct");
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("decode.py"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPyRecordReader);
        f.write(kDecoder);
    }
    const QString exeDir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    const QString built =
        exeDir + QStringLiteral("/") + QString::fromLatin1(kResultMapTemplateName);

    // A map with objects, a clone, bookmarks and another projection.
    std::unique_ptr<TMap> m = MakeResultMapTemplate();
    // The pool is given out of order and the decoder sorts what it reads, so the dump has to print
    // the pool sorted for the two outputs to agree.
    m->SetScalePool({75000, 20000, 1000000});
    // The y corners are passed as 300 then -200; the decoder swaps them when the first is larger,
    // so the dump must also print the frame with its y values ordered.
    m->SetFrameRect(-500, 300, 800, -200);
    // Layer 1 of the template is its `#shp` range layer, which is what the static cast relies on.
    auto* shp = static_cast<TRangeMapLayer*>(m->GetLayer(1));
    for (int i = 0; i < 4; ++i) {
        // Four small closed squares, one per degree of longitude from 15 to 18 at latitude 50,
        // given in radians as `NewObj` takes them.
        const double x = DegToRad(15 + i), y = DegToRad(50);
        shp->NewObj({{x, y}, {x + 0.01, y}, {x + 0.01, y + 0.01}, {x, y}});
    }
    auto clone = std::make_unique<TClonedMapLayer>();
    // A name with letters outside ASCII, so the decoder's string reading and the dump must print
    // the same text.
    clone->SetName(QStringLiteral("Cień obszarów"));
    clone->SetMaster(shp);
    m->AddLayer(std::move(clone));
    // The decoder skips each bookmark's fields and prints only how many there are, so one bookmark
    // with every flag set checks that the skip lengths are right.
    m->AddBookmark({QStringLiteral("Gdańsk"), 25000, {0.32, 0.95}, true, true, true, true, 1, 2});
    const QString saved = dir.filePath(QStringLiteral("saved.tlw"));
    m->SaveAs(saved);

    // Both the prebuilt template and the freshly saved map go through the same comparison, and
    // `SCOPED_TRACE` names the one that differs.
    for (const QString& map : {built, saved}) {
        SCOPED_TRACE(map.toStdString());
        // The script gets the map path as its only argument; a non-zero exit, such as a failed
        // `assert` on the size or a layer block past the end, stops this map's check.
        const TToolResult py = RunTool(FindTool(QStringLiteral("python3")), {script, map});
        ASSERT_EQ(py.ExitCode, 0) << py.Err.toStdString();
        EXPECT_EQ(py.Out, DumpWithoutCounts(map));
    }
}

} // namespace
