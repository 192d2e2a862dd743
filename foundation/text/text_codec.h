#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace corvane {

// The one place where text meets the system's ANSI code page, windows-1250: text files, dBASE
// text and the single-byte strings of the binary formats.

// A character the code page cannot hold becomes '?'.
QByteArray EncodeAnsi(QStringView text);
QString DecodeAnsi(QByteArrayView bytes);

} // namespace corvane
