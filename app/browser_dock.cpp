/*
 * Moves each registered browser's body between its own window and its sheet, a page of the tab
 * control. AddBrowser pairs a form with its sheet and listens for the form's Hidden signal, so
 * closing a floating browser docks it back through AttachBrowser. DockBrowser and UndockBrowser do
 * the moves and set the sheet's tab visibility. Whether a browser is docked is read from the form
 * alone: a form that does not hold its body counts as docked. Entries are QPointers, so a
 * destroyed form or sheet reads null in lookups.
 */
#include "app/browser_dock.h"

#include "app/browser_form.h"

#include <QSize>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {
// The smallest window an undocked browser opens at, even when its sheet was smaller.
const QSize kMinUndockedSize(640, 480);
}

TBrowserDock::TBrowserDock(QTabWidget& pages, QObject* parent) : QObject(parent), m_pages(pages) {}

void TBrowserDock::AddBrowser(TBrowserForm& form, QWidget& sheet) {
    // Entries are never removed; adding a form twice gives a second entry, and lookups return the
    // first match.
    m_entries.push_back({&form, &sheet});
    connect(&form, &TBrowserForm::Hidden, this,
            [this](TBrowserForm* hidden) { AttachBrowser(*hidden); });
}

void TBrowserDock::SetTabVisible(QWidget& sheet, bool visible) {
    // indexOf gives -1 for a widget that is not a page, so such a sheet's tab is left alone.
    const int index = m_pages.indexOf(&sheet);
    if (index >= 0)
        m_pages.setTabVisible(index, visible);
}

void TBrowserDock::DockBrowser(TBrowserForm& form, QWidget& sheet, bool showTab) {
    QWidget& body = form.Body();
    // A body already in the sheet is not added again; only the form is hidden and the tab set, so
    // docking twice is harmless.
    if (body.parentWidget() != &sheet) {
        QLayout* layout = sheet.layout();
        // The first docking gives the sheet a margin-free vertical layout; later dockings reuse
        // it.
        if (!layout) {
            layout = new QVBoxLayout(&sheet);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(&body);
        body.show();
    }
    // Hidden after the move, so that its hide does not ask to dock it again.
    form.hide();
    SetTabVisible(sheet, showTab);
}

void TBrowserDock::UndockBrowser(TBrowserForm& form, QWidget& sheet) {
    // Taken before the body leaves the sheet: the window opens at the size the browser had docked.
    const QSize docked = sheet.size().expandedTo(kMinUndockedSize);
    form.TakeBodyBack();
    form.resize(docked);
    form.show();
    form.raise();
    form.activateWindow();
    SetTabVisible(sheet, false);
}

bool TBrowserDock::IsBrowserDocked(const TBrowserForm& form) {
    return !form.HoldsBody();
}

void TBrowserDock::AttachBrowser(TBrowserForm& form) {
    QWidget* sheet = SheetOf(form);
    // A form without a sheet, or one already docked, is left as it is, and BrowserAttached is sent
    // only after a real move.
    if (!sheet || IsBrowserDocked(form))
        return;
    DockBrowser(form, *sheet, true);
    emit BrowserAttached(&form);
}

void TBrowserDock::ShowBrowser(TBrowserForm& form) {
    QWidget* sheet = SheetOf(form);
    // A docked browser is shown by its tab; a floating one, or one without a sheet, has its window
    // brought forward instead.
    if (sheet && IsBrowserDocked(form)) {
        SetTabVisible(*sheet, true);
        m_pages.setCurrentWidget(sheet);
    } else {
        form.show();
        form.raise();
        form.activateWindow();
    }
}

QWidget* TBrowserDock::SheetOf(const TBrowserForm& form) const {
    for (const TEntry& e : m_entries)
        if (e.Form == &form)
            return e.Sheet;
    return nullptr;
}

// The null check makes a null sheet match nothing, including entries whose sheet was destroyed and
// so reads null.
TBrowserForm* TBrowserDock::BrowserOn(const QWidget* sheet) const {
    for (const TEntry& e : m_entries)
        if (sheet && e.Sheet == sheet)
            return e.Form;
    return nullptr;
}

} // namespace corvane
