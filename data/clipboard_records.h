#pragma once

#include "foundation/variant/variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace corvane {

class TDataSource;

// The clipboard format of record blocks; the application's clipboard carries it under its own
// MIME type, beside the same cells as text.
inline const QString kClipboardRecordFormat = QStringLiteral("CF_TELORDATA");
// The clipboard's text, UTF-8.
inline const QString kClipboardTextFormat = QStringLiteral("text/plain");

// A block of cells as the clipboard carries it: the Int32 column count, the Int32 row count and
// the cells row by row, each a streamer variant.
struct TClipboardRecordBlock {
    int32_t Columns = 0;
    int32_t Rows = 0;
    TArrayOfVariant Cells;
};

QByteArray WriteClipboardRecordBlock(const TClipboardRecordBlock& block);
// The whole block, read and checked before anyone uses a cell: EDataSource when its counts are
// negative or more than its bytes can hold, or when a cell cannot be read. Bytes after the last
// cell are ignored.
TClipboardRecordBlock ReadClipboardRecordBlock(const QByteArray& bytes);

// Fields startField..endField of records startRecNo..endRecNo (record numbers of the navigator,
// the end limited to the last record). doCopy puts the cells on the clipboard as a record block
// and as text (cells joined by TAB, rows by CR LF); doClear then sets them to null, and only once
// the clipboard holds the copy. Nothing happens unless the source is open for navigation and a
// clipboard is installed. A progress hook that answers False ends the copy after a whole row; a
// cut then clears only the rows copied.
void NavCopyToClipboard(TDataSource& ds, int startField, int endField, int startRecNo, int endRecNo,
                        bool doCopy, bool doClear);
// Stores the clipboard's record block, or else its text, from field startField of record
// startRecNo on: each row of the clipboard fills one record, each cell one field, as far as the
// range reaches; fields and records the clipboard does not reach stay as they were. A cell that
// a field cannot hold stores null. A bad record block raises EDataSource and changes nothing.
void NavPasteFromClipboard(TDataSource& ds, int startField, int endField, int startRecNo,
                           int endRecNo);

} // namespace corvane
