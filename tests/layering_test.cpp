/*
 * Checks that the source tree keeps its layering by reading the #include lines of every top-level
 * source folder. Each include is judged against three rules: which room may include which other
 * room, which folders may use Qt Gui, Widgets and PrintSupport, and that foundation's
 * sub-libraries never include one another in a cycle. SourceFolders picks the folders, IncludesOf
 * reads their includes, and LayeringFaults turns each broken rule into one text line. One test
 * runs this on a tree written into a temporary directory and compares the sorted lines; the other
 * runs it on the real tree and expects none.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The rooms of the house and the rooms each may include besides its own. The generic widgets stand
// beside the framework: they reuse no map, so the map view and the windows build on both.
const QHash<QString, QStringList> kRooms = {
    {u"platform"_qs, {}},
    {u"foundation"_qs, {u"platform"_qs}},
    {u"graphics"_qs, {u"foundation"_qs, u"platform"_qs}},
    {u"tables"_qs, {u"graphics"_qs, u"foundation"_qs, u"platform"_qs}},
    {u"engine"_qs, {u"tables"_qs, u"graphics"_qs, u"foundation"_qs, u"platform"_qs}},
    {u"data"_qs, {u"tables"_qs, u"graphics"_qs, u"foundation"_qs, u"platform"_qs}},
    {u"maps"_qs, {u"data"_qs, u"tables"_qs, u"graphics"_qs, u"foundation"_qs, u"platform"_qs}},
    {u"widgets"_qs, {u"foundation"_qs, u"platform"_qs}},
    {u"mapview"_qs,
     {u"maps"_qs, u"widgets"_qs, u"data"_qs, u"tables"_qs, u"graphics"_qs, u"foundation"_qs,
      u"platform"_qs}},
    {u"app"_qs,
     {u"mapview"_qs, u"widgets"_qs, u"maps"_qs, u"engine"_qs, u"data"_qs, u"tables"_qs,
      u"graphics"_qs, u"foundation"_qs, u"platform"_qs}},
};
// Where Qt Gui and PrintSupport may be included: the drawing backends, the map and window rooms,
// and programs that never ship. Qt Widgets only in the window rooms and those programs.
const QStringList kGuiFolders = {u"platform/gui/"_qs, u"maps/"_qs,  u"widgets/"_qs, u"mapview/"_qs,
                                 u"app/"_qs,          u"tests/"_qs, u"bench/"_qs,   u"fuzz/"_qs};
// Like kGuiFolders, each entry keeps its trailing slash because InFolders matches by prefix.
// "platform/gui/" admits only that sub-folder, so platform/events.cpp falls outside it, and a
// slash-ended prefix cannot match a longer folder name that merely starts the same way.
const QStringList kWidgetFolders = {u"widgets/"_qs, u"mapview/"_qs, u"app/"_qs,
                                    u"tests/"_qs,   u"bench/"_qs,   u"fuzz/"_qs};
// Folders of programs that never ship; they may include any room.
const QStringList kProgramFolders = {u"tests"_qs, u"bench"_qs, u"fuzz"_qs};
// Names of sub-folders of Qt's header directory. GuiModuleOf takes a first path part equal to one
// of them as the module itself, and looks a bare header name up in each of them in this order.
const QStringList kGuiModules = {u"QtGui"_qs, u"QtWidgets"_qs, u"QtPrintSupport"_qs};

// One #include line found by IncludesOf. File is relative to the scanned root (for example
// engine/run.cpp), Line counts from 1, and Path is the text between the brackets or quotes,
// without them.
struct TInclude {
    QString File; // relative to the root
    int Line;
    QString Path;
};

// The source folders: those at the top with a CMakeLists.txt that are no build tree.
QStringList SourceFolders(const QString& root) {
    // entryList gives only direct sub-folders, so nested CMake folders never count on their own. A
    // CMakeCache.txt marks a configured build tree, such as build-x in the test, whose files must
    // not be judged.
    const QDir top(root);
    QStringList folders;
    for (const QString& folder : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (top.exists(folder + u"/CMakeLists.txt"_qs) &&
            !top.exists(folder + u"/CMakeCache.txt"_qs))
            folders << folder;
    return folders;
}

// The includes of every source folder.
QList<TInclude> IncludesOf(const QString& root) {
    // Blanks are allowed before the # and around it, so "  #  include" still matches. The capture
    // stops at the first closing bracket or quote. Static, so the pattern is compiled once for all
    // calls.
    static const QRegularExpression include(uR"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"_qs);
    QList<TInclude> all;
    const QDir top(root);
    for (const QString& folder : SourceFolders(root)) {
        // Only .h and .cpp files are read, at any depth below the folder. Files lying directly in
        // the root, and folders SourceFolders rejects, are never scanned.
        QDirIterator it(top.filePath(folder), {u"*.h"_qs, u"*.cpp"_qs}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            // A file that cannot be opened is skipped and yields no fault line.
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QString file = top.relativeFilePath(path);
            int line = 0;
            while (!f.atEnd()) {
                // Counted before each readLine, so the first line is 1, as in the fault text
                // "engine/run.cpp:1: …".
                ++line;
                const auto m = include.match(QString::fromUtf8(f.readLine()));
                if (m.hasMatch())
                    all.append({file, line, m.captured(1)});
            }
        }
    }
    return all;
}

// The foundation sub-library of a file or include path ("geo/projections" for its sub-folder),
// empty outside foundation.
QString FoundationPart(const QString& path) {
    // "foundation/io/stream.h" splits into foundation, io and stream.h, giving io.
    // "foundation/geo/projections/p.h" gives geo/projections, while "foundation/geo/x.h" gives
    // geo. A path with fewer than three parts, such as a file directly in foundation/, belongs to
    // no sub-library.
    const QStringList parts = path.split(u'/');
    if (parts.size() < 3 || parts[0] != u"foundation")
        return QString();
    if (parts.size() > 3 && parts[1] == u"geo" && parts[2] == u"projections")
        return u"geo/projections"_qs;
    return parts[1];
}

// A cycle of the graph as "a -> b -> a", empty when there is none.
QString FindCycle(const QHash<QString, QSet<QString>>& edges) {
    // Depth-first search with three states. A node not yet in the hash reads as 0 through value()
    // and is unvisited; 1 means it is on the current path; 2 means it is finished with no cycle
    // below it.
    QHash<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    // Held in a std::function so the lambda can call itself. Neighbours are visited in sorted
    // order, and roots are too, so the same graph always reports the same cycle; the test's exact
    // expected text relies on this.
    std::function<QString(const QString&)> visit = [&](const QString& n) -> QString {
        state[n] = 1;
        path.append(n);
        QStringList next(edges.value(n).begin(), edges.value(n).end());
        next.sort();
        for (const QString& m : next) {
            // Reaching a node still on the path closes a cycle: the path from that node onward,
            // then the node again. With edges io→core, core→geo/projections and
            // geo/projections→io, the search starts at core and returns "core -> geo/projections
            // -> io -> core".
            if (state.value(m) == 1)
                return (path.mid(path.indexOf(m)) << m).join(u" -> "_qs);
            if (state.value(m) == 0) {
                const QString cycle = visit(m);
                if (!cycle.isEmpty())
                    return cycle;
            }
        }
        path.removeLast();
        state[n] = 2;
        return QString();
    };
    // Only nodes with outgoing edges are keys. A target without edges is still reached through
    // visit, where edges.value() hands it an empty set.
    QStringList nodes = edges.keys();
    nodes.sort();
    for (const QString& n : nodes)
        if (state.value(n) == 0)
            if (const QString cycle = visit(n); !cycle.isEmpty())
                return cycle;
    return QString();
}

// The Qt module of a header of Qt Gui, Widgets or PrintSupport; empty for any other header.
QString GuiModuleOf(const QString& include, const QString& qtHeaders) {
    // "QtGui/QFont" names its module in its first part. Any other path with a slash, such as
    // "maps/map.h" or "QtCore/QFile", is no GUI header. A bare name such as "QImage" is looked for
    // as a file in each GUI module's header folder, whereas "QFile" is found in none of them.
    const QString first = include.section(u'/', 0, 0);
    if (kGuiModules.contains(first))
        return first;
    if (include.contains(u'/'))
        return QString();
    for (const QString& module : kGuiModules)
        if (QFileInfo::exists(qtHeaders + u'/' + module + u'/' + include))
            return module;
    return QString();
}

bool InFolders(const QString& file, const QStringList& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& f) { return file.startsWith(f); });
}

// Every include that breaks the layering, one line each.
QStringList LayeringFaults(const QString& root, const QString& qtHeaders) {
    // Rooms are compared by the first path part of the including file and of the included path.
    // Only includes between two different known rooms are judged, so a Qt header, or any include
    // from tests/, never breaks the room rule.
    QStringList faults;
    // A library folder that is no known room would escape every rule.
    for (const QString& folder : SourceFolders(root))
        if (!kRooms.contains(folder) && !kProgramFolders.contains(folder))
            faults << u"%1/ is no room of the house: give it its place in the layering"_qs.arg(
                folder);
    // Edges between foundation sub-libraries are gathered over all includes and searched for a
    // cycle only once every file has been read.
    QHash<QString, QSet<QString>> foundationEdges;
    for (const TInclude& inc : IncludesOf(root)) {
        const QString where = u"%1:%2: %3"_qs.arg(inc.File).arg(inc.Line).arg(inc.Path);
        const QString from = inc.File.section(u'/', 0, 0);
        const QString to = inc.Path.section(u'/', 0, 0);
        if (kRooms.contains(from) && kRooms.contains(to) && from != to &&
            !kRooms[from].contains(to))
            faults << where + u" (%1 may not include %2)"_qs.arg(from, to);
        const QString fromPart = FoundationPart(inc.File);
        const QString toPart = FoundationPart(inc.Path);
        // Includes within one sub-library, and includes into or out of foundation, add no edge.
        if (!fromPart.isEmpty() && !toPart.isEmpty() && fromPart != toPart)
            foundationEdges[fromPart].insert(toPart);
        const QString module = GuiModuleOf(inc.Path, qtHeaders);
        // The Widgets rule is tested first, so a Widgets header outside the widget folders gets
        // only that line. maps/map.cpp may use Qt Gui, yet its QWidget include is reported as a
        // Widgets fault.
        if (module == u"QtWidgets" && !InFolders(inc.File, kWidgetFolders))
            faults << where + u" (Qt Widgets stays in the window rooms)"_qs;
        else if (!module.isEmpty() && !InFolders(inc.File, kGuiFolders))
            faults << where + u" (Qt Gui, Widgets and PrintSupport stay above the engine)"_qs;
    }
    if (const QString cycle = FindCycle(foundationEdges); !cycle.isEmpty())
        faults << u"foundation libraries include each other: "_qs + cycle;
    return faults;
}

QString QtHeaders() {
    // Qt's installed header directory, where GuiModuleOf looks up bare header names.
    return QLibraryInfo::path(QLibraryInfo::HeadersPath);
}

void WriteFile(const QString& name, const QByteArray& text) {
    // Parent folders are created first. An ASSERT_TRUE in this helper returns only from the
    // helper, so a failed open is recorded and the test goes on.
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(Layering, FaultsOfAFabricatedTreeAreFound) {
    // Without Qt Gui headers on disk, bare names such as QImage would resolve to no module and the
    // expected GUI faults would vanish.
    ASSERT_TRUE(QFileInfo::exists(QtHeaders() + u"/QtGui/QImage"_qs)) << "no Qt Gui headers";
    QTemporaryDir dir;
    const QString r = dir.path();
    // Each folder needs a CMakeLists.txt to count as a source folder. extras is no room, so it
    // yields the single folder fault.
    for (const char* folder : {"platform", "foundation", "engine", "maps", "widgets", "mapview",
                               "tests", "build-x", "extras"})
        WriteFile(r + u'/' + QLatin1String(folder) + u"/CMakeLists.txt"_qs, "");
    // The cache marks build-x as a build tree, so its forbidden includes must not appear in the
    // result.
    WriteFile(r + u"/build-x/CMakeCache.txt"_qs, "");
    WriteFile(r + u"/build-x/x.cpp"_qs, "#include <QPainter>\n#include \"app/a.h\"\n");
    WriteFile(r + u"/platform/gui/painter.cpp"_qs, "#include <QPainter>\n");
    WriteFile(r + u"/platform/events.cpp"_qs, "#include <QtGui/QFont>\n");
    WriteFile(r + u"/foundation/io/stream.h"_qs, "#include \"foundation/core/points.h\"\n");
    WriteFile(r + u"/foundation/core/points.h"_qs,
              "#include <QString>\n#include \"foundation/geo/projections/p.h\"\n");
    // p.h closes the loop io → core → geo/projections → io. The QString include in points.h is a
    // Qt Core header and gives no fault.
    WriteFile(r + u"/foundation/geo/projections/p.h"_qs, "#include \"foundation/io/stream.h\"\n");
    // The first include is indented, with blanks around the #, to show that the pattern still
    // matches it. tables/t.h and QFile are allowed here and give no line.
    WriteFile(r + u"/engine/run.cpp"_qs, "  #  include \"maps/map.h\"\n#include <QImage>\n"
                                         "#include \"tables/t.h\"\n#include <QFile>\n");
    WriteFile(r + u"/maps/map.cpp"_qs, "#include <QImage>\n#include \"app/main.h\"\n"
                                       "#include \"mapview/view.h\"\n#include <QWidget>\n");
    WriteFile(r + u"/widgets/grid.cpp"_qs, "#include <QWidget>\n#include \"platform/dc.h\"\n"
                                           "#include \"maps/map.h\"\n");
    WriteFile(r + u"/mapview/view.cpp"_qs, "#include <QtWidgets/QWidget>\n#include \"maps/map.h\"\n"
                                           "#include \"widgets/grid.h\"\n#include \"app/main.h\"\n"
                                           "#include \"engine/run.h\"\n");
    // tests/ is no room and lies in the widget folders, so it may include app and QWidget.
    WriteFile(r + u"/tests/map_test.cpp"_qs, "#include <QWidget>\n#include \"app/main.h\"\n");

    QStringList faults = LayeringFaults(r, QtHeaders());
    // Sorted because the faults come out in directory-walk order; the expected list is already in
    // sorted order.
    faults.sort();
    const QStringList expected = {
        u"engine/run.cpp:1: maps/map.h (engine may not include maps)"_qs,
        u"engine/run.cpp:2: QImage (Qt Gui, Widgets and PrintSupport stay above the engine)"_qs,
        u"extras/ is no room of the house: give it its place in the layering"_qs,
        u"foundation libraries include each other: core -> geo/projections -> io -> core"_qs,
        u"maps/map.cpp:2: app/main.h (maps may not include app)"_qs,
        u"maps/map.cpp:3: mapview/view.h (maps may not include mapview)"_qs,
        u"maps/map.cpp:4: QWidget (Qt Widgets stays in the window rooms)"_qs,
        u"mapview/view.cpp:4: app/main.h (mapview may not include app)"_qs,
        u"mapview/view.cpp:5: engine/run.h (mapview may not include engine)"_qs,
        u"platform/events.cpp:1: QtGui/QFont (Qt Gui, Widgets and PrintSupport stay above the "
        u"engine)"_qs,
        u"widgets/grid.cpp:3: maps/map.h (widgets may not include maps)"_qs,
    };
    // Compared as one joined string, so a mismatch prints both full lists.
    EXPECT_EQ(faults.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST(Layering, TheTreeKeepsItsLayers) {
    // Guards against a wrong source path: an empty scan would let the next check pass with no
    // faults.
    ASSERT_FALSE(IncludesOf(QStringLiteral(CORVANE_SOURCE_DIR)).isEmpty());
    EXPECT_EQ(LayeringFaults(QStringLiteral(CORVANE_SOURCE_DIR), QtHeaders()).join(u'\n'),
              QString());
}

} // namespace
