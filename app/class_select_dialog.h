#pragma once

#include "foundation/variant/variant.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace corvane {

class TIntegerSet;
class TShapefile;

// Forms the terminal set from the coverage's attributes: a column and one of its distinct
// values; every patch with that value becomes a terminal.
class TClassSelectDialog : public QDialog {
    Q_OBJECT

public:
    explicit TClassSelectDialog(QWidget* parent = nullptr);
    ~TClassSelectDialog() override;

    // After each load, and with nullptr whenever the coverage is freed: the dialog reads the
    // coverage until the next Setup.
    void Setup(const TShapefile* shapefile);

    // The number of selected values: 0 or 1.
    int TSetCount() const;
    // The patches whose value in the chosen column equals the n-th selected value; nullptr
    // without one.
    std::unique_ptr<TIntegerSet> TSet(int n) const;
    // "by column " + the column's name, then " value " + the chosen value's text.
    QString Describe() const;

    QLabel* Label1 = nullptr;
    QComboBox* VarCombo = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ValuesList = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void VarComboChange();
    void ValuesListClick();
    void ValuesListDblClick();
    bool ColumnAndValueSelected() const;
    int SelectedLine(int n) const;

    const TShapefile* refShapefile = nullptr;
    TArrayOfVariant U;
};

} // namespace corvane
