#pragma once

#include "widgets/services.h"

#include <QString>

#include <cstdlib>

namespace corvane::bench {

// Nothing waits on a user: no file, folder or dialog is chosen and no message is shown.
class TQuietServices : public IAppServices {
public:
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool ChooseFolder(QWidget*, const TFolderRequest&, TFolderChoice&) override { return false; }
    void ShowMessage(QWidget*, const QString&) override {}
    int ExecDialog(QDialog&) override { return 0; }
    bool OpenDocument(const QString&) override { return false; }
    IClipboard& Clipboard() override { std::abort(); }
    void Beep(int, int) override {}
};

} // namespace corvane::bench
