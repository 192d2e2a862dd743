// A command-line driver of the engine that walks the main window's road: load, topology, runs,
// save. For end-to-end tests; not installed.
#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "engine/mobility.h"
#include "engine/session.h"
#include "engine/topology.h"
#include "foundation/core/errors.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "tests/support/driver_options.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace corvane;

namespace {

// Printed after the message of any usage error.
const char* kUsage =
    "usage: corvane-engine COVERAGE.shp [--terminals 0,5,9 | --terminals-by COLUMN=VALUE]...\n"
    "         [--pcr FILE --pcr-column NAME] [--pir COLUMN] [--tm FILE]\n"
    "         [--topology OUT.csv] [--save DIR [--save-paths]]\n"
    "Each --terminals option adds patches to the terminal set and runs; each --terminals-by\n"
    "option makes the set every patch whose COLUMN holds VALUE and runs.\n";

// ByClass picks the form of a run: the listed Patches, or every patch whose Column holds Value.
struct TRunRequest {
    bool ByClass = false;
    TArrayOfInteger Patches;
    QString Column, Value;
};

// An empty string means the option was not given.
struct TOptions {
    QString Coverage;
    std::vector<TRunRequest> Runs;
    QString PcrFile, PcrColumn, PirColumn, TmFile, TopologyCsv, SaveDir;
    bool SavePaths = false;
};

using corvane::testing::EUsage;

// Arguments are read from index 1 on, which skips the program name. Each --terminals and
// --terminals-by appends a run, so runs execute in command-line order. The first non-option
// argument is the coverage; a second one is rejected as unknown.
TOptions ParseArguments(const QStringList& args) {
    TOptions o;
    auto value = [&](int& i) { return corvane::testing::OptionValue(args, i); };
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--terminals")) {
            TRunRequest run;
            // "0,5,9" gives patches 0, 5 and 9, and empty pieces such as in "1,,2" are skipped. A
            // piece like "x" throws a usage error.
            for (const QString& p : value(i).split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                run.Patches.push_back(p.trimmed().toInt(&ok));
                if (!ok)
                    throw EUsage(QStringLiteral("Not a patch number: ") + p);
            }
            o.Runs.push_back(run);
        } else if (a == QLatin1String("--terminals-by")) {
            const QString spec = value(i);
            const qsizetype eq = spec.indexOf(u'=');
            // eq is -1 when there is no '=' and 0 for "=v", so both are rejected. The value may be
            // empty: "cls=" selects column cls with an empty value.
            if (eq <= 0)
                throw EUsage(QStringLiteral("--terminals-by needs COLUMN=VALUE"));
            o.Runs.push_back({true, {}, spec.left(eq), spec.mid(eq + 1)});
        } else if (a == QLatin1String("--pcr")) {
            o.PcrFile = value(i);
        } else if (a == QLatin1String("--pcr-column")) {
            o.PcrColumn = value(i);
        } else if (a == QLatin1String("--pir")) {
            o.PirColumn = value(i);
        } else if (a == QLatin1String("--tm")) {
            o.TmFile = value(i);
        } else if (a == QLatin1String("--topology")) {
            o.TopologyCsv = value(i);
        } else if (a == QLatin1String("--save")) {
            o.SaveDir = value(i);
        } else if (a == QLatin1String("--save-paths")) {
            o.SavePaths = true;
        } else if (a.startsWith(QLatin1String("--")) || !o.Coverage.isEmpty()) {
            throw EUsage(QStringLiteral("Unknown argument: ") + a);
        } else {
            o.Coverage = a;
        }
    }
    // These checks wait until the loop ends because options may come in any order.
    if (o.Coverage.isEmpty())
        throw EUsage(QStringLiteral("No coverage given"));
    if (o.SavePaths && o.SaveDir.isEmpty())
        throw EUsage(QStringLiteral("--save-paths needs --save"));
    return o;
}

// Writes the UTF-8 bytes straight to stdout, followed by a newline.
void Print(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

// Writes one row per connection, taking its length from the border object at the same index k. 17
// significant digits keep the double's full value.
void WriteTopologyCsv(const QString& fileName, const TShapefileTopology& topology,
                      const TMapObjectContainer& borders) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot write ") + fileName);
    QTextStream out(&file);
    out << "Obj1,Obj2,Points,LengthKm\n";
    for (size_t k = 0; k < topology.Cnt.size(); ++k) {
        const auto& c = topology.Cnt[k];
        const auto& line = static_cast<const TGeomObject&>(*borders.Obj(static_cast<int>(k)));
        out << c.ObjIndex1 << ',' << c.ObjIndex2 << ',' << c.Border.size() << ','
            << QString::number(line.LineLength(), 'g', 17) << '\n';
    }
}

