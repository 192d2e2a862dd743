#include "widgets/about_form.h"

#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/version_info.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace corvane {

namespace {

QLabel* TextLabel(const char* name, const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent, const QString& exeFile)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    VersionInfo = std::make_unique<TVersionInfo>(
        exeFile.isEmpty() ? QCoreApplication::applicationFilePath() : exeFile);

    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Corvane"));
    const QFont text = UiFont(QStringLiteral("Segoe UI"), 12);
    setFont(text);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAutoFillBackground(true);
    Panel3->installEventFilter(this);

    Image1 = new QLabel(Panel3);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(CorvaneLogo(56));
    Label3 = TextLabel("Label3", QStringLiteral("Corvane"),
                       UiFont(QStringLiteral("Segoe UI Semilight"), 19), Panel3);

    Label1 = TextLabel("Label1", QStringLiteral("Version"), text, Panel3);
    VersionLabel = TextLabel("VersionLabel",
                             QStringLiteral("%1.%2.%3")
                                 .arg(VersionInfo->MajorVersion())
                                 .arg(VersionInfo->MinorVersion())
                                 .arg(VersionInfo->ReleaseVersion()),
                             UiFont(QStringLiteral("Segoe UI Semibold"), 12), Panel3);
    Label2 = TextLabel("Label2", QStringLiteral("Build"), text, Panel3);
    BuildLabel = TextLabel("BuildLabel", QString::number(VersionInfo->Build()),
                           UiFont(QStringLiteral("Segoe UI Semibold"), 12), Panel3);

    Label4 = TextLabel("Label4",
                       QStringLiteral("Written by the Corvane developers: a tool for ecologists "
                                      "who study how habitat patches of a landscape connect."),
                       UiFont(QStringLiteral("Segoe UI Light"), 16), Panel3);
    Label4->setWordWrap(true);
    Image2 = new QLabel(Panel3);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(CorvaneLogo(96));
    Label5 = TextLabel("Label5", QStringLiteral("Landscape connectivity analysis"), text, Panel3);
    Label6 = TextLabel("Label6", QStringLiteral("Patches, borders and the paths between them"),
                       text, Panel3);
    Label8 = TextLabel("Label8", QStringLiteral("Built with Qt 6 and C++20."), text, Panel3);
    Label8->setWordWrap(true);

    CancelBtn = new QCommandLinkButton(QStringLiteral(" Close"), Panel3);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QCommandLinkButton::clicked, this, &QDialog::reject);

    auto* title = new QHBoxLayout;
    title->addWidget(Image1);
    title->addSpacing(8);
    title->addWidget(Label3, 1);
    auto* version = new QHBoxLayout;
    version->addWidget(Label1);
    version->addWidget(VersionLabel);
    version->addSpacing(16);
    version->addWidget(Label2);
    version->addWidget(BuildLabel);
    version->addStretch(1);
    auto* institution = new QVBoxLayout;
    institution->addStretch(1);
    institution->addWidget(Label5);
    institution->addWidget(Label6);
    institution->addStretch(1);
    auto* logo = new QHBoxLayout;
    logo->addWidget(Image2);
    logo->addSpacing(12);
    logo->addLayout(institution, 1);
    auto* close = new QHBoxLayout;
    close->addStretch(1);
    close->addWidget(CancelBtn);

    auto* panel = new QVBoxLayout(Panel3);
    panel->setContentsMargins(24, 20, 24, 16);
    panel->addLayout(title);
    panel->addSpacing(6);
    panel->addLayout(version);
    panel->addSpacing(18);
    panel->addWidget(Label4);
    panel->addSpacing(18);
    panel->addLayout(logo);
    panel->addSpacing(12);
    panel->addWidget(Label8);
    panel->addStretch(1);
    panel->addLayout(close);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(16, 16, 16, 16);
    frame->addWidget(Panel3);
    setFixedSize(500, 462);
}

TAboutForm::~TAboutForm() = default;

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel3 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace corvane
