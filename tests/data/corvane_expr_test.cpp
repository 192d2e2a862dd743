/*
 * Runs the corvane-expr program built next to this test as a child process, and calls
 * RunExpression directly, checking the one output line, the exit code, and how substitution files
 * are found from the working folder. Each command line gives the expression first, then
 * NAME=KIND:VALUE variables.
 */
#include "expr_runner.h"
#include "support/tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using corvane::testing::TToolResult;

// The driver built beside this test program.
TToolResult RunDriver(const QStringList& args, const QString& workDir = QString()) {
    // Follows the Linux /proc/self/exe link to this test program's file and takes its folder,
    // where the driver is expected to sit.
    const QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return corvane::testing::RunTool(dir + QStringLiteral("/corvane-expr"), args, workDir);
}

TEST(CorvaneExpr, PrintsOneLinePerRun) {
    const struct {
        QStringList Args;
        QString Out;
    } cases[] = {
        {{"2 + 3 * 4"}, "INTEGER 14\n"},
        {{"a > 1", "a=INTEGER:5"}, "ERROR: Zbędny symbol: >\n"},
        {{"BOOL(a > 1)", "a=INTEGER:5"}, "BOOL 1\n"},
        {{"NVL(a, 9)", "a=INTEGER:"}, "INTEGER 9\n"},
        {{"UPPER(t) + ' ' + TEXT(n)", "t=TEXT:zażółć", "n=NUMBER:2.5"}, "TEXT ZAŻÓŁĆ 2.5\n"},
        {{"DATE_DECODE(d, 2) + DAY_OF_WEEK(d)", "d=DATE:2024-03-15 10:30"}, "INTEGER 8\n"},
        {{"BOOL(b AND c)", "b=BOOL:TRUE", "c=BOOL:"}, "null\n"},
        {{"x"}, "ERROR: Nieznana zmienna x\n"},
    };
    // Every case, errors included, ends with exit code 0; an error goes to stdout after ERROR:.
    for (const auto& c : cases) {
        const TToolResult r = RunDriver(c.Args);
        EXPECT_EQ(r.ExitCode, 0) << c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Out, c.Out) << c.Args.join(' ').toStdString();
    }
}

TEST(CorvaneExpr, BadCommandLines) {
    // A missing expression, a variable without =, an unknown kind, a bad integer and a date not in
    // YYYY-MM-DD form each exit with 2 and print nothing on stdout.
    for (const QStringList& args :
         {QStringList{}, QStringList{"1", "a"}, QStringList{"1", "a=FLOAT:1"},
          QStringList{"1", "a=INTEGER:x"}, QStringList{"1", "a=DATE:15.03.2024"}}) {
        const TToolResult r = RunDriver(args);
        EXPECT_EQ(r.ExitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
    }
}

TEST(CorvaneExpr, SubstitutionFilesFromTheCurrentFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(QDir(dir.path()).filePath(QStringLiteral("classes.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The second value is written as non-UTF-8 bytes, and the expected line is checked in UTF-8.
    f.write("1\tlas\n2\t\xb3\xb9ka\n");
    f.close();
    QFile bad(QDir(dir.path()).filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The second row has a key and nothing after it.
    bad.write("1\tlas\n2\n");
    bad.close();

    TToolResult r = RunDriver({"DECODEFILE(k, 'classes.txt')", "k=TEXT:2"}, dir.path());
    EXPECT_EQ(r.Out, QStringLiteral("TEXT łąka\n"));
    // A bracketed file name works too; key 3 is not in the file and is printed as itself.
    r = RunDriver({"DECODEFILE(k, [classes.txt])", "k=TEXT:3"}, dir.path());
    EXPECT_EQ(r.Out, QStringLiteral("TEXT 3\n"));
    r = RunDriver({"DECODEFILE(k, 'bad.txt')", "k=TEXT:3"}, dir.path());
    EXPECT_EQ(r.Out, QStringLiteral("ERROR: Błąd tablicy podstawień bad.txt. Brak drugiego "
                                    "wyrazu lub zły separator (linia 2)\n"));
    // An INTEGER key makes the values convert to integers, and the text value fails.
    r = RunDriver({"DECODEFILE(k, 'classes.txt')", "k=INTEGER:2"}, dir.path());
    EXPECT_EQ(r.Out, QStringLiteral("ERROR: 'łąka' is not a valid integer value\n"));
    // The folder itself is reported as a missing table.
    r = RunDriver({"DECODEFILE(k, '.')", "k=TEXT:2"}, dir.path());
    EXPECT_EQ(r.Out, QStringLiteral("ERROR: Nie znaleziona tablica podstawień .\n"));
}

// Opening a FIFO would wait for a writer for ever: the name is refused before anything is opened.
TEST(CorvaneExpr, AFifoIsRefusedAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = QDir(dir.path()).filePath(QStringLiteral("codes.txt"));
    // mkfifo creates the FIFO, and the in-process run must come back within a second.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString refused = QStringLiteral("ERROR: Nie znaleziona tablica podstawień ");

    QElapsedTimer timer;
    timer.start();
    const QString inProcess =
        corvane::test::RunExpression(QStringLiteral("DECODEFILE(k, '%1')").arg(fifo),
                                     {{"k", corvane::kUniText, corvane::TVariant::Null()}});
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(inProcess, refused + fifo);

    // Through the driver, the relative name is reported as it was given.
    const TToolResult r = RunDriver({"DECODEFILE(k, 'codes.txt')", "k=TEXT:2"}, dir.path());
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, refused + QStringLiteral("codes.txt\n"));
}

} // namespace
