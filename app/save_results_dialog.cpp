/*
 * The "Save results" dialog: it shows the results folder with a button to change it, two check
 * boxes for what to save, each with an italic note, and OK and Cancel. UpdateFolder shows the
 * chosen folder's file-system path. When that path is empty, it puts the reason in the error
 * label. OK is enabled only while that error label is empty. UpdateFolder runs when the dialog is
 * built and after each folder choice the user confirms.
 */
#include "app/save_results_dialog.h"

#include "widgets/artwork.h"
#include "widgets/folder_dialog.h"
#include "widgets/fonts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The id given to the folder dialog for this dialog's choice of folder.
const QUuid kSaveResultsFolderId(QStringLiteral("{6FF6C599-E1D5-4659-9A60-15BEFE060378}"));

// An italic, word-wrapped note with the "role" property "note". As plain text, any markup
// characters in the text show as typed.
QLabel* NoteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("note"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

} // namespace

TSaveResultsDialog::TSaveResultsDialog(IAppServices& services, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SaveResultsDialog"));
    setWindowTitle(QStringLiteral("Save results"));
    setFont(UiFont(QStringLiteral("Segoe UI"), 12));

    Label4 = new QLabel(QStringLiteral("Results folder"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    PathLabel = new QLabel(this);
    PathLabel->setObjectName(QStringLiteral("PathLabel"));
    PathLabel->setProperty("role", QStringLiteral("path"));
    PathLabel->setFont(UiFont(QStringLiteral("Segoe UI Semibold"), 12));
    PathLabel->setWordWrap(true);
    PathLabel->setTextFormat(Qt::PlainText);
    // The path can be selected with the mouse and copied.
    PathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SelectFolderButton = new QToolButton(this);
    SelectFolderButton->setObjectName(QStringLiteral("SelectFolderButton"));
    SelectFolderButton->setIcon(FolderGlyph());
    SelectFolderButton->setIconSize(QSize(24, 24));
    SelectFolderButton->setToolTip(QStringLiteral("Change folder..."));
    SelectFolderButton->setAutoRaise(true);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setProperty("role", QStringLiteral("error"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setTextFormat(Qt::PlainText);

    TransitDensityCheck = new QCheckBox(QStringLiteral("Save patch-related results"), this);
    TransitDensityCheck->setObjectName(QStringLiteral("TransitDensityCheck"));
    // Patch-related results start checked and MST paths start unchecked.
    TransitDensityCheck->setChecked(true);
    TransitDensityLabel = NoteLabel(QString(), this);
    TransitDensityLabel->setObjectName(QStringLiteral("TransitDensityLabel"));
    MSTEdgesCheck = new QCheckBox(QStringLiteral("Save MST Paths"), this);
    MSTEdgesCheck->setObjectName(QStringLiteral("MSTEdgesCheck"));
    Label3 = NoteLabel(QStringLiteral("A line shapefile with MST edges will be created"), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Only OK is the default, so Enter accepts rather than cancels.
    CancelButton->setAutoDefault(false);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PathLabel, 1);
    pathRow->addWidget(SelectFolderButton, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(Label4);
    layout->addLayout(pathRow);
    layout->addWidget(ErrorLabel);
    layout->addSpacing(8);
    layout->addWidget(TransitDensityCheck);
    layout->addWidget(TransitDensityLabel);
    layout->addSpacing(4);
    layout->addWidget(MSTEdgesCheck);
    layout->addWidget(Label3);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The indent is the check box indicator plus its label spacing, so each note lines up under
    // its check box's text.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    TransitDensityLabel->setContentsMargins(indent, 0, 0, 0);
    Label3->setContentsMargins(indent, 0, 0, 0);

    connect(SelectFolderButton, &QToolButton::clicked, this,
            &TSaveResultsDialog::SelectFolderButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog is at least 433 by 274, and larger if the layout needs more room.
    resize(QSize(433, 274).expandedTo(sizeHint()));

    // The folder dialog is made after the labels and OK button, because UpdateFolder writes to
    // them.
    FolderDialog = std::make_unique<TFolderDialog>(services, kSaveResultsFolderId);
    FolderDialog->SetTitles(QStringLiteral("Select folder to place Corvane files"), QString());
    UpdateFolder();
}

TSaveResultsDialog::~TSaveResultsDialog() = default;

void TSaveResultsDialog::UpdateFolder() {
    // This is empty when the chosen folder has no file-system path.
    PathLabel->setText(FolderDialog->GetFileSysPath());
    // Three cases: a path clears the error. No path but a display name names that folder as
    // unusable. Neither gives "Invalid folder".
    if (!PathLabel->text().isEmpty())
        ErrorLabel->clear();
    else if (!FolderDialog->GetDisplayName().isEmpty())
        ErrorLabel->setText(QStringLiteral("Cannot use \"") + FolderDialog->GetDisplayName() +
                            QStringLiteral("\". Please select physical folder."));
    else
        ErrorLabel->setText(QStringLiteral("Invalid folder"));
    // OK is enabled exactly when no error is shown.
    OKButton->setEnabled(ErrorLabel->text().isEmpty());
}

void TSaveResultsDialog::SelectFolderButtonClick() {
    // When the folder dialog is cancelled, the folder, labels and OK button stay as they were.
    if (FolderDialog->Show(this))
        UpdateFolder();
}

} // namespace corvane
