#pragma once

#include "data/data_messages.h"
#include "engine/mobility_def.h"
#include "foundation/core/date_time.h"

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace corvane {

class IAppServices;
class IResultMapForm;
class TAboutForm;
class TBrowserDock;
class TBrowserForm;
class TClassSelectDialog;
class TEngineSession;
class TInteractForm;
class TMessageDialog;
class TPathsForm;
class TSaveResultsDialog;
class TSHPBrowserForm;
class TTopoBrowserForm;

// The text of a status step; step 4 depends on whether the terminal set has members.
QString StatusStepText(int step, int terminalCount);
// A duration as H:mm:ss.
QString DurationText(TDateTime duration);

// The main window: the model panel on the left walks the user from a coverage to saved results,
// the browsers on the right show them. A 300 ms timer docks the browsers on its first tick and
// then collects the topology and run jobs of the engine session and shows their progress.
//
// The window makes the program's forms and owns them; the engine session outlives every browser
// that reads it.
class TCorvaneMainForm : public QWidget, public IDataMessages {
    Q_OBJECT

public:
    explicit TCorvaneMainForm(IAppServices& services, QWidget* parent = nullptr);
    ~TCorvaneMainForm() override;

    // ---- State

    void SetStatusStep(int step);
    int StatusStep() const { return fStatusStep; }
    void RunLog(const QString& s, bool newLineBefore = true);
    TEngineSession& Session() const { return *m_session; }
    const TMobilityDef& MobilityDef() const { return fMobilityDef; }
    int64_t TimerCount() const { return fTimerCount; }

    // ---- Docking

    void DockBrowser(TBrowserForm& form, QWidget& sheet, bool showTab);
    void UndockBrowser(TBrowserForm& form, QWidget& sheet);
    static bool IsBrowserDocked(const TBrowserForm& form);
    void AttachBrowser(TBrowserForm& form);

    // ---- Event handlers

    void TimerTimer();
    void ProgressBarMouseDown();
    void DetachButtonClick();
    void BrowsersPageControlChange();
    void SHPOpenBrowserClick();
    void TopoOpenBrowserClick();
    void InteractionOpenBrowserButtonClick();
    void PathsOpenBrowserButtonClick();
    void HamburgerMouseDown();
    void AboutMenuItemClick();
    void OpenPDFMenuItemClick();

    // ---- Commands

    void SHPLoadButtonClick();
    void FinishTopology(bool abnormal);
    void MobilityPTRCheckClick();
    void PTRLoadButtonClick();
    void PTRColumnComboChange();
    void MobilityPIRCheckClick();
    void PIRColumnComboChange();
    void MobilityPatchTransferMatrixCheckClick();
    void PTMLoadButtonClick();
    // Raises EEngine with the text the user is shown.
    void RecalcTravelMatrixAndPaths();
    void RunButtonClick();
    void FinishRun(bool abnormal);
    void SaveResultsButtonClick();
    void ClearResults();
    void TSetSelectByClassButtonClick();

    // IDataMessages: shown on the user-interface thread whatever thread calls.
    void ShowMessage(const QString& text) override;

    // ---- Forms

    TSHPBrowserForm* SHPBrowserForm = nullptr;
    TTopoBrowserForm* TopoBrowserForm = nullptr;
    IResultMapForm* MapForm = nullptr;
    TPathsForm* PathsForm = nullptr;
    TInteractForm* InteractForm = nullptr;
    TClassSelectDialog* ClassSelectDialog = nullptr;
    TSaveResultsDialog* SaveResultsDialog = nullptr;
    TMessageDialog* MessageDialog = nullptr;
    // Null when the program carries no version block.
    TAboutForm* AboutForm = nullptr;

    // ---- Controls

    QWidget* ModelPanel = nullptr;
    QLabel* Hamburger = nullptr;
    QMenu* Menu = nullptr;
    QAction* AboutMenuItem = nullptr;
    QAction* OpenPDFMenuItem = nullptr;
    QToolButton* SHPLoadButton = nullptr;
    QToolButton* SHPOpenBrowserButton = nullptr;
    QWidget* TopoPanel = nullptr;
    QToolButton* TopoOpenBrowserButton = nullptr;
    QLabel* TSetCountLabel = nullptr;
    QLabel* Label7 = nullptr;
    QToolButton* TSetSelectByClassButton = nullptr;
    QCheckBox* MobilityPTRCheck = nullptr;
    QToolButton* PTRLoadButton = nullptr;
    QComboBox* PTRColumnCombo = nullptr;
    QCheckBox* MobilityPIRCheck = nullptr;
    QComboBox* PIRColumnCombo = nullptr;
    QCheckBox* MobilityPatchTransferMatrixCheck = nullptr;
    QToolButton* PTMLoadButton = nullptr;
    QToolButton* InteractionOpenBrowserButton = nullptr;
    QToolButton* RunButton = nullptr;
    QToolButton* PathsOpenBrowserButton = nullptr;
    QToolButton* SaveResultsButton = nullptr;
    QFrame* StatusRunninglBox = nullptr;
    QLabel* StatusLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* PendingLabel = nullptr;
    QTabWidget* BrowsersPageControl = nullptr;
    QWidget* MapSheet = nullptr;
    QWidget* SHPSheet = nullptr;
    QWidget* TopoSheet = nullptr;
    QWidget* InteractSheet = nullptr;
    QWidget* PathsSheet = nullptr;
    QToolButton* DetachButton = nullptr;
    QTimer* Timer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeModelPanel();
    void MakeBrowserPages();
    void MakeForms();
    void ShowStatusText();
    void SetProgressError(bool error);
    void SetProgressMarquee(bool marquee);
    void OpenBrowser(TBrowserForm& form);
    void MobilityChanged();
    void ResetCoverageGrid();
    void TerminalSetReplaced();
    void ShowError(const QString& text);

    IAppServices& m_services;
    // Declared in the order of destruction's reverse: the map's layers outlive the session, the
    // session outlives the browsers that read it, the browsers go before their pages.
    std::unique_ptr<IResultMapForm> m_resultMap;
    std::unique_ptr<TEngineSession> m_session;
    std::unique_ptr<TBrowserDock> m_dock;
    std::unique_ptr<TSHPBrowserForm> m_shpBrowser;
    std::unique_ptr<TTopoBrowserForm> m_topoBrowser;
    std::unique_ptr<TPathsForm> m_pathsForm;
    std::unique_ptr<TInteractForm> m_interactForm;
    std::unique_ptr<TClassSelectDialog> m_classSelect;
    std::unique_ptr<TSaveResultsDialog> m_saveResults;
    std::unique_ptr<TMessageDialog> m_messageDialog;
    std::unique_ptr<TAboutForm> m_about;

    int fStatusStep = 0;
    int64_t fTimerCount = 0;
    TMobilityDef fMobilityDef;
    QString m_versionText;
};

} // namespace corvane
