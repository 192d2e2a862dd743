#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>

class QFile;

namespace corvane {

// Reads an ANSI text table line by line and word by word. Lines are trimmed of spaces and blank
// ones skipped; words end at the separator. A word that begins with the delimiter runs to the
// next delimiter (quoting); each ignore-delimiter inside a word toggles a mode in which the
// separator does not end it. Every user passes TAB as separator and 0 as both delimiters.
class TImportTextFile {
public:
    TImportTextFile(const QString& fileName, QChar separator, QChar delimiter,
                    QChar ignoreDelimiter);
    TImportTextFile(const TImportTextFile&) = delete;
    TImportTextFile& operator=(const TImportTextFile&) = delete;
    ~TImportTextFile();

    // EInOutError when the name is not a readable regular file.
    void Open();
    void ResetToBegin();

    // False at the end of the file; otherwise the next line that is not blank, or an empty line
    // when only blank lines remained.
    bool NextLine();
    bool NextWord(QString& s);
    bool NextWordUpcased(QString& s);
    // The whole word as a number ('.' as decimal separator whatever the locale).
    bool NextWordAsInteger(int32_t& i);
    bool NextWordAsDouble(double& d);

    int64_t GetFileSize() const;
    QChar Separator() const { return m_separator; }
    void SetSeparator(QChar separator) { m_separator = separator; }
    const QString& Line() const { return m_line; }
    // Physical lines read so far, blank ones included.
    int CurrentLineNumber() const { return m_lineCount; }
    // Each physical line's length plus 2 for its end: progress against GetFileSize.
    int64_t BytesRead() const { return m_bytesRead; }

    // A longer line raises EInOutError instead of being held in memory.
    static constexpr int64_t kMaxLineLength = 64 * 1024 * 1024;

private:
    bool ReadPhysicalLine(QString& line);
    bool FillBuffer();

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    bool m_atEnd = true;
    QChar m_separator;
    QChar m_delimiter;
    QChar m_ignoreDelimiter;
    bool m_inIgnore = false;
    int m_charPos = 1;
    int m_lineLen = 0;
    QString m_line;
    int m_lineCount = 0;
    int64_t m_bytesRead = 0;
};

} // namespace corvane
