/*
 * Reads a delimited text file in 64 KB byte chunks and splits it into lines at CR, LF or CRLF.
 * Each line is decoded with DecodeAnsi, then handed out one field at a time. Open or ResetToBegin
 * must run first, since FillBuffer returns false without a file. NextLine must run before the word
 * readers: it skips blank lines, trims spaces and resets the 1-based field cursor that NextWord
 * advances through separators, quoted fields and an ignore character.
 */
#include "foundation/io/import_text_file.h"

#include "foundation/core/in_out_error.h"
#include "foundation/text/locale_service.h"
#include "foundation/text/number_text.h"
#include "foundation/io/paths.h"
#include "foundation/text/text_codec.h"

#include <QFile>
#include <QFileInfo>

namespace corvane {

namespace {

constexpr qint64 kChunk = 64 * 1024;

QString TrimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

TImportTextFile::TImportTextFile(const QString& fileName, QChar separator, QChar delimiter,
                                 QChar ignoreDelimiter)
    : m_fileName(fileName), m_separator(separator), m_delimiter(delimiter),
      m_ignoreDelimiter(ignoreDelimiter) {}

TImportTextFile::~TImportTextFile() = default;

void TImportTextFile::Open() {
    const QFileInfo info(m_fileName);
    if (!info.exists())
        throw EInOutError(QStringLiteral("File not found: \"%1\"").arg(m_fileName));
    if (!info.isFile())
        throw EInOutError(QStringLiteral("Not a regular file: \"%1\"").arg(m_fileName));
    auto file = std::make_unique<QFile>(m_fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(m_fileName, file->errorString()));
    m_file = std::move(file);
    // Resetting the buffer state here keeps a reopened file from serving bytes left over from the
    // previous read.
    m_buffer.clear();
    m_bufferPos = 0;
    m_atEnd = false;
}

void TImportTextFile::ResetToBegin() {
    m_line.clear();
    m_charPos = 1;
    m_lineLen = 0;
    m_lineCount = 0;
    m_bytesRead = 0;
    m_file.reset();
    Open();
}

bool TImportTextFile::FillBuffer() {
    // Unconsumed bytes are still buffered, so no read happens.
    if (m_bufferPos < m_buffer.size())
        return true;
    if (m_atEnd || !m_file)
        return false;
    m_buffer = m_file->read(kChunk);
    m_bufferPos = 0;
    // A read error raises instead of passing for end of file. An empty chunk with no error marks
    // the end, and m_atEnd stops later calls from reading again.
    if (m_file->error() != QFileDevice::NoError)
        throw EInOutError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(m_fileName, m_file->errorString()));
    if (m_buffer.isEmpty()) {
        m_atEnd = true;
        return false;
    }
    return true;
}

bool TImportTextFile::ReadPhysicalLine(QString& line) {
    if (!FillBuffer())
        return false;
    // The code page has one byte per character, so line ends are found in the bytes.
    QByteArray bytes;
    for (;;) {
        // A line may span chunks. When the scan reaches the buffer end, the bytes so far are kept
        // and the loop refills. End of file ends a last line that has no terminator.
        if (!FillBuffer())
            break;
        const char* data = m_buffer.constData();
        qsizetype i = m_bufferPos;
        while (i < m_buffer.size() && data[i] != '\r' && data[i] != '\n')
            ++i;
        bytes.append(data + m_bufferPos, i - m_bufferPos);
        if (bytes.size() > kMaxLineLength)
            throw EInOutError(QStringLiteral("Line too long in \"%1\"").arg(m_fileName));
        m_bufferPos = i;
        if (i == m_buffer.size())
            continue;
        const char end = data[i];
        ++m_bufferPos;
        // CR followed by LF counts as one line end, even across a chunk boundary. Indexing is
        // valid because FillBuffer returns true only when unconsumed bytes remain.
        if (end == '\r' && FillBuffer() && m_buffer[m_bufferPos] == '\n')
            ++m_bufferPos;
        break;
    }
    line = DecodeAnsi(bytes);
    return true;
}

bool TImportTextFile::NextLine() {
    QString physical;
    if (!ReadPhysicalLine(physical))
        return false;
    for (;;) {
        ++m_lineCount;
        // Always adds two for the line end, so "abc" ended by a single LF counts 5 bytes, not 4.
        m_bytesRead += physical.size() + 2;
        m_line = TrimSpaces(physical);
        // Blank or all-space lines are counted and skipped. If the file ends after them, the call
        // still returns true, with an empty line.
        if (!m_line.isEmpty() || !ReadPhysicalLine(physical))
            break;
    }
    m_charPos = 1;
    m_lineLen = static_cast<int>(m_line.size());
    m_inIgnore = false;
    return true;
}

bool TImportTextFile::NextWord(QString& s) {
    s.clear();
    if (m_charPos > m_lineLen)
        return false;
    auto at = [this](int pos) { return m_line[pos - 1]; };

    // Skips leading spaces but stops on the last character, so the cursor stays inside the line.
    // When the ignore character is a space, each skipped space toggles the ignore state.
    while (m_charPos < m_lineLen && at(m_charPos) == u' ') {
        if (m_ignoreDelimiter == u' ')
            m_inIgnore = !m_inIgnore;
        ++m_charPos;
    }
    int start = m_charPos;
    // A field that starts with the delimiter runs to the next delimiter, separators included. A
    // separator directly after the closing delimiter is consumed with it.
    if (at(m_charPos) != m_delimiter) {
        // The ignore character stays in the word, and separators between a pair of them are
        // literal: with ',' and '|', the line x|a,b|,y yields x|a,b| first. The state carries
        // across words until NextLine clears it.
        while (m_charPos <= m_lineLen) {
            const QChar c = at(m_charPos);
            if (c == m_ignoreDelimiter)
                m_inIgnore = !m_inIgnore;
            else if (c == m_separator && !m_inIgnore)
                break;
            ++m_charPos;
        }
        s = m_line.mid(start - 1, m_charPos - start);
    } else {
        start = ++m_charPos;
        while (m_charPos <= m_lineLen && at(m_charPos) != m_delimiter)
            ++m_charPos;
        s = m_line.mid(start - 1, m_charPos - start);
        if (m_charPos + 1 <= m_lineLen && at(m_charPos + 1) == m_separator)
            ++m_charPos;
    }
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    s.truncate(e);
    // Steps past the separator or closing delimiter. A separator at the line's end therefore
    // leaves the cursor past m_lineLen, and no empty last word is returned.
    ++m_charPos;
    return true;
}

bool TImportTextFile::NextWordUpcased(QString& s) {
    const bool ok = NextWord(s);
    // Upcases even when no word was read; an empty result stays empty.
    s = LocaleUpperCase(s);
    return ok;
}

bool TImportTextFile::NextWordAsInteger(int32_t& i) {
    QString s;
    // A word that is not a strict integer also gives false, the same result as having no word
    // left.
    return NextWord(s) && TryStrToIntStrict(s, i);
}

bool TImportTextFile::NextWordAsDouble(double& d) {
    QString s;
    return NextWord(s) && TryStrToFloatDot(s, d);
}

int64_t TImportTextFile::GetFileSize() const {
    return FileSizeByName(m_fileName);
}

} // namespace corvane
