/*
 * Implements the application's service interface with Qt widgets: modal file and folder dialogs,
 * message boxes, opening documents through the desktop, the system beep and an owned clipboard.
 * FolderChoiceFromUrl turns the folder dialog's answer into a path and a name for display. Each
 * dialog is built on the stack and run with exec, so every call blocks until the user closes it.
 */
#include "widgets/widget_services.h"

#include "widgets/qt_clipboard.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace corvane {

TFolderChoice FolderChoiceFromUrl(const QUrl& url) {
    TFolderChoice choice;
    // An empty URL gives an empty choice, with no path and no display name.
    if (url.isEmpty())
        return choice;
    if (url.isLocalFile()) {
        // A local folder gets a cleaned path and its last component as display name; for example,
        // "/data/docs/" becomes path "/data/docs" and name "docs". A root folder has an empty
        // dirName, so its path is shown instead.
        choice.Path = QDir::cleanPath(url.toLocalFile());
        const QString name = QDir(choice.Path).dirName();
        choice.DisplayName = name.isEmpty() ? choice.Path : name;
        return choice;
    }
    // A remote URL gets no Path. Its last path segment is used as the name, or, when that is
    // empty, the URL without user info and trailing slash.
    choice.DisplayName = url.fileName();
    if (choice.DisplayName.isEmpty())
        choice.DisplayName = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    return choice;
}

// The clipboard is created once and owned here, so the reference that Clipboard returns lasts as
// long as this object.
TWidgetServices::TWidgetServices() : m_clipboard(std::make_unique<TQtClipboard>()) {}

TWidgetServices::~TWidgetServices() = default;

QString TWidgetServices::OpenFileName(QWidget* parent, const QString& title,
                                      const QString& filter) {
    // An empty directory lets the dialog pick its default start; a cancelled dialog returns an
    // empty string.
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

bool TWidgetServices::ChooseFolder(QWidget* parent, const TFolderRequest& request,
                                   TFolderChoice& choice) {
    QFileDialog dialog(parent, request.Title, request.StartFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // An empty OkLabel keeps the dialog's own accept label.
    if (!request.OkLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.OkLabel);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QList<QUrl> urls = dialog.selectedUrls();
    // choice is left untouched on cancel. An accepted dialog with no selected URL still returns
    // true, with an empty choice.
    choice = FolderChoiceFromUrl(urls.isEmpty() ? QUrl() : urls.first());
    return true;
}

void TWidgetServices::ShowMessage(QWidget* parent, const QString& text) {
    // Titled with the application's display name, with no icon and a single OK button.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

int TWidgetServices::ExecDialog(QDialog& dialog) {
    return dialog.exec();
}

bool TWidgetServices::OpenDocument(const QString& fileName) {
    // A relative name is resolved against the current working directory; the result says whether
    // the desktop could open it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(fileName).absolutePath()));
}

IClipboard& TWidgetServices::Clipboard() {
    return *m_clipboard;
}

void TWidgetServices::Beep(int, int) {
    // The desktop has one warning sound; pitch and length are not ours to choose.
    QApplication::beep();
}

} // namespace corvane
