/*
 * A dialog for choosing a column of the coverage and one of its distinct values. Setup fills the
 * column combo and clears everything else; choosing a column fills the list from UniqueValues,
 * each line with its row count, and U keeps the values in the same order as the list lines. OK is
 * enabled only while both a column and a line are chosen. After acceptance TSet scans the column's
 * data and marks every row whose value matches the chosen one by SameClassValue, and Describe
 * names the choice.
 */
#include "app/class_select_dialog.h"

#include "engine/coverage.h"
#include "foundation/graph/integer_set.h"
#include "foundation/variant/variant_routines.h"
#include "widgets/fonts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

TClassSelectDialog::TClassSelectDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ClassSelectDialog"));
    setWindowTitle(QStringLiteral("Define Classes"));
    setFont(UiFont(QStringLiteral("Segoe UI"), 12));

    Label1 = new QLabel(QStringLiteral("class column"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    VarCombo = new QComboBox(this);
    VarCombo->setObjectName(QStringLiteral("VarCombo"));
    Label1->setBuddy(VarCombo);
    Label2 = new QLabel(QStringLiteral("unique values"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ValuesList = new QListWidget(this);
    ValuesList->setObjectName(QStringLiteral("ValuesList"));
    // With single selection TSetCount is 0 or 1, and SelectedLine(0) is the only line that
    // matters.
    ValuesList->setSelectionMode(QAbstractItemView::SingleSelection);
    ValuesList->setFont(UiFont(QStringLiteral("Lucida Console"), 12));
    ValuesList->setUniformItemSizes(true);
    Label2->setBuddy(ValuesList);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    // Disabled until both a column and a value are chosen (ColumnAndValueSelected).
    OKBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(VarCombo, 0, 1);
    fields->addWidget(Label2, 1, 0, Qt::AlignTop);
    fields->addWidget(ValuesList, 1, 1);
    fields->setColumnStretch(1, 1);
    fields->setRowStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(VarCombo, &QComboBox::currentIndexChanged, this, &TClassSelectDialog::VarComboChange);
    connect(ValuesList, &QListWidget::itemSelectionChanged, this,
            &TClassSelectDialog::ValuesListClick);
    connect(ValuesList, &QListWidget::itemDoubleClicked, this,
            &TClassSelectDialog::ValuesListDblClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // At least 383 by 255, and larger if the layout's size hint asks for more.
    resize(QSize(383, 255).expandedTo(sizeHint()));
}

TClassSelectDialog::~TClassSelectDialog() = default;

void TClassSelectDialog::Setup(const TShapefile* shapefile) {
    refShapefile = shapefile;
    {
        // Blocked so that clearing and refilling the combo does not run VarComboChange on every
        // change; the list is cleared separately below.
        const QSignalBlocker block(VarCombo);
        VarCombo->clear();
        if (refShapefile)
            for (const auto& def : refShapefile->ColDefs)
                VarCombo->addItem(def.Name);
        // No column is chosen after a Setup: the user must pick one, and that fills the list.
        VarCombo->setCurrentIndex(-1);
    }
    ValuesList->clear();
    // U and the list are always cleared together, because line i of the list stands for U[i].
    U.clear();
    OKBtn->setEnabled(false);
}

void TClassSelectDialog::VarComboChange() {
    ValuesList->clear();
    U.clear();
    const int column = VarCombo->currentIndex();
    // With no coverage, no column chosen (-1) or an index outside the coverage's columns, the list
    // stays empty.
    if (refShapefile && column >= 0 && column < refShapefile->ColCount) {
        TArrayOfInteger counts;
        // counts[i] is the number of rows holding U[i]; e.g. a value A in 3 rows gives the line "A
        // (3)", and a null value in 1 row gives "<empty> (1)".
        U = refShapefile->UniqueValues(column, &counts);
        for (size_t i = 0; i < U.size(); ++i) {
            const QString count = QStringLiteral(" (") + QString::number(counts[i]) + u')';
            ValuesList->addItem(U[i].IsNull() ? QStringLiteral("<empty>") + count
                                              : VariantToText(U[i], QString()) + count);
        }
    }
    // Checked again because clearing the list dropped any earlier selection.
    OKBtn->setEnabled(ColumnAndValueSelected());
}

void TClassSelectDialog::ValuesListClick() {
    OKBtn->setEnabled(ColumnAndValueSelected());
}

void TClassSelectDialog::ValuesListDblClick() {
    // A double-click accepts only when a column and a value are chosen; otherwise it does nothing.
    if (ColumnAndValueSelected())
        accept();
}

bool TClassSelectDialog::ColumnAndValueSelected() const {
    return VarCombo->currentIndex() >= 0 && SelectedLine(0) >= 0;
}

int TClassSelectDialog::SelectedLine(int n) const {
    int seen = 0;
    for (int line = 0; line < ValuesList->count(); ++line)
        if (ValuesList->item(line)->isSelected() && seen++ == n)
            return line < static_cast<int>(U.size()) ? line : -1;
    return -1;
}

int TClassSelectDialog::TSetCount() const {
    return static_cast<int>(ValuesList->selectedItems().size());
}

std::unique_ptr<TIntegerSet> TClassSelectDialog::TSet(int n) const {
    const int line = SelectedLine(n);
    const int column = VarCombo->currentIndex();
    // Null when no value is chosen, no coverage is set or the column is out of range; callers must
    // check.
    if (line < 0 || !refShapefile || column < 0 || column >= refShapefile->ColCount)
        return nullptr;
    auto set = std::make_unique<TIntegerSet>();
    // Sized to every row, so set indices are row numbers of the coverage data.
    set->SetSize(refShapefile->RowCount);
    const TArrayOfVariant& values = refShapefile->Data[static_cast<size_t>(column)];
    const TVariant& chosen = U[static_cast<size_t>(line)];
    // Every row is compared, so the set holds all rows of the class, not only the first.
    for (int r = 0; r < refShapefile->RowCount; ++r)
        if (SameClassValue(values[static_cast<size_t>(r)], chosen))
            set->SetItem(r, true);
    return set;
}

QString TClassSelectDialog::Describe() const {
    // With no column chosen currentText is empty, and no line is selected either, so the text is
    // just "by column ".
    QString text = QStringLiteral("by column ") + VarCombo->currentText();
    const int line = SelectedLine(0);
    if (line >= 0)
        text += QStringLiteral(" value ") + VariantToText(U[static_cast<size_t>(line)], QString());
    return text;
}

} // namespace corvane
