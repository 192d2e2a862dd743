// A command-line driver of the map file: prints a map's header and layers, or writes it back.
// For tests; not installed.
#include "foundation/core/errors.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/projections/projection.h"
#include "foundation/text/text_codec.h"
#include "maps/layer_registry.h"
#include "maps/map.h"
#include "tests/support/offscreen.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

using namespace corvane;

namespace {

const char* kUsage =
    "usage: corvane-map MAP.tlw [--password P] (--dump | --save OUT.tlw | --export "
    "OUT.EXT [--dpi N])\n"
    "EXT chooses the output: .png, .jpg, .bmp, .tif (GeoTIFF), .emf.\n";

class EUsage : public Exception {
public:
    using Exception::Exception;
};

struct TOptions {
    QString Map;
    QByteArray Password;
    bool Dump = false;
    QString SaveTo;
    QString ExportTo;
    int Dpi = 96;
};

TOptions ParseArguments(const QStringList& args) {
    TOptions o;
    auto value = [&](qsizetype& i) {
        if (i + 1 >= args.size())
            throw EUsage(args[i] + QStringLiteral(" needs a value"));
        return args[++i];
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--password")
            // Bytes as the file keeps its texts, so that Polish letters match.
            o.Password = EncodeAnsi(value(i));
        else if (a == u"--dump")
            o.Dump = true;
        else if (a == u"--save")
            o.SaveTo = value(i);
        else if (a == u"--export")
            o.ExportTo = value(i);
        else if (a == u"--dpi") {
            bool ok = false;
            o.Dpi = value(i).toInt(&ok);
            if (!ok || o.Dpi < 1)
                throw EUsage(QStringLiteral("--dpi needs a positive whole number"));
        } else if (a.startsWith(u"--") || !o.Map.isEmpty())
            throw EUsage(QStringLiteral("unexpected argument ") + a);
        else
            o.Map = a;
    }
    if (o.Map.isEmpty() || int(o.Dump) + int(!o.SaveTo.isEmpty()) + int(!o.ExportTo.isEmpty()) != 1)
        throw EUsage(QStringLiteral("give a map and one of --dump, --save, --export"));
    return o;
}

QString Number(double v) {
    return QString::number(v, 'g', 17);
}

void Print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

void Dump(const TMap& map, const QString& fileName) {
    QFile f(fileName);
    QByteArray header;
    if (f.open(QIODevice::ReadOnly))
        header = f.read(kMapFileHeaderSize);
    int32_t size = 0;
    if (header.size() >= 20)
        std::memcpy(&size, header.constData() + 16, sizeof size);
    Print(QStringLiteral("version %1").arg(map.Version()));
    Print(QStringLiteral("size %1").arg(size));
    Print(QStringLiteral("complete %1").arg(header.size() > 36 ? int(header[36]) : -1));
    const TGeneralTransform& t = map.Projection();
    if (const auto* p = dynamic_cast<const TProjection*>(&t)) {
        QStringList params;
        for (int n = 1; n <= p->GetNoParams(); ++n)
            params << p->GetParam(n);
        Print(QStringLiteral("projection %1 %2").arg(p->GetShortName(), params.join(u' ')));
    } else {
        Print(QStringLiteral("projection polynomial"));
    }
    Print(QStringLiteral("scale %1").arg(Number(t.Scale())));
    const TDoubleBox& g = map.GeoLimits();
    Print(QStringLiteral("limits %1 %2 %3 %4")
              .arg(Number(g.P1.x), Number(g.P1.y), Number(g.P2.x), Number(g.P2.y)));
    const TIntBox& fr = map.FrameRect();
    Print(QStringLiteral("frame %1 %2 %3 %4 auto %5")
              .arg(fr.P1.x)
              .arg(fr.P1.y)
              .arg(fr.P2.x)
              .arg(fr.P2.y)
              .arg(map.FrameRectAuto() ? 1 : 0));
    Print(QStringLiteral("scroll mode %1").arg(int(map.ScrollMode())));
    QStringList pool;
    for (int32_t s : map.ScalePool())
        pool << QString::number(s);
    Print(QStringLiteral("scale pool %1").arg(pool.join(u' ')));
    Print(QStringLiteral("bookmarks %1").arg(map.Bookmarks().size()));
    Print(QStringLiteral("layers %1").arg(map.NoLayers()));
    for (int n = 1; n <= map.NoLayers(); ++n) {
        const TMapLayer* l = map.GetLayer(n);
        Print(QStringLiteral("layer %1 kind %2 name \"%3\" imtype %4 objects %5")
                  .arg(n)
                  .arg(int(SignatureFromLayerClass(*l)))
                  .arg(l->Name())
                  .arg(int(l->ImType()))
                  .arg(l->ObjCount()));
    }
    for (const QString& line : map.ErrorReport)
        Print(QStringLiteral("error ") + line);
}

} // namespace

int main(int argc, char** argv) {
    // Every mode reads and writes files only: no display is needed, so none is asked for.
    corvane::testing::UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    try {
        const TOptions o = ParseArguments(app.arguments());
        TMap map;
        map.Pass = o.Password;
        map.Load(o.Map, false);
        if (o.Dump)
            Dump(map, o.Map);
        else if (!o.SaveTo.isEmpty())
            map.SaveAs(o.SaveTo);
        else if (o.ExportTo.endsWith(u".emf", Qt::CaseInsensitive))
            map.VectorExport(o.ExportTo, {}, o.Dpi / 254.0, true, 0);
        else
            map.RasterExport(o.ExportTo, {}, o.Dpi, 24, 90, true);
        return 0;
    } catch (const EUsage& e) {
        std::fprintf(stderr, "%s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
