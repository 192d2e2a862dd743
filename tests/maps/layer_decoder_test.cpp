/*
 * Cross-checks the layer header and objects records against an independent Python reader. Decode
 * writes the shared record-reading prelude, then kLayerDecoder, into a temporary script, writes
 * the bytes beside it and runs python3 with the record path and version. The reader prints one
 * name=value line per header field and one line per object. OurFields builds the same lines from
 * the layer's own getters, so each test compares whole lists, ending with rest=0 to show every
 * byte was consumed. Versions 220 and 221 are both run because they store floating values
 * differently.
 */
#include "graphics/drawable.h"
#include "graphics/line_drawer.h"
#include "layer_fixtures.h"
#include "maps/cloned_layer.h"
#include "record_reader_py.h"
#include "support/tools.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A reader of the layer records written from their tables alone, after kPyRecordReader, with its
// own conversion of the 10-byte extended values: header record without drawers, a clone's master
// index, the objects record with each drawable's flags, keys, drawer position and geometry head.
const char* const kLayerDecoder = R"PY(
version = int(sys.argv[2])

def extended():
    mantissa, top = take('QH')
    exponent = top & 0x7FFF
    value = 0.0 if mantissa == 0 else math.ldexp(float(mantissa), exponent - 16383 - 63)
    return -value if top & 0x8000 else value

def double_field():
    return extended() if version <= 220 else take('d')

def hexdouble(v):
    return struct.pack('<d', v).hex()

out = []
out.append('name=' + wide())
out.append('group=' + wide())
for field in ('visible', 'printable', 'mode', 'scalevisibleon'):
    out.append('%s=%d' % (field, take('i')))
out.append('lo=%d' % take('I'))
out.append('hi=%d' % take('I'))
for field in ('panhide', 'snapbase', 'visibleinlegend', 'imtype'):
    out.append('%s=%d' % (field, take('i')))
out.append('offsetx=' + hexdouble(double_field()))
out.append('offsety=' + hexdouble(double_field()))
out.append('selectioncolor=%06x' % take('I'))
out.append('nodecolor=%06x' % take('I'))
out.append('pointbinding=%d' % take('i'))
out.append('legendheader=' + wide())
out.append('masterindex=%d' % take('i'))

count = take('i')
out.append('objects=%d' % count)
kinds = data[pos:pos + count]
pos += count
for i in range(count):
    flags, keys = take('Ii')
    for k in range(keys):
        kind = take('H')
        if kind != 3:
            raise SystemExit('key kind %d not decoded' % kind)
        take('i')
    fixup = take('i')
    blob_length = take('i')
    blob = data[pos:pos + blob_length]
    pos += blob_length
    imtype, geomflags, np = struct.unpack_from('<xBBxi', blob, 0)
    out.append('object %d: kind=%d flags=%08x keys=%d column=%d row=%d blob=%d imtype=%d np=%d'
               % (i, kinds[i], flags, keys, fixup & 0xFFFF, fixup >> 16, blob_length, imtype, np))
out.append('rest=%d' % (len(data) - pos))
print('\n'.join(out))
)PY";

// The double's raw bytes as hex, so the offset comparison is bit for bit. -1e-300 passed through a
// 10-byte extended field must come back exactly, not merely close. This matches the reader's '<d'
// packing on little-endian hosts.
QString HexDouble(double v) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return QString::fromLatin1(b.toHex());
}

// The same fields as the layer itself knows them.
QStringList OurFields(const TClonedMapLayer& l) {
    // The order must match the reader's print order exactly, since the lists are compared whole.
    QStringList f;
    const TLayerAct& a = l.Act();
    f << QStringLiteral("name=") + l.Name() << QStringLiteral("group=") + l.GroupName();
    f << QStringLiteral("visible=%1").arg(int(a.Visible))
      << QStringLiteral("printable=%1").arg(int(a.Printable))
      << QStringLiteral("mode=%1").arg(int(a.Mode))
      << QStringLiteral("scalevisibleon=%1").arg(int(a.ScaleVisibleOn))
      << QStringLiteral("lo=%1").arg(a.ScaleVisibleLo)
      << QStringLiteral("hi=%1").arg(a.ScaleVisibleHi)
      << QStringLiteral("panhide=%1").arg(int(a.PanHide))
      << QStringLiteral("snapbase=%1").arg(int(l.IsSnapBase))
      << QStringLiteral("visibleinlegend=%1").arg(int(l.VisibleInLegend()))
      << QStringLiteral("imtype=%1").arg(int(l.ImType()));
    f << QStringLiteral("offsetx=") + HexDouble(l.Offset().x)
      << QStringLiteral("offsety=") + HexDouble(l.Offset().y);
    // Six lowercase hex digits match the reader's %06x.
    f << QStringLiteral("selectioncolor=%1").arg(l.SelectionColor, 6, 16, QLatin1Char('0'))
      << QStringLiteral("nodecolor=%1").arg(l.NodeColor, 6, 16, QLatin1Char('0'))
      << QStringLiteral("pointbinding=%1").arg(int(l.PointBinding()))
      << QStringLiteral("legendheader=") + l.LegendBlockHeader
      << QStringLiteral("masterindex=%1").arg(l.MasterIndex());
    f << QStringLiteral("objects=%1").arg(l.ObjCount());
    return f;
}

