#include "foundation/text/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <vector>

namespace corvane {

namespace {

constexpr const char* kAnsiCodePage = "windows-1250";
constexpr uint8_t kUnmapped = 0;

// The code page's characters, taken once from Qt's decoder: the byte of every character it maps
// back to exactly, and the character of every byte.
struct TTables {
    std::array<char16_t, 256> ToUnicode{};
    std::vector<uint8_t> FromUnicode = std::vector<uint8_t>(0x10000, kUnmapped);

    TTables() {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        QStringDecoder decoder(kAnsiCodePage);
        const QString text = decoder.decode(all);
        for (int b = 0; b < 256 && b < text.size(); ++b) {
            ToUnicode[b] = text[b].unicode();
            if (b != 0 && FromUnicode[ToUnicode[b]] == kUnmapped)
                FromUnicode[ToUnicode[b]] = static_cast<uint8_t>(b);
        }
    }
};

const TTables& Tables() {
    static const TTables tables;
    return tables;
}

// A character outside the table goes through the encoder, which may know a substitute in the code
// page; '?' when it does not.
QByteArray EncodeOther(QStringView cp) {
    QStringEncoder encoder(kAnsiCodePage);
    const QByteArray bytes = encoder.encode(cp);
    return encoder.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes;
}

} // namespace

QByteArray EncodeAnsi(QStringView text) {
    const TTables& t = Tables();
    QByteArray result(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const uint8_t b = c == 0 ? 0 : t.FromUnicode[c];
        if (c == 0 || b != kUnmapped) {
            result[n++] = static_cast<char>(b);
            continue;
        }
        const qsizetype len =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QByteArray other = EncodeOther(text.mid(i, len));
        result.resize(result.size() + other.size());
        for (char o : other)
            result[n++] = o;
        i += len - 1;
    }
    result.resize(n);
    return result;
}

QString DecodeAnsi(QByteArrayView bytes) {
    const TTables& t = Tables();
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = t.ToUnicode[static_cast<uint8_t>(bytes[i])];
    return result;
}

} // namespace corvane
