/*
 * Sets up the application's look: Qt's Fusion style, a fixed dark palette and a style sheet read
 * from the program's resources. ApplySlateClassico combines the other two functions, and the order
 * of its calls matters. The palette sets one color per role for every color group, then overrides
 * the text and highlight roles for the disabled group only.
 */
#include "widgets/style.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

namespace corvane {

QPalette SlateClassicoPalette() {
    QPalette p;
    const QColor text(0xDD, 0xE3, 0xE8);
    const QColor disabledText(0x6E, 0x78, 0x81);
    p.setColor(QPalette::Window, QColor(0x2B, 0x31, 0x37));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1E, 0x23, 0x28));
    p.setColor(QPalette::AlternateBase, QColor(0x25, 0x2B, 0x31));
    p.setColor(QPalette::ToolTipBase, QColor(0x39, 0x42, 0x4B));
    p.setColor(QPalette::ToolTipText, QColor(0xEE, 0xF2, 0xF5));
    p.setColor(QPalette::PlaceholderText, QColor(0x7E, 0x8A, 0x95));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x36, 0x3E, 0x46));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x6B, 0x6B));
    p.setColor(QPalette::Light, QColor(0x4A, 0x54, 0x5E));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x49, 0x52));
    p.setColor(QPalette::Mid, QColor(0x2F, 0x36, 0x3D));
    p.setColor(QPalette::Dark, QColor(0x1A, 0x1E, 0x22));
    p.setColor(QPalette::Shadow, QColor(0x11, 0x14, 0x17));
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x7A, 0xB8));
    p.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::Link, QColor(0x74, 0xA9, 0xDE));
    p.setColor(QPalette::LinkVisited, QColor(0xA5, 0x8B, 0xD6));
    // Only the Disabled group changes here; the setColor calls above had no group argument, so
    // they filled all groups with the same colors.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x3A, 0x46, 0x50));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return p;
}

QString SlateClassicoStyleSheet() {
    // The sheet is a compiled-in Qt resource. If it cannot be opened, the empty string returned
    // makes the application run with no style sheet, on the palette alone.
    QFile sheet(QStringLiteral(":/corvane/slate-classico.qss"));
    if (!sheet.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(sheet.readAll());
}

void ApplySlateClassico(QApplication& app) {
    // The style is set first because changing the application style can reset the palette; setting
    // the palette afterwards keeps these colors in force.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(SlateClassicoPalette());
    app.setStyleSheet(SlateClassicoStyleSheet());
}

} // namespace corvane
