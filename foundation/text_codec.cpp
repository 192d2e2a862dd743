#include "foundation/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace corvane {

namespace {

constexpr const char* kAnsiCodePage = "windows-1250";

} // namespace

QByteArray EncodeAnsi(QStringView text) {
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();

    // A converter remembers its errors, so every conversion gets a fresh one.
    QStringEncoder encoder(kAnsiCodePage);
    QByteArray result = encoder.encode(text);
    if (!encoder.hasError())
        return result;
    // The converter marks what it cannot map with its own substitute; redo the text one code
    // point at a time so that exactly those become '?'.
    result.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        QStringEncoder one(kAnsiCodePage);
        const QByteArray bytes = one.encode(text.mid(i, n));
        result += one.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes;
        i += n;
    }
    return result;
}

QString DecodeAnsi(QByteArrayView bytes) {
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes.data(), bytes.size());
    QStringDecoder decoder(kAnsiCodePage);
    return decoder.decode(bytes);
}

} // namespace corvane
