#pragma once

#include <QDialog>

class QCommandLinkButton;
class QFont;
class QLabel;

namespace corvane {

// A plain message form: a heading, a text and an OK button. Texts too long for the form are cut
// at a word with an ellipsis.
class TMessageDialog : public QDialog {
    Q_OBJECT

public:
    explicit TMessageDialog(QWidget* parent = nullptr);
    ~TMessageDialog() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QCommandLinkButton* OKButton = nullptr;
};

// The text laid out word-wrapped into width; when it needs more than maxLines lines, the last
// line kept is cut after a whole word and ends with an ellipsis.
QStringList WrapWithEllipsis(const QString& text, const QFont& font, int width, int maxLines);

} // namespace corvane
