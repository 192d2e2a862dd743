/*
 * Maps the program's clipboard format numbers to MIME types and reads and writes through Qt's
 * clipboard. RegisterFormat numbers each distinct MIME type by its place in m_formats. SetData and
 * SetText both go through Place, which gathers every setting made before the event loop runs again
 * into one clipboard content.
 */
#include "widgets/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace corvane {

namespace {

const QString kTextMime = QStringLiteral("text/plain");

// An unregistered number gives an empty type, which SetData ignores, HasData answers with false
// and Data with an empty array.
QString MimeOfFormat(const QStringList& formats, int format) {
    return format >= 0 && format < formats.size() ? formats[format] : QString();
}

} // namespace

TQtClipboard::TQtClipboard() = default;
TQtClipboard::~TQtClipboard() = default;

int TQtClipboard::RegisterFormat(const QString& name) {
    // The custom clipboard format has its own MIME type; other names are used as they are.
    const QString mime =
        name == QStringLiteral("CF_TELORDATA") ? QStringLiteral("application/x-telor-data") : name;
    // Registering a type twice returns its first number: "text/plain" then "text/html" get 0 and
    // 1, and "text/plain" again gets 0.
    const qsizetype known = m_formats.indexOf(mime);
    if (known >= 0)
        return static_cast<int>(known);
    m_formats.append(mime);
    return static_cast<int>(m_formats.size() - 1);
}

void TQtClipboard::SetData(int format, const QByteArray& data) {
    const QString mime = MimeOfFormat(m_formats, format);
    if (!mime.isEmpty())
        Place(mime, data);
}

bool TQtClipboard::HasData(int format) const {
    const QString mime = MimeOfFormat(m_formats, format);
    const QMimeData* current = QGuiApplication::clipboard()->mimeData();
    return !mime.isEmpty() && current && current->hasFormat(mime);
}

QByteArray TQtClipboard::Data(int format) const {
    const QString mime = MimeOfFormat(m_formats, format);
    const QMimeData* current = QGuiApplication::clipboard()->mimeData();
    return mime.isEmpty() || !current ? QByteArray() : current->data(mime);
}

void TQtClipboard::SetText(const QString& text) {
    Place(kTextMime, text.toUtf8());
}

void TQtClipboard::Place(const QString& mimeType, const QByteArray& data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* content = new QMimeData;
    // Inside a batch the new content first copies every format already on the clipboard, so a
    // block set by SetData survives a SetText that follows in the same command.
    if (*m_batchOpen) {
        if (const QMimeData* current = clipboard->mimeData())
            for (const QString& f : current->formats())
                content->setData(f, current->data(f));
    } else {
        *m_batchOpen = true;
        // The zero-delay shot runs once control is back in the event loop and ends the batch; the
        // weak pointer makes it do nothing when this object is gone.
        QTimer::singleShot(0, [open = std::weak_ptr<bool>(m_batchOpen)] {
            if (const auto flag = open.lock())
                *flag = false;
        });
    }
    if (mimeType == kTextMime)
        content->setText(QString::fromUtf8(data));
    else
        content->setData(mimeType, data);
    // Qt's clipboard takes ownership of content and replaces whatever it held.
    clipboard->setMimeData(content);
}

} // namespace corvane