QStringList Decode(const QByteArray& bytes, int32_t version) {
    const QString python = FindTool(QStringLiteral("python3"));
    QTemporaryDir dir;
    // EXPECT rather than ASSERT because the function returns a value; a failure is recorded and
    // the run goes on.
    EXPECT_TRUE(dir.isValid());
    QFile script(dir.filePath(QStringLiteral("decode.py")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // The prelude must come first because the decoder uses take, wide, data and pos without
    // defining them. The decoder itself turns 10-byte extended values into floats: value =
    // mantissa × 2^(exponent − 16383 − 63), with a 15-bit exponent and the sign in the top bit of
    // the last word.
    script.write(kPyRecordReader);
    script.write(kLayerDecoder);
    script.close();
    QFile record(dir.filePath(QStringLiteral("layer.bin")));
    EXPECT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(bytes);
    record.close();
    // The version is argv[2], which the reader uses to choose extended values (220 and below) or
    // 8-byte doubles.
    const TToolResult r =
        RunTool(python, {script.fileName(), record.fileName(), QString::number(version)});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // trimmed drops the final newline so the list ends without an empty entry.
    return r.Out.trimmed().split(QLatin1Char('\n'));
}

TEST(LayerDecoder, ReadsTheHeaderAsTheLayerDoes) {
    CORVANE_REQUIRE_PYTHON("struct");
    for (const int32_t version : {220, 221}) {
        TClonedMapLayer l;
        l.SetName(QStringLiteral("Cień dróg"));
        l.SetGroupName(QStringLiteral("Sieć\\Drogi"));
        // Every field gets a non-default value. hi is 4000000000, beyond int32, which is why the
        // reader takes it unsigned. The offset y is near the bottom of the double range, and the
        // names are non-ASCII with a backslash in the group.
        l.SetAct(TLayerAct{true, false, lemEDITOBJECT, true, 1000, 4000000000u, true});
        l.IsSnapBase = true;
        l.SetImType(litLINE);
        l.SetOffset({0.1, -1e-300});
        l.SelectionColor = 0x0A0B0C;
        l.LegendBlockHeader = QStringLiteral("Łąki");
        l.SetMasterIndex(4);
        auto s = LayerStreamer(version);
        // A header saved with false carries no drawers, which is the layout the reader expects.
        // With no objects added, the objects record gives objects=0.
        l.SaveHeaderToStreamer(*s, false);
        l.SaveObjectsToStreamer(*s);
        QStringList expected = OurFields(l);
        expected << QStringLiteral("rest=0");
        EXPECT_EQ(Decode(StreamBytes(*s), version), expected) << version;
    }
}

TEST(LayerDecoder, ReadsTheObjectsAsTheLayerWroteThem) {
    CORVANE_REQUIRE_PYTHON("struct");
    for (const int32_t version : {220, 221}) {
        TClonedMapLayer l;
        l.SetImType(litLINE);
        l.SetMasterIndex(1);
        const TArrayOfCoordPoint line{{0, 0}, {0.01, 0.02}, {0.03, 0.01}};
        const TArrayOfCoordPoint ring{{0, 0}, {0, 0.1}, {0.1, 0.1}, {0.1, 0}, {0, 0}};
        l.NewObj(line);
        // Two int32 keys; the reader decodes only key kind 3, one int32 each.
        l.NewObj(ring)->SetId({TVariant(int32_t(12)), TVariant(int32_t(-3))});
        // Auto row 4 appears as row=5: the reader splits the stored position into column (low 16
        // bits) and row (high 16 bits), and both are one-based.
        l.ObjAssignAutoDrawer(1, 4);
        std::vector<std::unique_ptr<TDrawer>> column;
        column.push_back(TLineDrawer::CreateDefault());
        // One manual column with one default line drawer lets the third object point at manual
        // (0,0). That is also written as column 1, row 1.
        l.ManualDrawers().Append(std::move(column));
        TAbstractDrawable* manual = l.NewObj(line);
        manual->SetDrawersOne(l.ManualDrawers().FindItem(0, 0));
        manual->Flags = kFlagManualDrawer | kPropLineColor;
        auto s = LayerStreamer(version);
        l.SaveHeaderToStreamer(*s, false);
        l.SaveObjectsToStreamer(*s);

        QStringList expected = OurFields(l);
        const int rows[] = {1, 5, 1};
        for (int i = 0; i < l.ObjCount(); ++i) {
            const auto& o = dynamic_cast<const TDrawable&>(*l.Obj(i));
            // Each blob is a 56-byte head plus 16 bytes a node: 104 bytes for the 3-node line, 136
            // for the 5-node ring.
            expected << QStringLiteral("object %1: kind=3 flags=%2 keys=%3 column=1 row=%4 "
                                       "blob=%5 imtype=64 np=%6")
                            .arg(i)
                            .arg(o.Flags, 8, 16, QLatin1Char('0'))
                            .arg(o.Id().size())
                            .arg(rows[i])
                            .arg(56 + 16 * o.NP())
                            .arg(o.NP());
        }
        expected << QStringLiteral("rest=0");
        EXPECT_EQ(Decode(StreamBytes(*s), version), expected) << version;
    }
}

} // namespace
