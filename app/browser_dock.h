#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QTabWidget;
class QWidget;

namespace corvane {

class TBrowserForm;

// Docks browser bodies into pages of the main window's tab control and out again into their own
// windows. Each browser has one page, its sheet; a docked browser's window holds nothing.
class TBrowserDock : public QObject {
    Q_OBJECT

public:
    explicit TBrowserDock(QTabWidget& pages, QObject* parent = nullptr);

    // Gives form its sheet, a page of the tab control; closing the floating form docks it back
    // there (AttachBrowser).
    void AddBrowser(TBrowserForm& form, QWidget& sheet);
    // Hides the form and moves its body into the sheet; the sheet's tab is shown as showTab says.
    void DockBrowser(TBrowserForm& form, QWidget& sheet, bool showTab);
    // Moves the body back into the form, shows the form at the sheet's size (at least 640 x 480)
    // and hides the sheet's tab.
    void UndockBrowser(TBrowserForm& form, QWidget& sheet);
    static bool IsBrowserDocked(const TBrowserForm& form);
    // A floating browser was closed: docked back into its sheet with the tab shown.
    void AttachBrowser(TBrowserForm& form);
    // What an open button does: a docked browser's tab shown and made the active page, a floating
    // browser's window shown and raised.
    void ShowBrowser(TBrowserForm& form);

    QWidget* SheetOf(const TBrowserForm& form) const;
    // The browser whose sheet this is; null for another page.
    TBrowserForm* BrowserOn(const QWidget* sheet) const;

signals:
    // AttachBrowser docked the form back.
    void BrowserAttached(corvane::TBrowserForm* form);

private:
    struct TEntry {
        QPointer<TBrowserForm> Form;
        QPointer<QWidget> Sheet;
    };
    void SetTabVisible(QWidget& sheet, bool visible);

    QTabWidget& m_pages;
    std::vector<TEntry> m_entries;
};

} // namespace corvane
