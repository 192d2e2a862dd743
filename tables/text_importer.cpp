#include "tables/text_importer.h"

#include "foundation/io/import_text_file.h"
#include "foundation/io/stream.h"

#include <algorithm>
#include <vector>

namespace corvane {

TTextImporter::TTextImporter(const QString& fileName)
    : TUniversalImporter(fileName),
      m_text(std::make_unique<TImportTextFile>(fileName, u'\t', QChar(0), QChar(0))) {}

TTextImporter::~TTextImporter() = default;

void TTextImporter::Open() {
    m_text->Open();
    std::vector<int32_t> widths;
    QString word;
    while (m_text->NextLine()) {
        for (size_t i = 0; m_text->NextWord(word); ++i) {
            if (widths.size() <= i)
                widths.resize(i + 1, 0);
            widths[i] = std::max(widths[i], static_cast<int32_t>(word.size()));
        }
    }
    if (widths.empty())
        throw EReadError(QStringLiteral("Znaleziono 0 kolumn"));
    SetColumnCount(static_cast<int32_t>(widths.size()));
    for (size_t i = 0; i < widths.size(); ++i)
        SetColumnDef(static_cast<int32_t>(i),
                     MakeColDef(QStringLiteral("Pole%1").arg(i + 1), TExtUnitype{varUString},
                                std::max(widths[i], 1)));
    SetToBegin();
}

void TTextImporter::SetToBegin() {
    m_text->ResetToBegin();
    for (int32_t c = 0; c < std::min(m_wordCount, ColumnCount()); ++c)
        SetVData(c, TVariant::Null());
    m_wordCount = 0;
}

int64_t TTextImporter::BytesRead() {
    return m_text->BytesRead();
}

int64_t TTextImporter::FileSize() {
    return m_text->GetFileSize();
}

bool TTextImporter::NextRecord() {
    // Blank lines at the end give one empty line, which is no record.
    if (!m_text->NextLine() || m_text->Line().isEmpty())
        return false;
    // Only the columns of this line's words and of the line before are set, so that a wide line
    // among short ones costs its own width and no more.
    const int32_t before = m_wordCount;
    QString word;
    m_wordCount = 0;
    while (m_wordCount < ColumnCount() && m_text->NextWord(word))
        SetVData(m_wordCount++, TVariant(word));
    for (int32_t c = m_wordCount; c < before; ++c)
        SetVData(c, TVariant::Null());
    return true;
}

} // namespace corvane
