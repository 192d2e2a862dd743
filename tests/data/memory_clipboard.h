#pragma once

#include "data/clipboard_records.h"
#include "foundation/core/errors.h"
#include "platform/clipboard.h"

#include <QHash>
#include <QStringList>

namespace corvane::test {

// A clipboard in memory; its text is the UTF-8 of the text format, as the application's
// clipboard keeps it.
class TMemoryClipboard : public IClipboard {
public:
    int RegisterFormat(const QString& name) override {
        if (!Formats.contains(name))
            Formats.append(name);
        return int(Formats.indexOf(name));
    }
    void SetData(int format, const QByteArray& data) override {
        if (Refuse)
            throw Exception(QStringLiteral("Schowek jest zajęty"));
        if (!Drop)
            Content[format] = data;
    }
    bool HasData(int format) const override { return Content.contains(format); }
    QByteArray Data(int format) const override { return Content.value(format); }
    void SetText(const QString& text) override {
        if (!Drop)
            Content[RegisterFormat(kClipboardTextFormat)] = text.toUtf8();
    }

    QByteArray Block() { return Content.value(RegisterFormat(kClipboardRecordFormat)); }
    QString Text() {
        return QString::fromUtf8(Content.value(RegisterFormat(kClipboardTextFormat)));
    }
    void PutBlock(const QByteArray& b) { Content[RegisterFormat(kClipboardRecordFormat)] = b; }

    QStringList Formats;
    QHash<int, QByteArray> Content;
    // SetData raises; or it accepts and keeps nothing.
    bool Refuse = false;
    bool Drop = false;
};

} // namespace corvane::test
