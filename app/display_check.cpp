#include "app/display_check.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace corvane {

namespace {

// The platform plugin's name, as Qt takes it: the first of a ';' list, without its ':' options.
QString PlatformName(const QStringList& arguments, const QProcessEnvironment& environment) {
    QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == u"-platform" || arguments[i] == u"--platform")
            platform = arguments[i + 1];
    return platform.section(u';', 0, 0).section(u':', 0, 0).trimmed();
}

// The X display named on the command line, as Qt reads it: the last "-display" (or "--display")
// with a value after it; a null string when none is.
QString DisplayArgument(const QStringList& arguments) {
    QString display;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == u"-display" || arguments[i] == u"--display")
            display = arguments[++i];
    return display;
}

bool NamesADisplay(const QStringList& arguments) {
    return !DisplayArgument(arguments).isNull();
}

struct THeldMessage {
    QtMsgType Type;
    QByteArray Category;
    QString Text;
};

// Qt's message handler is a plain function, so the guard's state is the file's.
QtMessageHandler g_previous = nullptr;
QList<THeldMessage> g_held;
QString g_program;
QStringList g_arguments;

void PassOn(const THeldMessage& m) {
    const QMessageLogContext context(nullptr, 0, nullptr,
                                     m.Category.isEmpty() ? nullptr : m.Category.constData());
    g_previous(m.Type, context, m.Text);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        QStringList texts;
        for (const THeldMessage& m : g_held)
            texts << m.Text;
        const QString reason =
            DisplayFailure(g_arguments, texts, text, QProcessEnvironment::systemEnvironment());
        if (!reason.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(NoDisplayLine(reason, g_program)));
            std::fflush(stderr);
            std::_Exit(1);
        }
        for (const THeldMessage& m : g_held)
            PassOn(m);
        g_held.clear();
        g_previous(type, context, text);
        return;
    }
    g_held.append({type, QByteArray(context.category), text});
}

} // namespace

QString MissingDisplay(const QStringList& arguments, const QProcessEnvironment& environment) {
    const QString platform = PlatformName(arguments, environment);
    const bool x =
        !environment.value(QStringLiteral("DISPLAY")).isEmpty() || NamesADisplay(arguments);
    if (platform.isEmpty() && !x && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (platform == u"xcb" && !x)
        return QStringLiteral("DISPLAY is not set");
    return QString();
}

QString DisplayFailure(const QStringList& arguments, const QStringList& messages,
                       const QString& fatal, const QProcessEnvironment& environment) {
    // Qt's platform plugins say why they failed in messages of their own; the end is one fatal
    // message when none of the platforms asked for could be started. Only a display that could
    // not be opened, or none named, is told as such: a plugin that does not load where a display
    // is named has a cause of its own, which Qt's messages name.
    if (!fatal.contains(u"no Qt platform plugin could be initialized"))
        return QString();
    static const QRegularExpression notFound(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    // The X display tried: the one named on the command line before DISPLAY.
    const QString named = DisplayArgument(arguments);
    const QString display = named.isEmpty() ? environment.value(QStringLiteral("DISPLAY")) : named;
    const QString wayland = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    bool unopened = false;
    QStringList reasons;
    const auto add = [&](const QString& reason) {
        if (!reasons.contains(reason))
            reasons << reason;
    };
    for (const QString& m : messages) {
        if (m.contains(u"could not connect to display")) {
            unopened = true;
            add(display.isEmpty()
                    ? QStringLiteral("no X display could be opened")
                    : QStringLiteral("the display \"%1\" cannot be opened").arg(display));
        } else if (m.contains(u"Failed to create wl_display")) {
            unopened = true;
            add(wayland.isEmpty()
                    ? QStringLiteral("no Wayland display could be opened")
                    : QStringLiteral("the Wayland display \"%1\" cannot be opened").arg(wayland));
        } else if (const QRegularExpressionMatch found = notFound.match(m); found.hasMatch()) {
            add(QStringLiteral("the Qt platform plugin \"%1\" is not installed")
                    .arg(found.captured(1)));
        }
    }
    if (!unopened) {
        if (!display.isEmpty() || !wayland.isEmpty() || !named.isNull())
            return QString();
        reasons.prepend(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set"));
    }
    return reasons.join(QStringLiteral("; "));
}

QString NoDisplayLine(const QString& reason, const QString& program) {
    return QStringLiteral("Corvane cannot open its window: there is no display (%1). Start it "
                          "from a desktop session, or under a virtual X server (package xvfb): "
                          "xvfb-run -a %2")
        .arg(reason, program);
}

TDisplayGuard::TDisplayGuard(const QString& program, const QStringList& arguments) {
    g_program = program;
    g_arguments = arguments;
    g_previous = qInstallMessageHandler(HoldMessage);
}

TDisplayGuard::~TDisplayGuard() {
    qInstallMessageHandler(g_previous);
    for (const THeldMessage& m : g_held)
        PassOn(m);
    g_held.clear();
}

} // namespace corvane