// Compares names case-insensitively from index from onward and returns -1 when none matches.
int IndexOf(const TArrayOfString& names, const QString& name, int from) {
    for (int i = from; i < static_cast<int>(names.size()); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Drive(const TOptions& o) {
    TMapObjectContainer shp, borders, orphans, nodes, paths;
    auto factory = [] { return std::make_unique<TGeomObject>(); };
    TEngineSession session({shp, borders, orphans, nodes, paths, factory, factory});
    try {
        session.LoadCoverage(o.Coverage);
    } catch (...) {
        throw Exception(QStringLiteral("Cannot load coverage. ") + DescribeCurrentException().Msg);
    }
    // Topology is built after loading; this poll waits for it, and FinishTopology must come only
    // afterwards.
    while (!session.TopologyReady())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    try {
        if (!session.FinishTopology())
            throw Exception(QStringLiteral("Cannot build topology. "));
    } catch (const EEngine& e) {
        throw Exception(QStringLiteral("Cannot build topology. ") + e.Message());
    }
    const TShapefile& coverage = *session.Shapefile();
    const TShapefileTopology& topology = *session.Topology();
    if (!o.TopologyCsv.isEmpty())
        WriteTopologyCsv(o.TopologyCsv, topology, borders);

    TMobilityDef def = session.MobilityDef();
    if (!o.PcrFile.isEmpty()) {
        def.UsePCR = true;
        def.PCRFilename = o.PcrFile;
        if (!o.PcrColumn.isEmpty()) {
            const TMobilityTable table(o.PcrFile, coverage, 1.0);
            // The search starts at column 1 and the stored index is one less, so a match at table
            // column 3 gives PCRColumn 2.
            const int column = IndexOf(table.ColumnNames, o.PcrColumn, 1);
            if (column < 0)
                throw Exception(QStringLiteral("No value column ") + o.PcrColumn + " in " +
                                o.PcrFile);
            def.PCRColumn = column - 1;
        }
    }
    if (!o.PirColumn.isEmpty()) {
        def.UsePIR = true;
        def.PIRColumn = coverage.ColByName(o.PirColumn);
        if (def.PIRColumn < 0)
            throw Exception(QStringLiteral("No coverage column ") + o.PirColumn);
    }
    if (!o.TmFile.isEmpty()) {
        def.UseTM = true;
        def.CTMFilename = o.TmFile;
    }
    session.SetMobilityDef(def);

    // For each run, the terminals are selected, then StartRun, a poll until completion, and
    // FinishRun, in that order.
    for (const TRunRequest& run : o.Runs) {
        if (run.ByClass) {
            const int column = coverage.ColByName(run.Column);
            if (column < 0)
                throw Exception(QStringLiteral("No coverage column ") + run.Column);
            bool found = false;
            // Values are matched by their text form, and the first match's original variant is
            // passed on.
            for (const TVariant& v : coverage.UniqueValues(column))
                if (VariantToText(v, QString()) == run.Value) {
                    session.SelectTerminalsByClass(column, v);
                    found = true;
                    break;
                }
            if (!found)
                throw Exception(QStringLiteral("Column ") + run.Column +
                                QStringLiteral(" has no value ") + run.Value);
        } else {
            session.IncludeTerminals(run.Patches);
        }
        session.StartRun();
        while (!session.RunCompleted())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        session.FinishRun();
    }
    for (const QString& line : session.Log())
        Print(line);
    // The summed neighbour-list sizes are halved for the printout: two patches listing each other
    // give 2, printed as 1.
    int adjacentPairs = 0;
    for (const auto& neighbours : topology.Adj)
        adjacentPairs += static_cast<int>(neighbours.size());
    Print(QStringLiteral("Patches %1, connections %2, adjacent pairs %3, orphan points %4, "
                         "solitary patches %5")
              .arg(coverage.RowCount)
              .arg(topology.Cnt.size())
              .arg(adjacentPairs / 2)
              .arg(topology.OrphPts.size())
              .arg(session.CountSolitaryObjects()));
    if (!o.SaveDir.isEmpty()) {
        // Any failure message makes main print it and exit with 1.
        const QStringList failures = session.SaveResults(o.SaveDir, true, o.SavePaths);
        if (!failures.isEmpty())
            throw Exception(failures.join(u'\n'));
    }
    return 0;
}

} // namespace

// Exit codes are 0 on success, 2 for a usage error (printed with the usage text), and 1 for any
// other exception.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return Drive(ParseArguments(app.arguments()));
    } catch (const EUsage& e) {
        std::fprintf(stderr, "%s\n%s", e.what(), kUsage);
        return 2;
    } catch (...) {
        std::fprintf(stderr, "%s\n", DescribeCurrentException().Msg.toUtf8().constData());
        return 1;
    }
}
