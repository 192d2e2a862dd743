#pragma once

#include <QDialog>

#include <memory>

class QCommandLinkButton;
class QFrame;
class QLabel;

namespace corvane {

class TVersionInfo;

// The About box: the program's version and build from the version block of its executable. A
// click anywhere on the panel closes it.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    // Reads the version block of exeFile (the running program when empty); raises EVersionInfo
    // when the file has none.
    explicit TAboutForm(QWidget* parent = nullptr, const QString& exeFile = QString());
    ~TAboutForm() override;

    QLabel* VersionLabel = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* BuildLabel = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Image1 = nullptr;
    QCommandLinkButton* CancelBtn = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    std::unique_ptr<TVersionInfo> VersionInfo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace corvane
