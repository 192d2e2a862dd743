/*
 * The main window: a fixed-width model panel of numbered steps beside a tab control of browser
 * sheets. It owns the engine session, the result map and every browser and dialog. The panel's
 * buttons drive the session through loading coverage, building topology, setting mobility,
 * choosing terminals, running and saving, and each step's end resets the grids that show the
 * session's data. A 300 ms timer, started on the first real show, docks the browsers on its first
 * tick and on every tick polls topology and run state, finishing them when ready. fStatusStep
 * numbers the stages shown in the status line.
 */
#include "app/main_form.h"

#include "app/browser_dock.h"
#include "app/browser_form.h"
#include "app/class_select_dialog.h"
#include "app/interact_form.h"
#include "app/message_dialog.h"
#include "app/paths_form.h"
#include "app/result_map_form.h"
#include "app/save_results_dialog.h"
#include "app/shp_browser_form.h"
#include "app/topo_browser_form.h"
#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "engine/mobility.h"
#include "engine/session.h"
#include "foundation/core/errors.h"
#include "graphics/map_object_container.h"
#include "widgets/about_form.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/services.h"
#include "widgets/version_info.h"
#include "widgets/wait_cursor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace corvane {

namespace {

// The timer's period; the run's progress and time estimate refresh every eighth tick, about every
// 2.4 seconds.
constexpr int kTimerMs = 300;
constexpr int kClientWidth = 972;
constexpr int kClientHeight = 665;
constexpr int kModelPanelWidth = 349;

QToolButton* ToolButton(const char* name, const QString& caption, const QString& hint,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QLabel* PlainLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Three bars, as a menu button shows them.
QPixmap HamburgerPicture() {
    // A transparent 22-pixel square with three bars 16 wide and 2 high at x = 3 and y = 5, 10 and
    // 15.
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (int k = 0; k < 3; ++k)
        painter.fillRect(3, 5 + 5 * k, 16, 2, QColor(0xC9, 0xD2, 0xDA));
    return picture;
}

QString CurrentMessage() {
    // Used here only inside catch blocks, where it describes the exception being handled.
    return DescribeCurrentException().Msg;
}

// Runs its action when it goes, whichever way its scope is left.
template <typename TAction> class TOnLeave {
public:
    explicit TOnLeave(TAction action) : m_action(std::move(action)) {}
    // The action runs on a normal return and on an exception alike; being in a destructor, it must
    // not throw.
    ~TOnLeave() { m_action(); }
    TOnLeave(const TOnLeave&) = delete;
    TOnLeave& operator=(const TOnLeave&) = delete;

private:
    TAction m_action;
};

} // namespace

// Step 4 depends on the terminal count and asks for a terminal set while none is chosen; steps
// outside 0 to 7 show their number, e.g. 9 gives "Processing step 9".
QString StatusStepText(int step, int terminalCount) {
    switch (step) {
    case 0:
        return QStringLiteral("Please open coverage to start");
    case 1:
        return QStringLiteral("Loading coverage...");
    case 2:
        return QStringLiteral("Creating topology...");
    case 3:
        return QStringLiteral("Adding map layers...");
    case 4:
        return terminalCount == 0 ? QStringLiteral("Please select Terminal Set")
                                  : QStringLiteral("Ready to run");
    case 5:
        return QStringLiteral("Initializing travel matrix...");
    case 6:
        return QStringLiteral("Computing paths...");
    case 7:
        return QStringLiteral("Computing MST...");
    default:
        return QStringLiteral("Processing step %1").arg(step);
    }
}

QString DurationText(TDateTime duration) {
    // The duration is taken in days and scaled to seconds; a negative or non-finite value gives
    // "0:00:00". E.g. 0.0625 days is 5400 s, giving "1:30:00". Hours are not padded and may go
    // past 24.
    const double seconds = std::isfinite(duration) ? std::max(duration, 0.0) * 86400.0 : 0.0;
    // Capped at 3.6e12 seconds so that rounding into int64_t cannot overflow.
    const int64_t whole = static_cast<int64_t>(std::llround(std::min(seconds, 3.6e12)));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

TCorvaneMainForm::TCorvaneMainForm(IAppServices& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("CorvaneMainForm"));
    setWindowTitle(QStringLiteral("Corvane"));
    setFont(UiFont(QStringLiteral("Segoe UI"), 12));
    // A version that cannot be read from the executable leaves the bare program name in
    // m_versionText.
    try {
        const TVersionInfo version(QCoreApplication::applicationFilePath());
        m_versionText = QStringLiteral("Corvane %1.%2.%3")
                            .arg(version.MajorVersion())
                            .arg(version.MinorVersion())
                            .arg(version.ReleaseVersion());
    } catch (const EVersionInfo&) {
        m_versionText = QStringLiteral("Corvane");
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order matters: the panel first, then the pages, which also make the dock, then the forms
    // that are registered with the dock.
    ModelPanel = MakeModelPanel();
    layout->addWidget(ModelPanel);
    MakeBrowserPages();
    layout->addWidget(BrowsersPageControl, 1);
    MakeForms();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kTimerMs);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });

    resize(kClientWidth, kClientHeight);
    // Centres the window on the free area of its screen; without a screen it stays where it was
    // placed.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    SetDataMessages(this);
}

TCorvaneMainForm::~TCorvaneMainForm() {
    SetDataMessages(nullptr);
    Timer->stop();
    // A run still going is stopped here, before the members it reads are destroyed.
    if (m_session)
        m_session->StopRun();
}

