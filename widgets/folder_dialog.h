#pragma once

#include "widgets/services.h"

#include <QUuid>

class QWidget;

namespace corvane {

// A folder chooser that keeps the folder it was left in. With a client identifier the last
// folder confirmed is remembered for the rest of the session by every dialog of that identifier
// (the program stores no configuration); without one nothing is remembered.
class TFolderDialog {
public:
    explicit TFolderDialog(IAppServices& services, const QUuid& id = QUuid());

    // An empty OK title keeps the chooser's own label.
    void SetTitles(const QString& dialogTitle, const QString& okButtonTitle);
    // The folder the chooser opens in; a path that names no folder changes nothing.
    void SetDisplayName(const QString& path);
    // True when the user confirmed a folder.
    bool Show(QWidget* parent);
    // The current folder's path; empty for a place without one.
    QString GetFileSysPath() const { return m_folder.Path; }
    QString GetDisplayName() const { return m_folder.DisplayName; }

    const QUuid ID;

private:
    IAppServices& m_services;
    QString m_title;
    QString m_okTitle;
    TFolderChoice m_folder;
};

} // namespace corvane
