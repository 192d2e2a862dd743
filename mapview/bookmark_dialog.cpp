/*
 * Edits a list of map bookmarks in a dialog. TMapBookmarkModel holds a copy of the list, the
 * selected row and the add-or-edit mode, and keeps the rules between the bookmark flags.
 * TMapBookmarkDialog mirrors the model in widgets: widget signals write into the model, and
 * FillList and UpdateControls write the model back into the widgets while HoldControls is raised,
 * so the signals those writes cause are ignored. In add mode a blank bookmark is appended and
 * selected, the list and its buttons are disabled, and accept refuses until the bookmark has a
 * non-blank name. Bookmarks() exposes the edited copy.
 */
#include "mapview/bookmark_dialog.h"

#include "widgets/services.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace corvane {

// ---- Model

void TMapBookmarkModel::Setup(const TArrayOfMapBookmark& ABookmarks, bool AForAdd) {
    ForAdd = AForAdd;
    Bookmarks = ABookmarks;
    // Edit mode starts with no row selected, so the edit panel stays hidden until the user picks a
    // bookmark.
    Selected = -1;
    if (ForAdd) {
        // Add mode appends a blank bookmark and selects it, so Selected is the last index and the
        // edit controls always have a target.
        Bookmarks.push_back(TMapBookmark{});
        Selected = int(Bookmarks.size()) - 1;
    }
}

void TMapBookmarkModel::SetName(const QString& Name) {
    if (HasSelection())
        Bookmarks[size_t(Selected)].Name = Name;
}

void TMapBookmarkModel::SetKeepCenter(bool Value) {
    if (HasSelection())
        Bookmarks[size_t(Selected)].KeepCenter = Value;
}

void TMapBookmarkModel::SetKeepScale(bool Value) {
    if (!HasSelection())
        return;
    TMapBookmark& b = Bookmarks[size_t(Selected)];
    b.KeepScale = Value;
    // Turning scale on clears range. Turning it off leaves range as it was.
    if (Value)
        b.KeepRange = false;
}

void TMapBookmarkModel::SetKeepRange(bool Value) {
    if (!HasSelection())
        return;
    TMapBookmark& b = Bookmarks[size_t(Selected)];
    b.KeepRange = Value;
    if (Value)
        b.KeepScale = false;
}

void TMapBookmarkModel::SetDefaultForOpen(bool Value) {
    if (!HasSelection())
        return;
    // Every flag is cleared first, so at most one bookmark carries it. Passing false leaves none
    // set.
    for (TMapBookmark& b : Bookmarks)
        b.DefaultForOpen = false;
    Bookmarks[size_t(Selected)].DefaultForOpen = Value;
}

void TMapBookmarkModel::Delete() {
    if (!HasSelection())
        return;
    // After the erase, Selected points at the bookmark that followed. Example: with 3 bookmarks
    // and Selected 2, the size drops to 2 and Selected becomes 1. Deleting the only bookmark
    // leaves Selected at -1.
    Bookmarks.erase(Bookmarks.begin() + Selected);
    if (Selected >= int(Bookmarks.size()))
        Selected = int(Bookmarks.size()) - 1;
}

void TMapBookmarkModel::Swap(bool Up) {
    if (Bookmarks.size() < 2 || !HasSelection())
        return;
    // The selection follows the moved bookmark. Example: Up with Selected 0 gives other -1, and
    // nothing changes.
    const int other = Up ? Selected - 1 : Selected + 1;
    if (other < 0 || other >= int(Bookmarks.size()))
        return;
    std::swap(Bookmarks[size_t(Selected)], Bookmarks[size_t(other)]);
    Selected = other;
}

bool TMapBookmarkModel::CanAccept() const {
    // Edit mode always accepts. Add mode needs a selected bookmark whose name is not all
    // whitespace.
    return !ForAdd || (HasSelection() && !Bookmarks[size_t(Selected)].Name.trimmed().isEmpty());
}

// ---- Dialog

