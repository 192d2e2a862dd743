#include "widgets/folder_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace corvane {

namespace {

// The folders remembered for the session, by client identifier.
QHash<QUuid, TFolderChoice>& Remembered() {
    static QHash<QUuid, TFolderChoice> folders;
    return folders;
}

TFolderChoice LocalFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString name = QDir(clean).dirName();
    return {clean, name.isEmpty() ? clean : name};
}

} // namespace

TFolderDialog::TFolderDialog(IAppServices& services, const QUuid& id)
    : ID(id), m_services(services) {
    const auto known = Remembered().constFind(ID);
    m_folder = !ID.isNull() && known != Remembered().constEnd() ? *known
                                                                : LocalFolder(QDir::currentPath());
}

void TFolderDialog::SetTitles(const QString& dialogTitle, const QString& okButtonTitle) {
    m_title = dialogTitle;
    if (!okButtonTitle.isEmpty())
        m_okTitle = okButtonTitle;
}

void TFolderDialog::SetDisplayName(const QString& path) {
    if (!path.isEmpty() && QFileInfo(path).isDir())
        m_folder = LocalFolder(path);
}

bool TFolderDialog::Show(QWidget* parent) {
    TFolderChoice choice;
    if (!m_services.ChooseFolder(parent, {m_title, m_okTitle, m_folder.Path}, choice))
        return false;
    m_folder = choice;
    if (!ID.isNull())
        Remembered().insert(ID, m_folder);
    return true;
}

} // namespace corvane