QWidget* TCorvaneMainForm::MakeModelPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ModelPanel"));
    // Fixed width, so any extra window width goes to the tab control, which has stretch 1.
    panel->setFixedWidth(kModelPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    auto* title = new QHBoxLayout;
    auto* logo = new QLabel(panel);
    logo->setPixmap(CorvaneLogo(32));
    title->addWidget(logo);
    auto* name = PlainLabel("TitleLabel", QStringLiteral("Corvane"), panel);
    name->setFont(UiFont(QStringLiteral("Segoe UI Semilight"), 22));
    title->addWidget(name, 1);
    Hamburger = new QLabel(panel);
    Hamburger->setObjectName(QStringLiteral("Hamburger"));
    Hamburger->setPixmap(HamburgerPicture());
    Hamburger->setToolTip(QStringLiteral("Menu..."));
    Hamburger->setCursor(Qt::PointingHandCursor);
    // A label has no click signal; the event filter turns a press on it into HamburgerMouseDown.
    Hamburger->installEventFilter(this);
    title->addWidget(Hamburger, 0, Qt::AlignTop);
    column->addLayout(title);
    Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("Menu"));
    AboutMenuItem = Menu->addAction(QStringLiteral("About Corvane..."));
    AboutMenuItem->setObjectName(QStringLiteral("AboutMenuItem"));
    connect(AboutMenuItem, &QAction::triggered, this, [this] { AboutMenuItemClick(); });
    OpenPDFMenuItem = Menu->addAction(QStringLiteral("Open reference.pdf"));
    OpenPDFMenuItem->setObjectName(QStringLiteral("OpenPDFMenuItem"));
    connect(OpenPDFMenuItem, &QAction::triggered, this, [this] { OpenPDFMenuItemClick(); });

    // 1. The coverage.
    auto* coverage = new QGroupBox(QStringLiteral("Coverage"), panel);
    auto* coverageRow = new QHBoxLayout(coverage);
    SHPLoadButton = ToolButton("SHPLoadButton", QStringLiteral("Load..."),
                               QStringLiteral("Load coverage from shapefile..."), coverage);
    SHPOpenBrowserButton = ToolButton("SHPOpenBrowserButton", QStringLiteral("View table"),
                                      QStringLiteral("Show the coverage table"), coverage);
    coverageRow->addWidget(SHPLoadButton);
    coverageRow->addWidget(SHPOpenBrowserButton);
    coverageRow->addStretch(1);
    TopoPanel = new QWidget(coverage);
    TopoPanel->setObjectName(QStringLiteral("TopoPanel"));
    auto* topoRow = new QHBoxLayout(TopoPanel);
    topoRow->setContentsMargins(0, 0, 0, 0);
    TopoOpenBrowserButton = ToolButton("TopoOpenBrowserButton", QStringLiteral("Topology"),
                                       QStringLiteral("Show the topology"), TopoPanel);
    topoRow->addWidget(TopoOpenBrowserButton);
    coverageRow->addWidget(TopoPanel);
    column->addWidget(coverage);

    // 2. The terminal set.
    auto* tset = new QGroupBox(QStringLiteral("Terminal Set"), panel);
    auto* tsetColumn = new QVBoxLayout(tset);
    TSetCountLabel = PlainLabel("TSetCountLabel", QStringLiteral("0 object(s)"), tset);
    TSetCountLabel->setFont(UiFont(QStringLiteral("Segoe UI Semibold"), 12));
    tsetColumn->addWidget(TSetCountLabel);
    auto* tsetRow = new QHBoxLayout;
    Label7 = PlainLabel("Label7", QStringLiteral("Select in table   or"), tset);
    Label7->setCursor(Qt::PointingHandCursor);
    // A press on this label also goes through the event filter and opens the coverage browser.
    Label7->installEventFilter(this);
    TSetSelectByClassButton = ToolButton("TSetSelectByClassButton", QStringLiteral("by class..."),
                                         QStringLiteral("Select terminal set by class"), tset);
    tsetRow->addWidget(Label7);
    tsetRow->addWidget(TSetSelectByClassButton);
    tsetRow->addStretch(1);
    tsetColumn->addLayout(tsetRow);
    column->addWidget(tset);

    // 3. The mobility rules.
    auto* mobility = new QGroupBox(QStringLiteral("Mobility"), panel);
    auto* rules = new QGridLayout(mobility);
    MobilityPTRCheck = new QCheckBox(QStringLiteral("Patch Class Resistance"), mobility);
    MobilityPTRCheck->setObjectName(QStringLiteral("MobilityPTRCheck"));
    PTRLoadButton = ToolButton("PTRLoadButton", QStringLiteral(" Load... "),
                               QStringLiteral("Load table from text file..."), mobility);
    PTRColumnCombo = new QComboBox(mobility);
    PTRColumnCombo->setObjectName(QStringLiteral("PTRColumnCombo"));
    MobilityPIRCheck = new QCheckBox(QStringLiteral("Patch Individual Resistance"), mobility);
    MobilityPIRCheck->setObjectName(QStringLiteral("MobilityPIRCheck"));
    PIRColumnCombo = new QComboBox(mobility);
    PIRColumnCombo->setObjectName(QStringLiteral("PIRColumnCombo"));
    MobilityPatchTransferMatrixCheck =
        new QCheckBox(QStringLiteral("Transfer Resistance"), mobility);
    MobilityPatchTransferMatrixCheck->setObjectName(
        QStringLiteral("MobilityPatchTransferMatrixCheck"));
    PTMLoadButton = ToolButton("PTMLoadButton", QStringLiteral(" Load... "),
                               QStringLiteral("Load matrix from text file..."), mobility);
    rules->addWidget(MobilityPTRCheck, 0, 0, 1, 2);
    rules->addWidget(PTRLoadButton, 1, 0);
    rules->addWidget(PTRColumnCombo, 1, 1);
    rules->addWidget(MobilityPIRCheck, 2, 0, 1, 2);
    rules->addWidget(PIRColumnCombo, 3, 1);
    rules->addWidget(MobilityPatchTransferMatrixCheck, 4, 0, 1, 2);
    rules->addWidget(PTMLoadButton, 5, 0);
    rules->setColumnStretch(1, 1);
    InteractionOpenBrowserButton =
        ToolButton("InteractionOpenBrowserButton", QStringLiteral("Travel Matrix"),
                   QStringLiteral("Show the travel matrix"), mobility);
    rules->addWidget(InteractionOpenBrowserButton, 6, 0, 1, 2, Qt::AlignLeft);
    column->addWidget(mobility);

    // 4. Run and save.
    auto* run = new QGroupBox(QStringLiteral("Run"), panel);
    auto* runRow = new QHBoxLayout(run);
    RunButton = ToolButton("RunButton", QStringLiteral("Run"),
                           QStringLiteral("Find the MST paths of the terminal set"), run);
    PathsOpenBrowserButton = ToolButton("PathsOpenBrowserButton", QStringLiteral("MST Paths"),
                                        QStringLiteral("Show the MST paths"), run);
    SaveResultsButton = ToolButton("SaveResultsButton", QStringLiteral("Save..."),
                                   QStringLiteral("Save results..."), run);
    runRow->addWidget(RunButton);
    runRow->addWidget(PathsOpenBrowserButton);
    runRow->addStretch(1);
    runRow->addWidget(SaveResultsButton);
    column->addWidget(run);
    column->addStretch(1);

    // 5. The status.
    StatusRunninglBox = new QFrame(panel);
    StatusRunninglBox->setObjectName(QStringLiteral("StatusRunninglBox"));
    // A thin coloured strip, shown while a coverage load or a run is under way.
    StatusRunninglBox->setFixedHeight(4);
    StatusRunninglBox->setAutoFillBackground(true);
    QPalette running = StatusRunninglBox->palette();
    running.setColor(QPalette::Window, QColor(0xE0, 0x9A, 0x2B));
    StatusRunninglBox->setPalette(running);
    StatusRunninglBox->hide();
    column->addWidget(StatusRunninglBox);
    StatusLabel = PlainLabel("StatusLabel", QString(), panel);
    StatusLabel->setFont(UiFont(QStringLiteral("Segoe UI Semilight"), 17));
    column->addWidget(StatusLabel);
    ProgressBar = new QProgressBar(panel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(12);
    // A press on the bar is caught by the event filter and asks to stop the run or the topology
    // build (ProgressBarMouseDown).
    ProgressBar->installEventFilter(this);
    ProgressBar->hide();
    column->addWidget(ProgressBar);
    PendingLabel = PlainLabel("PendingLabel", QString(), panel);
    column->addWidget(PendingLabel);

    connect(SHPLoadButton, &QToolButton::clicked, this, [this] { SHPLoadButtonClick(); });
    connect(SHPOpenBrowserButton, &QToolButton::clicked, this, [this] { SHPOpenBrowserClick(); });
    connect(TopoOpenBrowserButton, &QToolButton::clicked, this, [this] { TopoOpenBrowserClick(); });
    connect(TSetSelectByClassButton, &QToolButton::clicked, this,
            [this] { TSetSelectByClassButtonClick(); });
    connect(MobilityPTRCheck, &QCheckBox::clicked, this, [this] { MobilityPTRCheckClick(); });
    connect(PTRLoadButton, &QToolButton::clicked, this, [this] { PTRLoadButtonClick(); });
    // activated fires only on a user's choice, not on setCurrentIndex from code, so filling the
    // combo in PTRLoadButtonClick does not call this.
    connect(PTRColumnCombo, &QComboBox::activated, this, [this] { PTRColumnComboChange(); });
    connect(MobilityPIRCheck, &QCheckBox::clicked, this, [this] { MobilityPIRCheckClick(); });
    connect(PIRColumnCombo, &QComboBox::activated, this, [this] { PIRColumnComboChange(); });
    connect(MobilityPatchTransferMatrixCheck, &QCheckBox::clicked, this,
            [this] { MobilityPatchTransferMatrixCheckClick(); });
    connect(PTMLoadButton, &QToolButton::clicked, this, [this] { PTMLoadButtonClick(); });
    connect(InteractionOpenBrowserButton, &QToolButton::clicked, this,
            [this] { InteractionOpenBrowserButtonClick(); });
    connect(RunButton, &QToolButton::clicked, this, [this] { RunButtonClick(); });
    connect(PathsOpenBrowserButton, &QToolButton::clicked, this,
            [this] { PathsOpenBrowserButtonClick(); });
    connect(SaveResultsButton, &QToolButton::clicked, this, [this] { SaveResultsButtonClick(); });
    return panel;
}

