#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

class IAppServices;
class TFolderDialog;

// Where and what to save after runs. The main window sets the note and whether patch results can
// be saved before showing it; after OK it takes the folder from PathLabel and reads the checks.
class TSaveResultsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSaveResultsDialog(IAppServices& services, QWidget* parent = nullptr);
    ~TSaveResultsDialog() override;

    // Shows the folder dialog's folder, or why it cannot be used.
    void UpdateFolder();
    void SelectFolderButtonClick();

    QLabel* Label4 = nullptr;
    QLabel* PathLabel = nullptr;
    QToolButton* SelectFolderButton = nullptr;
    QLabel* ErrorLabel = nullptr;
    QCheckBox* TransitDensityCheck = nullptr;
    QLabel* TransitDensityLabel = nullptr;
    QCheckBox* MSTEdgesCheck = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    std::unique_ptr<TFolderDialog> FolderDialog;
};

} // namespace corvane
