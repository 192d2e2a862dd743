#pragma once

#include "tables/external_data_file.h"

#include <memory>

namespace corvane {

class TImportTextFile;

// Reads a tab-separated ANSI text file as a table of text columns "Pole1", "Pole2" ... as many as
// the line with the most words has, each as wide as its longest word (at least 1). Blank lines
// are skipped; a missing or empty word is Null. Open raises EReadError "Znaleziono 0 kolumn" for
// a file without any word.
class TTextImporter : public TUniversalImporter {
public:
    explicit TTextImporter(const QString& fileName);
    ~TTextImporter() override;

    void Open() override;
    void SetToBegin() override;
    int64_t BytesRead() override;
    int64_t FileSize() override;
    bool NextRecord() override;
    // The words of the current record's line; the columns after them are Null.
    int32_t WordCount() const { return m_wordCount; }

private:
    std::unique_ptr<TImportTextFile> m_text;
    int32_t m_wordCount = 0;
};

} // namespace corvane
