#pragma once

#include <QPointer>
#include <QWidget>

class QHideEvent;

namespace corvane {

// A browser window whose body (every control it shows) moves between the window itself and a
// page of the main window's tabs (TBrowserDock). A browser closed while it holds its body asks to
// be docked back (Hidden).
//
// Destroy the forms before the pages they dock into: a form frees its body wherever it is.
class TBrowserForm : public QWidget {
    Q_OBJECT

public:
    TBrowserForm(const QString& name, const QString& caption, QWidget* parent = nullptr);
    ~TBrowserForm() override;

    QWidget& Body() const { return *m_body; }
    // The body is in the form's own window.
    bool HoldsBody() const;
    // Moves the body back into the form's window.
    void TakeBodyBack();

signals:
    // The window was hidden (closed) while it held the body.
    void Hidden(corvane::TBrowserForm* form);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> m_body;
};

// A panel for one grid, named name, in the grids' font; the grid goes into its layout.
QWidget* NewGridPlaceholder(const QString& name, QWidget* parent);

} // namespace corvane
