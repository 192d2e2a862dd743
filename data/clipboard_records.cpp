#include "data/clipboard_records.h"

#include "data/data_source.h"
#include "foundation/core/math_errors.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "foundation/jobs/progress.h"
#include "foundation/variant/variant_errors.h"
#include "platform/clipboard.h"

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

constexpr int kAllocStep = 1024;
// Copies and pastes report every this many records.
constexpr int kRecordsPerStep = 16;
// Two counts of four bytes open a block; every cell takes at least its type code.
constexpr int64_t kBlockHead = 8;
constexpr int64_t kMinCellSize = 2;

std::unique_ptr<TStreamer> MemoryStreamer() {
    return std::make_unique<TStreamer>(std::make_unique<TMemStream>(kAllocStep));
}

// A streamer positioned at the start of exactly these bytes.
std::unique_ptr<TStreamer> StreamerOver(const char* data, int64_t size) {
    auto s = MemoryStreamer();
    s->WriteBuffer(data, size);
    s->SetSize(size);
    s->SetPosition(0);
    return s;
}

[[noreturn]] void RaiseBadBlock(const QString& detail) {
    throw EDataSource(QStringLiteral("Blok rekordów w schowku jest uszkodzony"), detail);
}

// The first record number of a range, or 0 when the range holds no record of the source.
int FirstRecord(TDataSource& ds, int startRecNo, int& endRecNo) {
    if (!ds.IsOpenForNavig())
        return 0;
    const int count = ds.RecordCount();
    startRecNo = std::max(startRecNo, 1);
    endRecNo = std::min(endRecNo, count);
    return startRecNo <= endRecNo ? startRecNo : 0;
}

void GoTo(TDataSource& ds, int recNo) {
    ds.NavigGoto(recNo);
    ds.GetCurrentRecord(false);
}

// A value the field cannot take stores null; refusals of the source itself pass on.
template <typename TStore> void StoreOrNull(TDataSource& ds, int field, TStore store) {
    try {
        store();
    } catch (const EConvertError&) {
        ds.SetFieldAsVariant(field, TVariant::Null());
    } catch (const EVariantError&) {
        ds.SetFieldAsVariant(field, TVariant::Null());
    } catch (const EMathError&) {
        ds.SetFieldAsVariant(field, TVariant::Null());
    }
}

// Whether the cell just read was ended by a TAB with more text after it, so that its row goes on.
bool RowGoesOn(TStreamer& s) {
    const int64_t at = s.Position();
    if (s.Eof() || at < 2)
        return false;
    s.SetPosition(at - 2);
    return s.ReadWord() == u'\t';
}

void PasteBlock(TDataSource& ds, const TClipboardRecordBlock& block, int startField, int endField,
                int startRecNo, int endRecNo, TProgressScope& progress) {
    const int64_t rows = std::min<int64_t>(block.Rows, int64_t(endRecNo) - startRecNo + 1);
    const int64_t fields =
        std::clamp<int64_t>(int64_t(endField) - startField + 1, 0, block.Columns);
    for (int64_t r = 0; r < rows; ++r) {
        GoTo(ds, startRecNo + int(r));
        for (int64_t c = 0; c < fields; ++c) {
            const int field = startField + int(c);
            const TVariant& v = block.Cells[size_t(r * block.Columns + c)];
            StoreOrNull(ds, field, [&] { ds.SetFieldAsVariant(field, v); });
        }
        ds.ModifyRecord();
        if (!progress.Step(r + 1))
            break;
    }
}

// Each line of the text fills one record and each of its cells one field; the cells beyond the
// range are dropped.
void PasteText(TDataSource& ds, const QString& text, int startField, int endField, int startRecNo,
               int endRecNo, TProgressScope& progress) {
    const auto s =
        StreamerOver(reinterpret_cast<const char*>(text.utf16()), int64_t(text.size()) * 2);
    for (int recNo = startRecNo; recNo <= endRecNo && !s->Eof(); ++recNo) {
        GoTo(ds, recNo);
        bool goesOn = true;
        for (int field = startField; field <= endField && goesOn; ++field) {
            const QString cell = ds.FieldIsBLOB(field) ? s->ReadAsMemo() : s->ReadAsText();
            goesOn = RowGoesOn(*s);
            StoreOrNull(ds, field, [&] { ds.SetFieldAsText(field, cell); });
        }
        while (goesOn) {
            s->ReadAsText();
            goesOn = RowGoesOn(*s);
        }
        ds.ModifyRecord();
        if (!progress.Step(recNo - startRecNo + 1))
            break;
    }
}

} // namespace