void TCorvaneMainForm::MakeBrowserPages() {
    BrowsersPageControl = new QTabWidget(this);
    BrowsersPageControl->setObjectName(QStringLiteral("BrowsersPageControl"));
    // The pages are made without a parent; addTab reparents them into the tab control.
    auto sheet = [this](const char* name, const QString& caption) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        BrowsersPageControl->addTab(page, caption);
        return page;
    };
    MapSheet = sheet("MapSheet", QStringLiteral("Map"));
    SHPSheet = sheet("SHPSheet", QStringLiteral("Coverage"));
    TopoSheet = sheet("TopoSheet", QStringLiteral("Topology"));
    InteractSheet = sheet("InteractSheet", QStringLiteral("Travel Matrix"));
    PathsSheet = sheet("PathsSheet", QStringLiteral("MST"));
    // Every tab starts hidden; the first timer tick shows the map's tab, and OpenBrowser or a
    // re-docking shows the others.
    for (int k = 0; k < BrowsersPageControl->count(); ++k)
        BrowsersPageControl->setTabVisible(k, false);
    DetachButton = new QToolButton(BrowsersPageControl);
    DetachButton->setObjectName(QStringLiteral("DetachButton"));
    DetachButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    DetachButton->setToolTip(QStringLiteral("Detach window"));
    DetachButton->setAutoRaise(true);
    DetachButton->hide();
    // The detach button sits in the tab bar's corner and undocks the browser on the current page.
    BrowsersPageControl->setCornerWidget(DetachButton, Qt::TopRightCorner);
    connect(DetachButton, &QToolButton::clicked, this, [this] { DetachButtonClick(); });
    connect(BrowsersPageControl, &QTabWidget::currentChanged, this,
            [this] { BrowsersPageControlChange(); });
    // tabBarClicked also fires when the map tab is already current, where currentChanged does not,
    // so the map view gets focus back either way.
    connect(BrowsersPageControl, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (BrowsersPageControl->widget(index) == MapSheet)
            MapForm->FocusView();
    });
    // Made after the tab control it works on and before MakeForms registers the browsers with it.
    m_dock = std::make_unique<TBrowserDock>(*BrowsersPageControl);
    // Closing a floating browser docks it back with its tab shown, so the detach button is shown
    // again, and the map's view gets focus.
    connect(m_dock.get(), &TBrowserDock::BrowserAttached, this, [this](TBrowserForm* form) {
        if (form == &MapForm->Form())
            MapForm->FocusView();
        DetachButton->show();
    });
}

