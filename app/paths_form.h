#pragma once

#include "app/browser_form.h"
#include "engine/mst.h"
#include "engine/paths_generator.h"
#include "widgets/generic_grid.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace corvane {

class IResultMap;
class TEngineSession;

// The MST paths of the last run, one row per path (physical row r = path r). The grid holds a
// snapshot taken at Reset: the paths, their weights and each path's patches as the paths
// generator gave them, so it never reads the generator again (a later run's job writes there).
class TPathsGrid : public TGenericGrid {
    Q_OBJECT

public:
    explicit TPathsGrid(IAppServices& services, QWidget* parent = nullptr);
    ~TPathsGrid() override;

    void Setup() override;
    // Shows paths with their weights, each path's patches taken from generator (none without).
    void Reset(const TPathEnumeration& aPaths, const TArrayOfWeight& aWeights,
               const TPathsGenerator* generator);
    QString HeaderText(int c) const override;
    QString CellText(int c, int r) const override;
    bool CellLess(int a, int b, int order) const override;
    void ReactClick() override;

    void SetResultMap(IResultMap* map) { refResultMap = map; }
    int PathCount() const;

private:
    using TGenericGrid::Reset;
    struct TPaths;

    IResultMap* refResultMap = nullptr;
    std::shared_ptr<const TPaths> m_paths;
};

// The MST paths browser "MST Paths": the grid above the run log. The log is the session's; the
// memo shows it as it stands after every change made here, and after RefreshLog.
class TPathsForm : public TBrowserForm {
    Q_OBJECT

public:
    TPathsForm(IAppServices& services, TEngineSession& session, QWidget* parent = nullptr);

    // The grid shows the session's MST paths (while a run is under way it keeps what it shows);
    // the memo shows the log.
    void Reset();
    // S appended to the log's last line, or as a new line when newLineBefore or the log is empty.
    void AddLog(const QString& s, bool newLineBefore);
    // Adds the statistics block of the last run's MST paths to the log. The session's FinishRun
    // logs this block itself, so after it a Reset (or RefreshLog) shows the run, not this.
    void AddStatistics();
    void RefreshLog();
    void SetResultMap(IResultMap* map) { PGrid->SetResultMap(map); }

    QWidget* TopPanel = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* AllPathsGridPlaceholder = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* BottomPanel = nullptr;
    QPlainTextEdit* StatsMemo = nullptr;
    QPushButton* ClearButton = nullptr;
    TPathsGrid* PGrid = nullptr;

signals:
    // "Clear Results": the main window clears the results (and with them the log).
    void ClearResultsClicked();

private:
    TEngineSession& m_session;
};

} // namespace corvane
