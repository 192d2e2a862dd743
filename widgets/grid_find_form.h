#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace corvane {

// The non-modal find form of a grid. The grid that has the focus wires its buttons to its own
// search; a grid that loses the focus to a control of its own window takes them back.
class TGridFindForm : public QDialog {
    Q_OBJECT

public:
    explicit TGridFindForm(QWidget* parent = nullptr);
    ~TGridFindForm() override;

    // The position choices, as PositionCombo lists them.
    enum TPosition { posAny = 0, posAtStart = 1, posAtEnd = 2, posWholeCell = 3 };

    // Shows a message for one blink period.
    void SetStatus(const QString& msg);
    // Whether a cell's text matches the search text, position and case as the form stands.
    bool Matches(const QString& cellText) const;

    // Called by the grid: the buttons search through find (true: down), or do nothing.
    void Attach(std::function<void(bool)> find, const QString& columnHeader);
    void Detach();

    QLineEdit* Edit = nullptr;
    QComboBox* PositionCombo = nullptr;
    QCheckBox* CaseCheckBox = nullptr;
    QPushButton* PrevButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* StatusLabel = nullptr;
    QTimer* BlinkTimer = nullptr;

private:
    void BlinkTimerTimer();
    void CancelButtonClick();

    std::function<void(bool)> m_find;
};

// The match test of the find form: an empty search text matches only an empty cell; otherwise,
// unless matchCase, both texts are compared in capitals.
bool GridFindMatches(const QString& searchText, const QString& cellText,
                     TGridFindForm::TPosition position, bool matchCase);

} // namespace corvane