void TCorvaneMainForm::MakeForms() {
    // The engine fills the result map's layers, so the map comes before the session and the
    // browsers that read it.
    m_resultMap = CreateResultMapForm(m_services, this);
    MapForm = m_resultMap.get();
    m_session = std::make_unique<TEngineSession>(MapForm->ResultLayers());

    m_shpBrowser = std::make_unique<TSHPBrowserForm>(m_services, *m_session, this);
    SHPBrowserForm = m_shpBrowser.get();
    SHPBrowserForm->Grid->SetResultMap(MapForm);
    m_topoBrowser = std::make_unique<TTopoBrowserForm>(m_services, *m_session, this);
    TopoBrowserForm = m_topoBrowser.get();
    TopoBrowserForm->ConnectivityGrid->SetResultMap(MapForm);
    m_pathsForm = std::make_unique<TPathsForm>(m_services, *m_session, this);
    PathsForm = m_pathsForm.get();
    PathsForm->SetResultMap(MapForm);
    // Map and grids are linked both ways: each browser grid is given the map, and the map is given
    // the three grids.
    MapForm->SetBrowserGrids(SHPBrowserForm->Grid, TopoBrowserForm->ConnectivityGrid,
                             PathsForm->PGrid);
    connect(PathsForm, &TPathsForm::ClearResultsClicked, this, [this] { ClearResults(); });
    m_interactForm = std::make_unique<TInteractForm>(m_services, this);
    InteractForm = m_interactForm.get();
    m_classSelect = std::make_unique<TClassSelectDialog>(this);
    ClassSelectDialog = m_classSelect.get();
    m_saveResults = std::make_unique<TSaveResultsDialog>(m_services, this);
    SaveResultsDialog = m_saveResults.get();
    m_messageDialog = std::make_unique<TMessageDialog>(this);
    MessageDialog = m_messageDialog.get();
    // Making the about form can fail on version info; AboutForm then stays null and the menu item
    // does nothing.
    try {
        m_about = std::make_unique<TAboutForm>(this);
        AboutForm = m_about.get();
    } catch (const EVersionInfo&) {
        AboutForm = nullptr;
    }

    // Every browser is paired with its sheet here, before the first timer tick docks them.
    m_dock->AddBrowser(MapForm->Form(), *MapSheet);
    m_dock->AddBrowser(*SHPBrowserForm, *SHPSheet);
    m_dock->AddBrowser(*TopoBrowserForm, *TopoSheet);
    m_dock->AddBrowser(*PathsForm, *PathsSheet);
    m_dock->AddBrowser(*InteractForm, *InteractSheet);
}

void TCorvaneMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as a restore from minimised, and shows while the timer runs leave
    // the panel as it is; the initial state is set only on a show made by the program while the
    // timer is stopped.
    if (event->spontaneous() || Timer->isActive())
        return;
    // The initial state.
    SetStatusStep(0);
    RunButton->setEnabled(false);
    TSetSelectByClassButton->setEnabled(false);
    SaveResultsButton->setEnabled(false);
    PTRLoadButton->setEnabled(false);
    PTMLoadButton->setEnabled(false);
    PIRColumnCombo->setEnabled(false);
    TopoPanel->hide();
    PendingLabel->clear();
    // The first tick docks the browsers and opens the map (TimerTimer).
    Timer->start();
}

void TCorvaneMainForm::closeEvent(QCloseEvent* event) {
    // A run is stopped before anything it reads goes.
    Timer->stop();
    m_session->StopRun();
    event->accept();
    QWidget::closeEvent(event);
}

bool TCorvaneMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ProgressBar) {
            ProgressBarMouseDown();
            // Presses on the three watched widgets are consumed; every other event goes on to the
            // base class.
            return true;
        }
        if (watched == Hamburger) {
            HamburgerMouseDown();
            return true;
        }
        if (watched == Label7) {
            SHPOpenBrowserClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- State

void TCorvaneMainForm::SetStatusStep(int step) {
    fStatusStep = step;
    ShowStatusText();
    // repaint, not update, so the label is drawn at once even when the caller goes on with long
    // work before the event loop runs again.
    StatusLabel->repaint();
}

void TCorvaneMainForm::ShowStatusText() {
    // The terminal count is read on every call, so step 4 switches between asking for terminals
    // and "Ready to run".
    StatusLabel->setText(StatusStepText(fStatusStep, m_session->TerminalSet().TrueCount()));
}

void TCorvaneMainForm::RunLog(const QString& s, bool newLineBefore) {
    PathsForm->AddLog(s, newLineBefore);
}

void TCorvaneMainForm::ShowError(const QString& text) {
    m_services.ShowMessage(this, text);
}

void TCorvaneMainForm::ShowMessage(const QString& text) {
    // Widgets are used only from their own thread, so a call from another thread is queued there;
    // text is captured by value for the later call.
    if (QThread::currentThread() == thread()) {
        ShowError(text);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, text] { ShowError(text); }, Qt::QueuedConnection);
}

void TCorvaneMainForm::SetProgressError(bool error) {
    QPalette palette = ProgressBar->palette();
    palette.setColor(QPalette::Highlight,
                     error ? QColor(0xD0, 0x3B, 0x3B) : this->palette().color(QPalette::Highlight));
    ProgressBar->setPalette(palette);
}

