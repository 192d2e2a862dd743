/*
 * Builds the non-modal find dialog of the grids and holds its match test. A grid hands in its
 * search through Attach, and the Prev and Next buttons call it with false or true. Detach, also
 * run at the end of the constructor, clears it and disables both buttons, so the form does nothing
 * until a grid attaches. Matches judges a cell's text by the edit, position combo and case box as
 * they stand at the call. SetStatus shows a message that BlinkTimer hides again.
 */
#include "widgets/grid_find_form.h"

#include "foundation/text/locale_service.h"
#include "foundation/text/text_search.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kFindCaption = QStringLiteral("Find");

} // namespace

bool GridFindMatches(const QString& searchText, const QString& cellText,
                     TGridFindForm::TPosition position, bool matchCase) {
    // Checked first, so an empty search text never reaches IndexOfText; it finds only empty cells.
    if (searchText.isEmpty())
        return cellText.isEmpty();
    // Both sides go through LocaleUpperCase unless matchCase, so "abc" and "ABC" match when it is
    // off.
    const QString s = matchCase ? searchText : LocaleUpperCase(searchText);
    const QString t = matchCase ? cellText : LocaleUpperCase(cellText);
    // Every position but whole cell works from this first index: t "ABC" and s "BC" give 1, which
    // is 3 - 2, so at end matches, while at start needs 0.
    const qsizetype first = IndexOfText(t, s);
    switch (position) {
    case TGridFindForm::posAny:
        return first >= 0;
    case TGridFindForm::posAtStart:
        return first == 0;
    case TGridFindForm::posAtEnd:
        // The first occurrence must be the one at the end; a text that lacks s never matches.
        return first >= 0 && first == t.size() - s.size();
    case TGridFindForm::posWholeCell:
        return t == s;
    }
    // Reached only with a value outside the four positions, such as a cast from an unexpected
    // combo index.
    return false;
}

TGridFindForm::TGridFindForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("GridFindForm"));
    setWindowTitle(kFindCaption);
    setModal(false);
    setFont(UiFont(QStringLiteral("Segoe UI"), 12));
    setSizeGripEnabled(false);

    auto* textLabel = new QLabel(QStringLiteral("Text"), this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    textLabel->setBuddy(Edit);

    auto* positionLabel = new QLabel(QStringLiteral("Position"), this);
    PositionCombo = new QComboBox(this);
    PositionCombo->setObjectName(QStringLiteral("PositionCombo"));
    // The items must stay in the order of TPosition, since Matches casts the current index
    // straight to it.
    PositionCombo->addItems({QStringLiteral("any"), QStringLiteral("at start"),
                             QStringLiteral("at end"), QStringLiteral("whole cell")});
    PositionCombo->setCurrentIndex(posAny);
    positionLabel->setBuddy(PositionCombo);

    CaseCheckBox = new QCheckBox(QStringLiteral("Match case"), this);
    CaseCheckBox->setObjectName(QStringLiteral("CaseCheckBox"));

    PrevButton = new QPushButton(this);
    PrevButton->setObjectName(QStringLiteral("PrevButton"));
    PrevButton->setIcon(ArrowGlyph(false));
    PrevButton->setToolTip(QStringLiteral("Find Previous"));
    // With PrevButton and CancelButton not auto-default, Return in the edit presses NextButton,
    // the default button, and so searches down.
    PrevButton->setAutoDefault(false);
    NextButton = new QPushButton(QStringLiteral("&Find Next"), this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setIcon(ArrowGlyph(true));
    NextButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Close"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);

    StatusLabel = new QLabel(QStringLiteral("no more matches"), this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setProperty("role", QStringLiteral("error"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    // Hidden but keeping its place, so the form does not jump when it blinks.
    QSizePolicy keep = StatusLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    StatusLabel->setSizePolicy(keep);
    StatusLabel->hide();

    BlinkTimer = new QTimer(this);
    BlinkTimer->setObjectName(QStringLiteral("BlinkTimer"));
    // One blink period: SetStatus starts the timer and its first timeout hides the label and stops
    // it, so a message shows for about 400 ms; a new SetStatus meanwhile restarts the count.
    BlinkTimer->setInterval(400);

    auto* fields = new QGridLayout;
    fields->addWidget(textLabel, 0, 0);
    fields->addWidget(Edit, 0, 1);
    fields->addWidget(positionLabel, 1, 0);
    fields->addWidget(PositionCombo, 1, 1);
    fields->addWidget(CaseCheckBox, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PrevButton);
    buttons->addWidget(NextButton, 1);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(StatusLabel);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Both buttons test m_find, which Detach clears, so a click with no grid attached does
    // nothing.
    connect(PrevButton, &QPushButton::clicked, this, [this] {
        if (m_find)
            m_find(false);
    });
    connect(NextButton, &QPushButton::clicked, this, [this] {
        if (m_find)
            m_find(true);
    });
    connect(CancelButton, &QPushButton::clicked, this, &TGridFindForm::CancelButtonClick);
    connect(BlinkTimer, &QTimer::timeout, this, &TGridFindForm::BlinkTimerTimer);

    // Never smaller than 297 by 165 pixels, though a larger size hint wins.
    resize(sizeHint().expandedTo(QSize(297, 165)));
    // Starts detached, with the buttons disabled and the plain caption, until a grid calls Attach.
    Detach();
}

TGridFindForm::~TGridFindForm() = default;

void TGridFindForm::SetStatus(const QString& msg) {
    StatusLabel->setText(msg);
    StatusLabel->show();
    BlinkTimer->start();
}

bool TGridFindForm::Matches(const QString& cellText) const {
    return GridFindMatches(Edit->text(), cellText,
                           static_cast<TPosition>(PositionCombo->currentIndex()),
                           CaseCheckBox->isChecked());
}

void TGridFindForm::Attach(std::function<void(bool)> find, const QString& columnHeader) {
    m_find = std::move(find);
    PrevButton->setEnabled(true);
    NextButton->setEnabled(true);
    // The caption names the column whose header the attaching grid passed in.
    setWindowTitle(QStringLiteral("Find in ") + columnHeader);
}

void TGridFindForm::Detach() {
    m_find = nullptr;
    PrevButton->setEnabled(false);
    NextButton->setEnabled(false);
    setWindowTitle(kFindCaption);
}

void TGridFindForm::BlinkTimerTimer() {
    StatusLabel->hide();
    BlinkTimer->stop();
}

void TGridFindForm::CancelButtonClick() {
    // Only hidden, not closed or deleted, so the same form and its entries are there when it is
    // shown again.
    hide();
}

} // namespace corvane
