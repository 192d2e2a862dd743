#pragma once

#include "platform/clipboard.h"
#include "widgets/services.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace corvane::test {

// A clipboard in memory.
class TFakeClipboard : public IClipboard {
public:
    int RegisterFormat(const QString& name) override {
        const qsizetype known = Formats.indexOf(name);
        if (known >= 0)
            return static_cast<int>(known);
        Formats.append(name);
        return static_cast<int>(Formats.size() - 1);
    }
    void SetData(int format, const QByteArray& data) override { Data_[format] = data; }
    bool HasData(int format) const override { return Data_.contains(format); }
    QByteArray Data(int format) const override { return Data_.value(format); }
    void SetText(const QString& text) override {
        Text = text;
        ++TextSets;
    }

    QStringList Formats;
    QHash<int, QByteArray> Data_;
    QString Text;
    int TextSets = 0;
};

// The services of a test: every answer a user would give is scripted beforehand, every request
// is recorded, and nothing ever waits. A request without a scripted answer fails the test.
class TFakeServices : public IAppServices {
public:
    struct TBeep {
        int FrequencyHz;
        int DurationMs;
    };

    QString OpenFileName(QWidget*, const QString& title, const QString& filter) override {
        FileRequests.append(title + u'|' + filter);
        if (WhileFileChooserOpen)
            WhileFileChooserOpen();
        if (FileAnswers.empty()) {
            ADD_FAILURE() << "unscripted file chooser: " << title.toStdString();
            return QString();
        }
        const QString answer = FileAnswers.front();
        FileAnswers.pop_front();
        return answer;
    }

    bool ChooseFolder(QWidget*, const TFolderRequest& request, TFolderChoice& choice) override {
        FolderRequests.push_back(request);
        if (FolderAnswers.empty()) {
            ADD_FAILURE() << "unscripted folder chooser: " << request.Title.toStdString();
            return false;
        }
        const std::optional<TFolderChoice> answer = FolderAnswers.front();
        FolderAnswers.pop_front();
        if (answer)
            choice = *answer;
        return answer.has_value();
    }

    void ShowMessage(QWidget*, const QString& text) override { Messages.append(text); }

    int ExecDialog(QDialog& dialog) override {
        Dialogs.append(dialog.objectName());
        if (DialogScripts.empty()) {
            ADD_FAILURE() << "unscripted dialog: " << dialog.objectName().toStdString();
            return QDialog::Rejected;
        }
        auto script = std::move(DialogScripts.front());
        DialogScripts.pop_front();
        return script(dialog);
    }

    bool OpenDocument(const QString& fileName) override {
        Documents.append(fileName);
        return OpenDocumentResult;
    }

    IClipboard& Clipboard() override { return FakeClipboard; }

    void Beep(int frequencyHz, int durationMs) override {
        Beeps.push_back({frequencyHz, durationMs});
    }

    // Answers, taken in order.
    std::deque<QString> FileAnswers;
    // nullopt: the user cancelled.
    std::deque<std::optional<TFolderChoice>> FolderAnswers;
    // What the user does in a modal dialog; the result is its result code.
    std::deque<std::function<int(QDialog&)>> DialogScripts;
    bool OpenDocumentResult = true;
    // What the user does elsewhere while a file chooser is open.
    std::function<void()> WhileFileChooserOpen;

    // Requests, in order.
    QStringList FileRequests;
    std::vector<TFolderRequest> FolderRequests;
    QStringList Messages;
    QStringList Dialogs;
    QStringList Documents;
    std::vector<TBeep> Beeps;
    TFakeClipboard FakeClipboard;
};

} // namespace corvane::test