void TCorvaneMainForm::SetProgressMarquee(bool marquee) {
    // A 0 to 0 range makes the bar show a busy indicator instead of a fraction.
    if (marquee)
        ProgressBar->setRange(0, 0);
    else
        ProgressBar->setRange(0, 100);
}

// ---- Docking

void TCorvaneMainForm::DockBrowser(TBrowserForm& form, QWidget& sheet, bool showTab) {
    m_dock->DockBrowser(form, sheet, showTab);
}

void TCorvaneMainForm::UndockBrowser(TBrowserForm& form, QWidget& sheet) {
    m_dock->UndockBrowser(form, sheet);
}

bool TCorvaneMainForm::IsBrowserDocked(const TBrowserForm& form) {
    return TBrowserDock::IsBrowserDocked(form);
}

void TCorvaneMainForm::AttachBrowser(TBrowserForm& form) {
    m_dock->AttachBrowser(form);
}

void TCorvaneMainForm::OpenBrowser(TBrowserForm& form) {
    m_dock->ShowBrowser(form);
    // The detach button is shown only for a browser that ended up docked; a floating one has
    // nothing to detach.
    if (IsBrowserDocked(form))
        DetachButton->show();
}

void TCorvaneMainForm::SHPOpenBrowserClick() {
    OpenBrowser(*SHPBrowserForm);
}

void TCorvaneMainForm::TopoOpenBrowserClick() {
    OpenBrowser(*TopoBrowserForm);
}

void TCorvaneMainForm::InteractionOpenBrowserButtonClick() {
    OpenBrowser(*InteractForm);
}

void TCorvaneMainForm::PathsOpenBrowserButtonClick() {
    OpenBrowser(*PathsForm);
}

void TCorvaneMainForm::DetachButtonClick() {
    QWidget* sheet = BrowsersPageControl->currentWidget();
    // Only the page of a docked browser can be detached; other pages, and a page whose browser
    // floats, do nothing.
    if (TBrowserForm* form = m_dock->BrowserOn(sheet); form && IsBrowserDocked(*form))
        UndockBrowser(*form, *sheet);
}

void TCorvaneMainForm::BrowsersPageControlChange() {
    if (BrowsersPageControl->currentWidget() == MapSheet)
        MapForm->FocusView();
}

// ---- Menu

void TCorvaneMainForm::HamburgerMouseDown() {
    // The menu pops up at the label's top-left corner in screen coordinates.
    Menu->popup(Hamburger->mapToGlobal(QPoint(0, 0)));
}

void TCorvaneMainForm::AboutMenuItemClick() {
    if (AboutForm)
        m_services.ExecDialog(*AboutForm);
}

void TCorvaneMainForm::OpenPDFMenuItemClick() {
    const QString name = QStringLiteral("Corvane.pdf");
    // The manual is looked for in the current working directory, not beside the executable.
    const QDir folder = QDir::current();
    const QString path = folder.filePath(name);
    // The desktop's opener reports a missing file nowhere the user looks.
    if (!QFileInfo(path).isFile()) {
        m_services.ShowMessage(this,
                               QStringLiteral("Cannot open the reference manual: \"%1\" "
                                              "was not found in the folder %2.")
                                   .arg(name, QDir::toNativeSeparators(folder.absolutePath())));
        return;
    }
    // A file that exists but that no program opened gets its own message.
    if (!m_services.OpenDocument(path))
        m_services.ShowMessage(this, QStringLiteral("Cannot open the reference manual \"%1\": no "
                                                    "program opened it.")
                                         .arg(QDir::toNativeSeparators(path)));
}

// ---- Timer

void TCorvaneMainForm::TimerTimer() {
    ++fTimerCount;
    // The first tick comes after the window was shown, so the browser bodies move into sheets of a
    // visible window, and the map opens only after all are docked.
    if (fTimerCount == 1) {
        DockBrowser(MapForm->Form(), *MapSheet, true);
        DockBrowser(*SHPBrowserForm, *SHPSheet, false);
        DockBrowser(*TopoBrowserForm, *TopoSheet, false);
        DockBrowser(*PathsForm, *PathsSheet, false);
        DockBrowser(*InteractForm, *InteractSheet, false);
        BrowsersPageControl->setCurrentWidget(MapSheet);
        DetachButton->show();
        MapForm->OpenMap();
    }
    // The version line opens the log, and is written again each time the log is found empty.
    if (m_session->Log().isEmpty())
        RunLog(m_versionText, true);

    // While step 2 shows, each tick either finishes the topology or copies its progress to the
    // bar.
    if (fStatusStep == 2 && m_session->Topology()) {
        if (m_session->TopologyReady())
            FinishTopology(false);
        else
            ProgressBar->setValue(m_session->TopologyProgress());
    }

    if (m_session->RunActive()) {
        // The session's own step overrides the panel's once it is nonzero; 0 keeps the last known
        // step.
        if (m_session->StatusStep() != 0)
            fStatusStep = m_session->StatusStep();
        // The MST stage cannot be stopped, so the bar turns into a busy indicator and the time
        // estimate is hidden.
        if (fStatusStep == kStatusComputingMST) {
            ProgressBar->setToolTip(QStringLiteral("Cannot stop during MST computation"));
            SetProgressMarquee(true);
            PendingLabel->hide();
        } else {
            ProgressBar->setToolTip(QStringLiteral("Click to stop running"));
            SetProgressMarquee(false);
        }
        // Every eighth tick, about every 2.4 seconds at 300 ms a tick.
        if (fTimerCount % 8 == 0) {
            ProgressBar->setValue(m_session->RunProgress());
            PendingLabel->setText(DurationText(m_session->RunEstimatePending()));
        }
        // The run is collected on the tick that sees it completed.
        if (m_session->RunCompleted())
            FinishRun(false);
    }

    TSetCountLabel->setText(
        QStringLiteral("%1 object(s)").arg(m_session->TerminalSet().TrueCount()));
    // Refreshed on every tick, so the count and the step 4 text follow terminals chosen in the
    // browsers.
    ShowStatusText();
}

