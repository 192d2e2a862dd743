/*
 * Fuzzes the clipboard record-block reader and the paste path into a six-field table whose four
 * rows are restored before each input. A shared fixture holds an in-memory clipboard and database.
 * Each run puts the input on the clipboard as text or under the record format and reads a record
 * block directly. It then opens the table, pastes over a field range chosen by the second byte and
 * copies the result back. The seeds are hand-built blocks and texts plus what a real copy of the
 * table writes.
 */
#include "fuzz_support.h"

#include "data/clipboard_records.h"
#include "foundation/core/errors.h"
#include "tests/data/memory_clipboard.h"
#include "tests/data/memory_table.h"

namespace {

using namespace corvane;

constexpr int kFields = 6;

// Table t with a field of every kind and four records; the rows it starts with.
struct TFixture {
    test::TMemoryClipboard Clipboard;
    test::TMemoryDatabase Db;
    test::TMemoryTableData* Data = nullptr;
    std::vector<TArrayOfVariant> Rows;

    TFixture() {
        // The paste and copy routines reach this in-memory clipboard from here on; the fixture is
        // never freed, so it stays valid.
        SetClipboard(&Clipboard);
        Data = &Db.Add(QStringLiteral("t"), {{QStringLiteral("A"), kUniInteger, 8},
                                             {QStringLiteral("B"), kUniText, 20},
                                             {QStringLiteral("C"), kUniNumber, 8},
                                             {QStringLiteral("D"), kUniDate, 8},
                                             {QStringLiteral("E"), kUniBool, 1},
                                             {QStringLiteral("F"), kUniBlob, 10}});
        // Row r holds r, a text numbered r, r / 3.0, a date offset by r, whether r is even, and r
        // bytes of 'x'. Row 3 gives 3, 1.0, false and "xxx".
        for (int r = 1; r <= 4; ++r)
            Data->AddRow({TVariant(int64_t(r)), TVariant(QStringLiteral("wiersz %1").arg(r)),
                          TVariant(r / 3.0), TVariant::FromDate(45000 + r), TVariant(r % 2 == 0),
                          TVariant::FromAnsiString(QByteArray(r, 'x'))});
        // The starting rows are kept so that each run can undo what earlier pastes changed.
        Rows = Data->Rows;
    }
};

TFixture& Fixture() {
    // Built on first use and never destroyed, so the clipboard installed in the constructor
    // outlives every run.
    static TFixture* f = new TFixture;
    return *f;
}

// Fields from 1 + (low three bits) % 6 on, as many more as the high bits say, up to two beyond
// the last field.
void FieldRange(uint8_t b, int& start, int& end) {
    // Byte 0x1A gives start 1 + 2 % 6 = 3 and end 3 + 3 % 8 = 6.
    start = 1 + (b & 7) % kFields;
    end = start + (b >> 3) % (kFields + 2);
}

} // namespace

// The clipboard's record block (or, when the first byte is odd, its text) after two bytes: the
// block is read, then pasted into the table from record 1 + third bit over the field range of
// the second byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    TFixture& f = Fixture();
    const QByteArray content(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    f.Data->Rows = f.Rows;
    // Clearing first keeps one run's clipboard formats from carrying into the next.
    f.Clipboard.Content.clear();
    if (data[0] & 1) {
        f.Clipboard.SetText(QString::fromUtf8(content));
    } else {
        f.Clipboard.SetData(f.Clipboard.RegisterFormat(kClipboardRecordFormat), content);
        try {
            // The block reader is driven directly as well as through the paste; the Exception it
            // raises for a malformed block is expected.
            ReadClipboardRecordBlock(content);
        } catch (const Exception&) {
        }
    }
    int start, end;
    FieldRange(data[1], start, end);
    try {
        auto ds = f.Db.Open(QString(), QStringLiteral("t"));
        ds->Open(true, true);
        // Bit 1 of the first byte makes the paste start at record 1 or 2. The copy that follows
        // reads the pasted table back.
        NavPasteFromClipboard(*ds, start, end, 1 + ((data[0] >> 1) & 1), 4);
        NavCopyToClipboard(*ds, start, end, 1, 4, true, false);
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    const auto head = [](bool text, int start, int count) {
        // The inverse of FieldRange: start 2 and count 7 give (5 << 3) | 1 = 41, which FieldRange
        // reads back as start 2 and end 7.
        return QByteArray(1, char(text ? 1 : 0)) + char(((count - start) << 3) | (start - 1));
    };
    const TVariant everyKind[] = {TVariant::Null(),
                                  TVariant(),
                                  TVariant(int32_t(-7)),
                                  TVariant::FromSmallint(3),
                                  TVariant(2.5),
                                  TVariant(1.25f),
                                  TVariant::FromCurrencyScaled(12345),
                                  TVariant::FromDate(45292.75),
                                  TVariant(true),
                                  TVariant::FromByte(200),
                                  TVariant(int64_t(1) << 40),
                                  TVariant(QStringLiteral("łąka")),
                                  TVariant::FromAnsiString("bajty"),
                                  TVariant(QStringLiteral("12"))};
    std::vector<QByteArray> seeds;
    TClipboardRecordBlock all{kFields, 2, {}};
    for (int i = 0; i < 2 * kFields; ++i)
        all.Cells.push_back(everyKind[i % std::size(everyKind)]);
    seeds.push_back(head(false, 1, 6) + WriteClipboardRecordBlock(all));
    TClipboardRecordBlock wide{2, 3, {}};
    for (int i = 0; i < 6; ++i)
        wide.Cells.push_back(everyKind[(i + 7) % std::size(everyKind)]);
    seeds.push_back(head(false, 2, 7) + WriteClipboardRecordBlock(wide));
    // A block with no cells.
    seeds.push_back(head(false, 1, 1) + WriteClipboardRecordBlock({0, 3, {}}));
    // Text with a quoted field holding a tab, a line break and a doubled quote, plus empty cells.
    seeds.push_back(head(true, 1, 6) +
                    QByteArrayLiteral("1\tx\t2.5\t\tTrue\t\"a\tb\r\nc\"\"\"\r\n2\t\t\r\n\ty"));
    // An unterminated quoted field, pasted from field 5 on.
    seeds.push_back(head(true, 5, 6) + QByteArrayLiteral("False\t\"niedomknięty\r\n"));
    // What a copy of the table itself puts on the clipboard.
    TFixture& f = Fixture();
    // Reset as in a run; then a copy of all four records and six fields fills both clipboard
    // formats, and each format becomes a seed.
    f.Data->Rows = f.Rows;
    auto ds = f.Db.Open(QString(), QStringLiteral("t"));
    ds->Open(false, true);
    NavCopyToClipboard(*ds, 1, kFields, 1, 4, true, false);
    seeds.push_back(head(false, 1, 6) +
                    f.Clipboard.Data(f.Clipboard.RegisterFormat(kClipboardRecordFormat)));
    seeds.push_back(head(true, 1, 6) +
                    f.Clipboard.Data(f.Clipboard.RegisterFormat(kClipboardTextFormat)));
    return seeds;
}

} // namespace corvane::fuzz