QByteArray WriteClipboardRecordBlock(const TClipboardRecordBlock& block) {
    const auto s = MemoryStreamer();
    s->WriteInteger(block.Columns);
    s->WriteInteger(block.Rows);
    for (const TVariant& v : block.Cells)
        s->WriteVariant(v);
    // The block ends with its last cell, without the spare byte the memory stream keeps.
    auto& memory = static_cast<TMemStream&>(s->Stream());
    return QByteArray(reinterpret_cast<const char*>(memory.Ptr()), qsizetype(s->Position()));
}

TClipboardRecordBlock ReadClipboardRecordBlock(const QByteArray& bytes) {
    if (bytes.size() < kBlockHead)
        RaiseBadBlock(QStringLiteral("%1 B").arg(bytes.size()));
    const auto s = StreamerOver(bytes.constData(), bytes.size());
    TClipboardRecordBlock block;
    block.Columns = s->ReadInteger();
    block.Rows = s->ReadInteger();
    const int64_t cells = int64_t(block.Columns) * block.Rows;
    if (block.Columns < 0 || block.Rows < 0 || cells > (bytes.size() - kBlockHead) / kMinCellSize)
        RaiseBadBlock(QStringLiteral("%1 x %2 w %3 B")
                          .arg(block.Columns)
                          .arg(block.Rows)
                          .arg(bytes.size() - kBlockHead));
    block.Cells.reserve(size_t(cells));
    try {
        for (int64_t i = 0; i < cells; ++i)
            block.Cells.push_back(s->ReadVariant());
    } catch (const EStreamError& e) {
        RaiseBadBlock(e.Message());
    }
    return block;
}

void NavCopyToClipboard(TDataSource& ds, int startField, int endField, int startRecNo, int endRecNo,
                        bool doCopy, bool doClear) {
    IClipboard* clipboard = Clipboard();
    const int first = FirstRecord(ds, startRecNo, endRecNo);
    if (!clipboard || first == 0 || startField > endField)
        return;
    TProgressScope progress(QStringLiteral("Kopiuję"), endRecNo - first + 1, kRecordsPerStep);
    if (doCopy) {
        TClipboardRecordBlock block;
        block.Columns = endField - startField + 1;
        QString text;
        for (int recNo = first; recNo <= endRecNo; ++recNo) {
            GoTo(ds, recNo);
            if (recNo > first)
                text += QStringLiteral("\r\n");
            for (int field = startField; field <= endField; ++field) {
                block.Cells.push_back(ds.GetFieldAsVariant(field));
                if (field > startField)
                    text += u'\t';
                text += ds.GetFieldAsText(field);
            }
            ++block.Rows;
            // A copy stopped early holds whole rows, and a cut clears only those.
            if (!progress.Step(block.Rows)) {
                endRecNo = recNo;
                break;
            }
        }
        const int format = clipboard->RegisterFormat(kClipboardRecordFormat);
        clipboard->SetData(format, WriteClipboardRecordBlock(block));
        clipboard->SetText(text);
        // A cut clears nothing that the clipboard does not hold.
        if (doClear && !clipboard->HasData(format))
            throw EDataSource(QStringLiteral("Schowek nie przyjął rekordów; pola nie zostały "
                                             "wyczyszczone"));
    }
    if (doClear) {
        for (int recNo = first; recNo <= endRecNo; ++recNo) {
            GoTo(ds, recNo);
            for (int field = startField; field <= endField; ++field)
                ds.SetFieldAsText(field, QString());
            ds.ModifyRecord();
            // After a copy the copy has reported these records.
            if (!doCopy && !progress.Step(recNo - first + 1))
                break;
        }
    }
}

void NavPasteFromClipboard(TDataSource& ds, int startField, int endField, int startRecNo,
                           int endRecNo) {
    IClipboard* clipboard = Clipboard();
    const int first = FirstRecord(ds, startRecNo, endRecNo);
    if (!clipboard || first == 0)
        return;
    const int records = clipboard->RegisterFormat(kClipboardRecordFormat);
    const int text = clipboard->RegisterFormat(kClipboardTextFormat);
    const bool fromBlock = clipboard->HasData(records);
    if (!fromBlock && !clipboard->HasData(text))
        return;
    TProgressScope progress(QStringLiteral("Wklejam"), endRecNo - first + 1, kRecordsPerStep);
    if (fromBlock)
        PasteBlock(ds, ReadClipboardRecordBlock(clipboard->Data(records)), startField, endField,
                   first, endRecNo, progress);
    else
        PasteText(ds, QString::fromUtf8(clipboard->Data(text)), startField, endField, first,
                  endRecNo, progress);
}

} // namespace corvane