void TCorvaneMainForm::ProgressBarMouseDown() {
    const auto showStopping = [this] {
        SetProgressError(true);
        ProgressBar->setValue(100);
        PendingLabel->setText(QStringLiteral("stopping..."));
        PendingLabel->show();
        PendingLabel->repaint();
    };
    // With a run going, the session decides whether it can stop and is handed showStopping to
    // call; FinishRun(true) follows only when it did stop.
    if (m_session->RunActive()) {
        // The job decides: a run that has reached the MST stage goes on to its end.
        if (m_session->StopRunInPaths(showStopping))
            FinishRun(true);
        return;
    }
    // A topology still being built is abandoned through FinishTopology(true).
    if (fStatusStep == 2 && m_session->Topology() && !m_session->TopologyCollected()) {
        showStopping();
        FinishTopology(true);
    }
}

// ---- Coverage and topology

void TCorvaneMainForm::SHPLoadButtonClick() {
    // A click on the map would select in the layers a load replaces. The map hears again on
    // every way out, a cancelled dialog included, or it would stay deaf for good.
    MapForm->SetCanReactMouse(false);
    const TOnLeave hearAgain([this] { MapForm->SetCanReactMouse(true); });
    const QString file = m_services.OpenFileName(this, QStringLiteral("Load coverage"),
                                                 QStringLiteral("ESRI Shapefile (*.shp *.SHP)"));
    if (file.isEmpty())
        return;
    // The map's refusal stops the load before anything has been cleared or disabled.
    if (const QString refusal = MapForm->LoadRefusal(); !refusal.isEmpty()) {
        ShowError(QStringLiteral("Cannot load coverage. ") + refusal);
        return;
    }
    TWaitCursor wait;
    SHPLoadButton->setEnabled(false);
    RunButton->setEnabled(false);
    SaveResultsButton->setEnabled(false);
    StatusRunninglBox->show();

    // Everything that shows the old coverage lets go of it before it is freed.
    InteractForm->AssignTravelMatrix(nullptr);
    ClassSelectDialog->Setup(nullptr);
    TSetSelectByClassButton->setEnabled(false);
    TopoBrowserForm->AdjGrid->hide();
    TopoBrowserForm->ConnectivityGrid->hide();
    TopoBrowserForm->SolitaryLabel->clear();
    TopoBrowserForm->OrphansLabel->clear();
    PTRLoadButton->setEnabled(false);
    PTMLoadButton->setEnabled(false);
    PIRColumnCombo->setEnabled(false);

    try {
        // Step 1 is painted before the load starts, since SetStatusStep repaints at once.
        SetStatusStep(1);
        MapForm->StopDrawing();
        m_session->LoadCoverage(file);
    } catch (...) {
        const QString message = CurrentMessage();
        ResetCoverageGrid();
        TopoBrowserForm->AdjGrid->Setup();
        TopoBrowserForm->ConnectivityGrid->Setup();
        PathsForm->Reset();
        MapForm->ReactTerminalSetChanged(m_session->TerminalSet());
        MapForm->RefreshMap();
        ShowError(QStringLiteral("Cannot load coverage. ") + message);
        SetStatusStep(0);
        StatusRunninglBox->hide();
        SHPLoadButton->setEnabled(true);
        return;
    }
    // The load succeeded, so the shapefile exists; the class dialog and the PIR combo are filled
    // from it.
    const TShapefile& shp = *m_session->Shapefile();
    ClassSelectDialog->Setup(&shp);
    TSetSelectByClassButton->setEnabled(true);
    ResetCoverageGrid();
    TopoBrowserForm->AdjGrid->Setup();
    TopoBrowserForm->ConnectivityGrid->Setup();
    PathsForm->Reset();
    MapForm->CoverageLoaded();
    MapForm->ReactTerminalSetChanged(m_session->TerminalSet());
    MapForm->RefreshMap();

    PTRLoadButton->setEnabled(true);
    PTMLoadButton->setEnabled(true);
    PIRColumnCombo->clear();
    for (const auto& column : shp.ColDefs)
        PIRColumnCombo->addItem(column.Name);
    // No PIR column is chosen after a load, and fMobilityDef is reset to match.
    PIRColumnCombo->setCurrentIndex(-1);
    fMobilityDef.PIRColumn = -1;
    PIRColumnCombo->setEnabled(true);

    // Step 2: from here each timer tick polls the topology build and finishes it with
    // FinishTopology.
    SetStatusStep(2);
    TopoPanel->hide();
    SetProgressError(false);
    SetProgressMarquee(false);
    ProgressBar->setValue(0);
    // The bar starts at 0 and follows TopologyProgress on each tick.
    ProgressBar->show();
}

void TCorvaneMainForm::FinishTopology(bool abnormal) {
    StatusRunninglBox->hide();
    // collected stays false after a stop or an exception, so both end at step 0.
    bool collected = false;
    MapForm->StopDrawing();
    try {
        if (abnormal)
            m_session->StopTopology();
        else
            collected = m_session->FinishTopology();
    } catch (...) {
        ShowError(QStringLiteral("Cannot build topology. ") + CurrentMessage());
    }
    if (!collected) {
        MapForm->RefreshMap();
        SetStatusStep(0);
    } else {
        // Step 3 shows while the grids and the map are filled; step 4 follows once Run is enabled.
        SetStatusStep(3);
        ProgressBar->setValue(100);
        PathsForm->RefreshLog();
        TopoPanel->show();
        const std::initializer_list<TGenericGrid*> grids{TopoBrowserForm->AdjGrid,
                                                         TopoBrowserForm->ConnectivityGrid};
        for (TGenericGrid* grid : grids) {
            grid->Setup();
            grid->Reset();
            grid->Repaint();
            grid->show();
        }
        ResetCoverageGrid();
        MapForm->RefreshMap();
        RunButton->setEnabled(true);
        SetStatusStep(4);

        const int solitary = m_session->CountSolitaryObjects();
        const int orphans = MapForm->ResultLayers().OrphanPoints.ObjCount();
        QString solitaryText = QStringLiteral("Found %1 solitary object(s).").arg(solitary);
        // Only a nonzero count adds the hint, e.g. 0 gives just "Found 0 solitary object(s).".
        if (solitary > 0)
            solitaryText += QStringLiteral(
                " These may be identified on Coverage tab using \"connect count\" column");
        TopoBrowserForm->SolitaryLabel->setText(solitaryText);
        TopoBrowserForm->OrphansLabel->setText(
            QStringLiteral("Found %1 orphan point(s). These will be visible on map with View | "
                           "Diagnostics option. Please look for orphans in inner area of "
                           "coverage.")
                .arg(orphans));
    }
    ProgressBar->hide();
    SetProgressError(false);
    SetProgressMarquee(false);
    PendingLabel->hide();
    SHPLoadButton->setEnabled(true);
}

