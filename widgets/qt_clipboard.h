#pragma once

#include "platform/clipboard.h"

#include <QStringList>

#include <memory>

class QMimeData;

namespace corvane {

// The system clipboard through Qt. The formats one command places (a record block and its text,
// say) stay together: what is set before control returns to the event loop joins one clipboard
// content, and the next command's first setting replaces it.
class TQtClipboard : public IClipboard {
public:
    TQtClipboard();
    ~TQtClipboard() override;

    int RegisterFormat(const QString& name) override;
    void SetData(int format, const QByteArray& data) override;
    bool HasData(int format) const override;
    QByteArray Data(int format) const override;
    void SetText(const QString& text) override;

private:
    void Place(const QString& mimeType, const QByteArray& data);

    QStringList m_formats;
    // Shared with the event-loop callback that closes the batch, which may outlive this object.
    std::shared_ptr<bool> m_batchOpen = std::make_shared<bool>(false);
};

} // namespace corvane
