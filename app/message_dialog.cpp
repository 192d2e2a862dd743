/*
 * The message dialog and the text fitting its labels use. TEllipsisLabel paints its text through
 * WrapWithEllipsis, which lays the text out with WrapAll and then cuts it to the number of lines
 * the label's height holds. The dialog puts a heading and a body label, each a TEllipsisLabel,
 * above a right-aligned OK button. A long text therefore never grows the dialog; it only loses
 * words at the end.
 */
#include "app/message_dialog.h"

#include "widgets/fonts.h"

#include <QCommandLinkButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Appended to the last kept line, so its width counts against the line width when the line is cut.
const QString kEllipsis = QStringLiteral("…");

// A word-wrapped label that cuts its text at a word with an ellipsis when it does not fit.
class TEllipsisLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The text adapts to whatever room the form gives, so it asks for little.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }
    // By default the label asks for two lines at 200 pixels.
    QSize sizeHint() const override { return {200, fontMetrics().lineSpacing() * 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QFontMetrics fm = fontMetrics();
        // These are the lines the contents height holds, but at least one, so a squeezed label
        // still shows a line. Example: height 50 with line spacing 20 gives 2 lines.
        const int maxLines = std::max(area.height() / fm.lineSpacing(), 1);
        const QStringList lines = WrapWithEllipsis(text(), font(), area.width(), maxLines);
        painter.setPen(palette().color(foregroundRole()));
        // drawText places text on its baseline, so the first baseline sits one ascent below the
        // top.
        int y = area.top() + fm.ascent();
        for (const QString& line : lines) {
            painter.drawText(area.left(), y, line);
            y += fm.lineSpacing();
        }
    }
};

// The lines of text that a width takes, breaking at spaces (and within a word only when it is
// wider than the line).
QStringList WrapAll(const QString& text, const QFont& font, int width) {
    QStringList lines;
    // Each paragraph is laid out on its own, so every newline in the text starts a new line.
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph);
        layout.setFont(font);
        QTextOption option;
        // Breaks at word boundaries, and inside a word only when that word alone is wider than the
        // line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimming drops the space that a break leaves at the edge of a line.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    return lines;
}

} // namespace

QStringList WrapWithEllipsis(const QString& text, const QFont& font, int width, int maxLines) {
    const QFontMetrics metrics(font);
    QStringList lines = WrapAll(text, font, width);
    // When the text fits, it comes back whole, with no ellipsis.
    if (lines.size() <= maxLines)
        return lines;
    // last refers into the list, so cutting it changes the lines returned.
    lines = lines.mid(0, maxLines);
    QString& last = lines.last();
    // Drop whole words from the end until the word kept and the ellipsis fit.
    while (metrics.horizontalAdvance(last + kEllipsis) > width) {
        const qsizetype space = last.lastIndexOf(u' ');
        // With no space left, or only a leading one, a single word is still too wide, so
        // elidedText cuts inside the word instead.
        if (space <= 0) {
            last = metrics.elidedText(last + kEllipsis, Qt::ElideRight, width);
            return lines;
        }
        last.truncate(space);
    }
    last += kEllipsis;
    return lines;
}

TMessageDialog::TMessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(QStringLiteral("About"));
    setFont(UiFont(QStringLiteral("Segoe UI"), 12));

    Label1 = new TEllipsisLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(UiFont(QStringLiteral("Segoe UI Semibold"), 15));
    // The heading always has room for two lines, so a heading that wraps is not cut to one line.
    Label1->setMinimumHeight(QFontMetrics(Label1->font()).lineSpacing() * 2);
    Label2 = new TEllipsisLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Together with the stretch of 1 below, the body takes any extra height, so more of its lines
    // show as the dialog grows.
    Label2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    OKButton = new QCommandLinkButton(QStringLiteral(" OK "), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->addWidget(Label1);
    layout->addWidget(Label2, 1);
    layout->addLayout(buttons);

    // OK is the default button, so Enter closes the dialog as accepted.
    connect(OKButton, &QCommandLinkButton::clicked, this, &QDialog::accept);
    resize(471, 227);
}

TMessageDialog::~TMessageDialog() = default;

} // namespace corvane
