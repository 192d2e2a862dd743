#pragma once

#include "widgets/services.h"

#include <memory>

class QUrl;

namespace corvane {

// The services on the desktop: Qt's dialogs, message boxes, desktop services and clipboard.
class TWidgetServices : public IAppServices {
public:
    TWidgetServices();
    ~TWidgetServices() override;

    QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) override;
    bool ChooseFolder(QWidget* parent, const TFolderRequest& request,
                      TFolderChoice& choice) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    int ExecDialog(QDialog& dialog) override;
    bool OpenDocument(const QString& fileName) override;
    IClipboard& Clipboard() override;
    void Beep(int frequencyHz, int durationMs) override;

private:
    std::unique_ptr<IClipboard> m_clipboard;
};

// The folder a chooser's answer names: a local URL gives its path and the folder's name, any
// other only a display name.
TFolderChoice FolderChoiceFromUrl(const QUrl& url);

} // namespace corvane