TMapBookmarkDialog::TMapBookmarkDialog(IAppServices* services, QWidget* parent)
    : QDialog(parent), fServices(services) {
    setObjectName(QStringLiteral("MapBookmarkDialog"));
    setWindowTitle(QStringLiteral("Znaczniki"));
    setFont(QFont(QStringLiteral("Verdana")));

    auto* listPanel = new QWidget(this);
    listPanel->setObjectName(QStringLiteral("ListPanel"));
    List = new QListWidget(listPanel);
    List->setObjectName(QStringLiteral("List"));
    SwapUpButton = new QToolButton(listPanel);
    SwapUpButton->setObjectName(QStringLiteral("SwapUpDown"));
    SwapUpButton->setArrowType(Qt::UpArrow);
    SwapUpButton->setToolTip(QStringLiteral("Kolejność"));
    SwapDownButton = new QToolButton(listPanel);
    SwapDownButton->setObjectName(QStringLiteral("SwapUpDownDown"));
    SwapDownButton->setArrowType(Qt::DownArrow);
    SwapDownButton->setToolTip(QStringLiteral("Kolejność"));
    DeleteButton = new QToolButton(listPanel);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    DeleteButton->setText(QStringLiteral("✕"));
    DeleteButton->setToolTip(QStringLiteral("Usuń znacznik"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(SwapUpButton);
    buttons->addWidget(SwapDownButton);
    buttons->addStretch();
    buttons->addWidget(DeleteButton);
    auto* listLayout = new QHBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(List);
    listLayout->addLayout(buttons);

    EditPanel = new QWidget(this);
    EditPanel->setObjectName(QStringLiteral("EditPanel"));
    auto* label = new QLabel(QStringLiteral("Nazwa:"), EditPanel);
    label->setObjectName(QStringLiteral("Label1"));
    NameEdit = new QLineEdit(EditPanel);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    auto* group = new QGroupBox(QStringLiteral("Zachowaj"), EditPanel);
    group->setObjectName(QStringLiteral("GroupBox"));
    KeepCenterCheck = new QCheckBox(QStringLiteral("Środek mapy"), group);
    KeepCenterCheck->setObjectName(QStringLiteral("KeepCenterCheck"));
    KeepScaleCheck = new QCheckBox(QStringLiteral("Skalę mapy"), group);
    KeepScaleCheck->setObjectName(QStringLiteral("KeepScaleCheck"));
    KeepRangeCheck = new QCheckBox(QStringLiteral("Zasięg w oknie"), group);
    KeepRangeCheck->setObjectName(QStringLiteral("KeepRangeCheck"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(KeepCenterCheck);
    groupLayout->addWidget(KeepScaleCheck);
    groupLayout->addWidget(KeepRangeCheck);
    DefaultCheck = new QCheckBox(QStringLiteral("Użyj przy otwieraniu"), EditPanel);
    DefaultCheck->setObjectName(QStringLiteral("DefaultCheck"));
    auto* editLayout = new QVBoxLayout(EditPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(label);
    editLayout->addWidget(NameEdit);
    editLayout->addWidget(group);
    editLayout->addWidget(DefaultCheck);

    OKButton = new QPushButton(QStringLiteral("Dodaj"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Porzuć"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listPanel);
    layout->addWidget(EditPanel);
    layout->addLayout(bottom);

    // OK goes through the overridden accept, which can refuse and beep instead of closing.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // clear and setCurrentRow inside FillList also emit this signal, with row -1 on clear.
    // HoldControls keeps those emissions from overwriting Selected.
    connect(List, &QListWidget::currentRowChanged, this, [this](int row) {
        if (HoldControls)
            return;
        fModel.Selected = row;
        ListClick();
    });
    connect(NameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (HoldControls || !fModel.HasSelection())
            return;
        fModel.SetName(text);
        // The list item text follows the name as it is typed.
        if (QListWidgetItem* item = List->item(fModel.Selected))
            item->setText(text);
    });
    connect(KeepCenterCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (!HoldControls)
            fModel.SetKeepCenter(on);
    });
    // clicked is not emitted by setChecked, so unchecking the other box here does not re-enter its
    // handler. The model has already applied the same exclusion.
    connect(KeepScaleCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (HoldControls)
            return;
        fModel.SetKeepScale(on);
        if (on)
            KeepRangeCheck->setChecked(false);
    });
    connect(KeepRangeCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (HoldControls)
            return;
        fModel.SetKeepRange(on);
        if (on)
            KeepScaleCheck->setChecked(false);
    });
    connect(DefaultCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (!HoldControls)
            fModel.SetDefaultForOpen(on);
    });
    connect(DeleteButton, &QToolButton::clicked, this, [this] {
        if (HoldControls || !fModel.HasSelection())
            return;
        fModel.Delete();
        // The list is rebuilt because the rows after the deleted one have shifted, and Selected
        // may have moved.
        FillList();
    });
    // Both arrow buttons share this lambda, and the lambda rebuilds the list so it shows the new
    // order and selection.
    auto swap = [this](bool up) {
        if (HoldControls)
            return;
        fModel.Swap(up);
        FillList();
    };
    connect(SwapUpButton, &QToolButton::clicked, this, [swap] { swap(true); });
    connect(SwapDownButton, &QToolButton::clicked, this, [swap] { swap(false); });
}

void TMapBookmarkDialog::Setup(const TArrayOfMapBookmark& ABookmarks, bool AForAdd) {
    fModel.Setup(ABookmarks, AForAdd);
    FillList();
}

void TMapBookmarkDialog::FillList() {
    // HoldControls stays raised while clear and setCurrentRow emit currentRowChanged. With
    // Selected -1, setCurrentRow leaves no row current.
    HoldControls = true;
    List->clear();
    for (const TMapBookmark& b : fModel.Bookmarks)
        List->addItem(b.Name);
    List->setCurrentRow(fModel.Selected);
    HoldControls = false;
    UpdateControls();
}

void TMapBookmarkDialog::showEvent(QShowEvent* event) {
    // The dialog is refilled from the model each time it is shown, and any HoldControls left
    // raised is dropped first.
    HoldControls = false;
    FillList();
    QDialog::showEvent(event);
}

void TMapBookmarkDialog::ListClick() {
    UpdateControls();
}

void TMapBookmarkDialog::UpdateControls() {
    HoldControls = true;
    List->setEnabled(!fModel.ForAdd);
    DeleteButton->setEnabled(!fModel.ForAdd);
    SwapUpButton->setEnabled(!fModel.ForAdd);
    SwapDownButton->setEnabled(!fModel.ForAdd);
    // In add mode the boxes are set to fixed defaults rather than read from the blank bookmark.
    // accept later copies them into it, because these setChecked calls never reach the model.
    if (fModel.ForAdd) {
        setWindowTitle(QStringLiteral("Nowy znacznik"));
        OKButton->setText(QStringLiteral("Dodaj"));
        EditPanel->setVisible(true);
        NameEdit->clear();
        NameEdit->setFocus();
        // A new bookmark starts as the layout's boxes stand.
        KeepCenterCheck->setChecked(true);
        KeepScaleCheck->setChecked(true);
        KeepRangeCheck->setChecked(false);
        DefaultCheck->setChecked(false);
    } else {
        setWindowTitle(QStringLiteral("Znaczniki"));
        OKButton->setText(QStringLiteral("OK"));
        // In edit mode the edit panel shows only while a bookmark is selected.
        EditPanel->setVisible(fModel.HasSelection());
    }
    if (!fModel.ForAdd && fModel.HasSelection()) {
        const TMapBookmark& b = fModel.Bookmarks[size_t(fModel.Selected)];
        NameEdit->setText(b.Name);
        KeepCenterCheck->setChecked(b.KeepCenter);
        KeepScaleCheck->setChecked(b.KeepScale);
        KeepRangeCheck->setChecked(b.KeepRange);
        DefaultCheck->setChecked(b.DefaultForOpen);
    }
    HoldControls = false;
}

void TMapBookmarkDialog::accept() {
    if (!fModel.CanAccept()) {
        // The beep goes through the app services when they are set, and through Qt otherwise.
        if (fServices)
            fServices->Beep(500, 70);
        else
            QApplication::beep();
        return;
    }
    // The four boxes are copied into the selected bookmark. The name is not copied here: it
    // already reached the model through textChanged.
    if (fModel.HasSelection()) {
        TMapBookmark& b = fModel.Bookmarks[size_t(fModel.Selected)];
        b.KeepCenter = KeepCenterCheck->isChecked();
        b.KeepScale = KeepScaleCheck->isChecked();
        b.KeepRange = KeepRangeCheck->isChecked();
        b.DefaultForOpen = DefaultCheck->isChecked();
    }
    QDialog::accept();
}

TMapBookmarkDialog& MapBookmarkDialog() {
    // The dialog has no parent. The QPointer turns null if the dialog is deleted, so the next call
    // builds a new one. The aboutToQuit connection schedules its deletion when the application
    // quits.
    static QPointer<TMapBookmarkDialog> instance;
    if (!instance) {
        instance = new TMapBookmarkDialog;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance.data(),
                         &QObject::deleteLater);
    }
    return *instance;
}

} // namespace corvane
