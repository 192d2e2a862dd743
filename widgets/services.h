#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace corvane {

class IClipboard;

// What a folder chooser was asked to show.
struct TFolderRequest {
    QString Title;
    // Empty keeps the chooser's own label.
    QString OkLabel;
    // Where the chooser opens; empty leaves it to the chooser.
    QString StartFolder;
};

// The folder a chooser ended on: a file-system path, or only a display name for a place that
// has no path (a network or virtual location); both empty when it gave no folder at all.
struct TFolderChoice {
    QString Path;
    QString DisplayName;
    friend bool operator==(const TFolderChoice&, const TFolderChoice&) = default;
};

// Everything of the application that waits on the user or reaches outside the process: choosers,
// messages, modal dialogs, documents, the clipboard and beeps. The program implements it with Qt
// Widgets; tests replace it with a script, so no modal loop ever runs there.
class IAppServices {
public:
    virtual ~IAppServices() = default;

    // The chosen file, empty when cancelled. filter is in Qt's form ("Text file (*.txt *.TXT)").
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
    // True when the user confirmed a folder; choice then holds it.
    virtual bool ChooseFolder(QWidget* parent, const TFolderRequest& request,
                              TFolderChoice& choice) = 0;
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // Shows the dialog modally; its result code (QDialog::Accepted or Rejected).
    virtual int ExecDialog(QDialog& dialog) = 0;
    // Opens a document with the desktop's program for it; false when that failed.
    virtual bool OpenDocument(const QString& fileName) = 0;
    virtual IClipboard& Clipboard() = 0;
    virtual void Beep(int frequencyHz, int durationMs) = 0;
};

} // namespace corvane
