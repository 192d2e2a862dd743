/*
 * A top-level window that owns one body widget, placed in a margin-free layout; the body can be
 * reparented into a sheet, and TakeBodyBack adds it to the same layout again. Whether the body is
 * home is read from its parent widget. hideEvent reports a non-spontaneous hide while the body is
 * home, which the dock takes as a request to dock it back.
 */
#include "app/browser_form.h"

#include "widgets/fonts.h"

#include <QHideEvent>
#include <QVBoxLayout>

namespace corvane {

TBrowserForm::TBrowserForm(const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_body = new QWidget(this);
    m_body->setObjectName(name + QStringLiteral("Body"));
    layout->addWidget(m_body);
}

TBrowserForm::~TBrowserForm() {
    // A body held by the window goes with it as its child; a body moved elsewhere is deleted here,
    // so it is freed even from the sheet it sits on.
    if (m_body && !HoldsBody())
        delete m_body;
}

bool TBrowserForm::HoldsBody() const {
    return m_body && m_body->parentWidget() == this;
}

void TBrowserForm::TakeBodyBack() {
    // A body already home is not added to the layout a second time.
    if (!m_body || HoldsBody())
        return;
    layout()->addWidget(m_body);
    m_body->show();
}

void TBrowserForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window is hidden by the window system; only a close gives the body back.
    if (!event->spontaneous() && HoldsBody())
        emit Hidden(this);
}

// The layout is left empty with no margins; callers add the grid to it.
QWidget* NewGridPlaceholder(const QString& name, QWidget* parent) {
    auto* placeholder = new QWidget(parent);
    placeholder->setObjectName(name);
    placeholder->setFont(UiFont(QStringLiteral("Lucida Console"), 12));
    auto* layout = new QVBoxLayout(placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
    return placeholder;
}

} // namespace corvane