void TCorvaneMainForm::ResetCoverageGrid() {
    SHPBrowserForm->Grid->Setup();
    SHPBrowserForm->Grid->Reset();
    SHPBrowserForm->Grid->Repaint();
}

// ---- Mobility rules

void TCorvaneMainForm::MobilityChanged() {
    // Mobility settings reach the session only at the next run, through SetMobilityDef in
    // RecalcTravelMatrixAndPaths; here only the coverage grid is told whether PCR is in use.
    SHPBrowserForm->Grid->SetUsePCR(fMobilityDef.UsePCR);
}

void TCorvaneMainForm::MobilityPTRCheckClick() {
    fMobilityDef.UsePCR = MobilityPTRCheck->isChecked();
    MobilityChanged();
}

void TCorvaneMainForm::PTRLoadButtonClick() {
    const QString file = m_services.OpenFileName(this, QStringLiteral("Load table"),
                                                 QStringLiteral("Text file (*.txt *.TXT)"));
    const TShapefile* shp = m_session->Shapefile();
    // A cancelled dialog, or no coverage, leaves the combo and the settings unchanged.
    if (file.isEmpty() || !shp)
        return;
    PTRColumnCombo->clear();
    // The file name is kept even when reading the table fails below.
    fMobilityDef.PCRFilename = file;
    try {
        const TMobilityTable table(file, *shp, 1.0);
        // The table's first column is skipped, so combo index k - 1 is table column k; e.g.
        // ColumnNames {x, a, b} gives the items a and b.
        for (size_t k = 1; k < table.ColumnNames.size(); ++k)
            PTRColumnCombo->addItem(table.ColumnNames[k]);
        PTRColumnCombo->setCurrentIndex(table.CurrentColumn());
        fMobilityDef.PCRColumn = table.CurrentColumn();
    } catch (...) {
        ShowError(QStringLiteral("Problem loading Patch Type Resistance Table: ") +
                  CurrentMessage());
    }
    MobilityChanged();
}

void TCorvaneMainForm::PTRColumnComboChange() {
    // The combo index is stored as it is, -1 when nothing is chosen.
    fMobilityDef.PCRColumn = PTRColumnCombo->currentIndex();
    MobilityChanged();
}

void TCorvaneMainForm::MobilityPIRCheckClick() {
    fMobilityDef.UsePIR = MobilityPIRCheck->isChecked();
    MobilityChanged();
}

void TCorvaneMainForm::PIRColumnComboChange() {
    fMobilityDef.PIRColumn = PIRColumnCombo->currentIndex();
    MobilityChanged();
}

void TCorvaneMainForm::MobilityPatchTransferMatrixCheckClick() {
    fMobilityDef.UseTM = MobilityPatchTransferMatrixCheck->isChecked();
    MobilityChanged();
}

void TCorvaneMainForm::PTMLoadButtonClick() {
    const QString file = m_services.OpenFileName(this, QStringLiteral("Load matrix"),
                                                 QStringLiteral("Text file (*.txt *.TXT)"));
    if (file.isEmpty())
        return;
    // Only the name is stored here; no file is opened.
    fMobilityDef.CTMFilename = file;
    MobilityChanged();
}

void TCorvaneMainForm::RecalcTravelMatrixAndPaths() {
    // Step 5 is painted before the long rebuild.
    SetStatusStep(5);
    // The grid lets go of the old matrix before the session frees it, also when the build fails.
    InteractForm->AssignTravelMatrix(nullptr);
    // Sorting stays off while the matrix is rebuilt and the run goes; FinishRun turns it back on.
    InteractForm->Grid->SetSortingEnabled(false);
    m_session->SetMobilityDef(fMobilityDef);
    try {
        MapForm->StopDrawing();
        m_session->RecalcTravelMatrixAndPaths();
    } catch (...) {
        // On failure the paths browser and coverage grid are reset, and the exception goes on to
        // RunButtonClick's handler.
        PathsForm->Reset();
        ResetCoverageGrid();
        throw;
    }
    // The definition is read back from the session, and the PCR combo follows its PCR column.
    fMobilityDef = m_session->MobilityDef();
    if (fMobilityDef.UsePCR)
        PTRColumnCombo->setCurrentIndex(fMobilityDef.PCRColumn);
    ResetCoverageGrid();
    // The grid now shares the new matrix through its shared pointer.
    InteractForm->AssignTravelMatrix(m_session->SharedTravelMatrix());
    InteractForm->Grid->Repaint();
    if (BrowsersPageControl->currentWidget() == MapSheet)
        MapForm->FocusView();
    ProgressBar->setValue(0);
    PathsForm->Reset();
    MapForm->RefreshMap();
}

// ---- Runs

