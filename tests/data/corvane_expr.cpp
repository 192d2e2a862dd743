// A command-line driver of the expression language, for tests; not installed:
//   corvane-expr 'EXPRESSION' [NAME=KIND:VALUE]...
// prints the result's kind name and text, or ERROR: and the message, as one UTF-8 line.
#include "expr_runner.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: corvane-expr 'EXPRESSION' [NAME=KIND:VALUE]...\n"
                   "KIND is TEXT, INTEGER, NUMBER, DATE (YYYY-MM-DD[ HH:MM[:SS]]) or BOOL;\n"
                   "NAME=KIND: with nothing after the colon is null.\n",
                   stderr);
        return 2;
    }
    std::vector<corvane::test::TExprVar> vars;
    for (qsizetype i = 2; i < args.size(); ++i) {
        corvane::test::TExprVar var;
        QString error;
        if (!corvane::test::ParseVarSpec(args[i], var, error)) {
            std::fprintf(stderr, "corvane-expr: %s\n", error.toUtf8().constData());
            return 2;
        }
        vars.push_back(var);
    }
    const QByteArray line = corvane::test::RunExpression(args[1], vars).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    return 0;
}