void TCorvaneMainForm::RunButtonClick() {
    // An empty terminal set only gets a message; no control is disabled.
    if (m_session->TerminalSet().TrueCount() == 0) {
        ShowError(QStringLiteral("Cannot proceed with empty Terminal Set"));
        return;
    }
    StatusRunninglBox->show();
    RunButton->setEnabled(false);
    SHPLoadButton->setEnabled(false);
    TSetSelectByClassButton->setEnabled(false);
    PathsForm->ClearButton->setEnabled(false);
    // The results are not read until the run is collected.
    SaveResultsButton->setEnabled(false);
    try {
        // The matrix is rebuilt only when it is invalid or the mobility settings differ from those
        // last used; otherwise the run reuses it.
        if (!m_session->TravelMatrixValid() ||
            !fMobilityDef.Equals(m_session->LastUsedMobilityDef()))
            RecalcTravelMatrixAndPaths();
        SetProgressError(false);
        SetProgressMarquee(false);
        ProgressBar->setValue(0);
        ProgressBar->show();
        PendingLabel->setText(QStringLiteral("estimated time"));
        PendingLabel->show();
        m_session->StartRun();
        SHPBrowserForm->Grid->UpdateCommands();
    } catch (...) {
        ShowError(CurrentMessage());
        // Any failure, in the rebuild or the start, runs FinishRun(true), which stops the session
        // and enables the panel again.
        FinishRun(true);
    }
}

void TCorvaneMainForm::FinishRun(bool abnormal) {
    ProgressBar->setValue(100);
    StatusRunninglBox->hide();
    MapForm->StopDrawing();
    // Results are collected only at a normal end with a run still active; otherwise the run is
    // stopped.
    if (!abnormal && m_session->RunActive()) {
        try {
            m_session->FinishRun();
            PathsForm->Reset();
            MapForm->RunCollected(m_session->TransitDensity());
        } catch (...) {
            // A failed run leaves no results behind: the MST browser shows none.
            ShowError(CurrentMessage());
            PathsForm->Reset();
        }
    } else {
        m_session->StopRun();
    }
    InteractForm->Grid->SetSortingEnabled(true);
    InteractForm->Grid->Repaint();
    ProgressBar->hide();
    SetProgressError(false);
    SetProgressMarquee(false);
    PendingLabel->hide();
    ResetCoverageGrid();
    SHPBrowserForm->Grid->UpdateCommands();
    // Step 4 when the topology was collected, else 0; the Run button below follows the same test.
    SetStatusStep(m_session->TopologyCollected() ? 4 : 0);
    SHPLoadButton->setEnabled(true);
    TSetSelectByClassButton->setEnabled(m_session->Shapefile() != nullptr);
    PathsForm->ClearButton->setEnabled(true);
    // Saving is offered once at least one run has results.
    SaveResultsButton->setEnabled(m_session->RunCount() > 0);
    RunButton->setEnabled(m_session->TopologyCollected());
    MapForm->RefreshMap();
}

// ---- Results

void TCorvaneMainForm::SaveResultsButtonClick() {
    // Does nothing while a run goes.
    if (m_session->RunActive())
        return;
    if (!m_session->Shapefile()) {
        ShowError(QStringLiteral("Load coverage first"));
        return;
    }
    const int runs = m_session->RunCount();
    // Each run adds three columns, e.g. 2 runs give 6.
    SaveResultsDialog->TransitDensityLabel->setText(
        runs == 0 ? QStringLiteral("There is nothing to save - you have no results yet.")
                  : QStringLiteral("You have results for %1 run(s). A copy of original shapefile "
                                   "will be created with %2 additional column(s).")
                        .arg(runs)
                        .arg(3 * runs));
    SaveResultsDialog->TransitDensityCheck->setEnabled(runs > 0);
    // Any answer other than Accepted cancels the save.
    if (m_services.ExecDialog(*SaveResultsDialog) != QDialog::Accepted)
        return;
    const QString folder = SaveResultsDialog->PathLabel->text();
    if (folder.isEmpty()) {
        ShowError(QStringLiteral("Please select valid folder for results"));
        return;
    }
    TWaitCursor wait;
    QStringList failures;
    try {
        // Transit density is saved only when its box is both enabled, which needs runs, and
        // checked.
        failures = m_session->SaveResults(folder,
                                          SaveResultsDialog->TransitDensityCheck->isEnabled() &&
                                              SaveResultsDialog->TransitDensityCheck->isChecked(),
                                          SaveResultsDialog->MSTEdgesCheck->isChecked());
    } catch (...) {
        // A thrown error joins the returned failures, and each failure is shown in a message of
        // its own.
        failures << CurrentMessage();
    }
    for (const QString& failure : failures)
        ShowError(failure);
}

void TCorvaneMainForm::ClearResults() {
    // Drawing stops before the session's results are cleared.
    MapForm->StopDrawing();
    m_session->ClearResults();
    ResetCoverageGrid();
    SaveResultsButton->setEnabled(false);
    PathsForm->Reset();
    MapForm->ResultsCleared();
    MapForm->RefreshMap();
}

// ---- Terminal set

void TCorvaneMainForm::TSetSelectByClassButtonClick() {
    const TShapefile* shp = m_session->Shapefile();
    if (!shp || m_session->RunActive())
        return;
    if (m_services.ExecDialog(*ClassSelectDialog) != QDialog::Accepted ||
        ClassSelectDialog->TSetCount() == 0)
        return;
    const std::unique_ptr<TIntegerSet> set = ClassSelectDialog->TSet(0);
    const int column = ClassSelectDialog->VarCombo->currentIndex();
    const TArrayOfInteger members = set ? set->TrueList() : TArrayOfInteger();
    if (members.empty() || column < 0 || column >= shp->ColCount)
        return;
    try {
        // The class value is read from the first member row, so the session gets the value as
        // stored in the coverage data; e.g. if rows 4 and 9 hold the chosen value, row 4's value
        // is passed.
        m_session->SelectTerminalsByClass(column, shp->Data[column][members.front()]);
    } catch (...) {
        ShowError(CurrentMessage());
        return;
    }
    // The grid, map and status are updated only after a successful selection.
    TerminalSetReplaced();
}

void TCorvaneMainForm::TerminalSetReplaced() {
    SHPBrowserForm->Grid->Reset();
    SHPBrowserForm->Grid->Repaint();
    MapForm->ReactTerminalSetChanged(m_session->TerminalSet());
    MapForm->RefreshMap();
    // Refreshed because the step 4 text depends on the terminal count.
    ShowStatusText();
}

} // namespace corvane
