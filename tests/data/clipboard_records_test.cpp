/*
 * Tests the clipboard record functions. WriteClipboardRecordBlock and ReadClipboardRecordBlock
 * turn a block of cell variants into bytes and back. NavCopyToClipboard copies a field and record
 * range of a data source into the installed clipboard as a block plus tab-separated text, and can
 * also clear that range. NavPasteFromClipboard writes a block, or text when no block is given,
 * back into a range. The fixture installs the memory clipboard, builds a ten-record memory table,
 * opens a source on it, and reads results straight from the stored rows. The copy calls take
 * source, first and last field, first and last record, then the copy and clear flags.
 */
#include "memory_clipboard.h"
#include "memory_table.h"

#include "data/clipboard_records.h"
#include "foundation/text/locale_service.h"
#include "support/recording_progress.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::I;
using test::kNull;
using test::S;
using test::TMemoryDatabase;
using test::TMemoryTableData;

// The memory clipboard, installed for the test's lifetime.
class TTestClipboard : public test::TMemoryClipboard {
public:
    // Makes this object the clipboard the copy and paste functions reach; the destructor removes
    // it again, so nothing is left pointing at a destroyed fixture member.
    TTestClipboard() { SetClipboard(this); }
    ~TTestClipboard() override { SetClipboard(nullptr); }
};

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the expected byte
// strings only group them for reading.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Dates are stored as a day count from 1899-12-30; for example, 2024-01-05 gives 45296.
TVariant Date(int y, int m, int d) {
    return TVariant::FromDate(double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))));
}

// Table t: A INTEGER, B TEXT, C NUMBER, D DATE, E BOOL, F BLOB; record r (from 1) holds r,
// "br", r + 0.5, 2024-01-r, r odd, bytes "fr".
class ClipboardRecordsTest : public ::testing::Test {
protected:
    // Data is bound to the table Db.Add returns, which works because Db is declared, and so built,
    // before Data.
    ClipboardRecordsTest()
        : Data(Db.Add(QStringLiteral("t"), {{QStringLiteral("A"), kUniInteger, 8},
                                            {QStringLiteral("B"), kUniText, 20},
                                            {QStringLiteral("C"), kUniNumber, 8},
                                            {QStringLiteral("D"), kUniDate, 8},
                                            {QStringLiteral("E"), kUniBool, 1},
                                            {QStringLiteral("F"), kUniBlob, 10}})) {
        for (int r = 1; r <= 10; ++r)
            AddRecord(r);
        // The source is opened only after all ten rows exist.
        Source = Db.Open(QString(), QStringLiteral("t"));
        // The second true gives the source the navigator that copy and paste act through;
        // reopening with false leaves it without one.
        Source->Open(true, true);
    }

    // For example, r = 10 gives 2024-01-10 and E false, while r = 29 gives 2024-02-01 and E true.
    void AddRecord(int r) {
        // Records past the 28th take the days of the following months.
        Data.AddRow({I(r), TVariant(QStringLiteral("b%1").arg(r)), TVariant(r + 0.5),
                     Date(2024, 1 + (r - 1) / 28, 1 + (r - 1) % 28), TVariant(r % 2 == 1),
                     TVariant::FromAnsiString(QByteArray("f") + QByteArray::number(r))});
    }

    // Cell (record, field) as stored.
    const TVariant& Cell(int record, int field) const {
        // Record and field are counted from 1, as in the copy and paste calls, and map to 0-based
        // row and column.
        return Data.Rows[size_t(record - 1)][size_t(field - 1)];
    }

    TTestClipboard Clip;
    TMemoryDatabase Db;
    TMemoryTableData& Data;
    std::unique_ptr<TDataSource> Source;
};

// A one-row block of a null, a Boolean and a 32-bit integer must write exactly these bytes and
// read back with each variant type kept.
TEST(ClipboardRecordBlock, CellsAreStreamerVariants) {
    const TClipboardRecordBlock block{3, 1, {kNull, TVariant(true), TVariant(int32_t(5))}};
    const QByteArray bytes = WriteClipboardRecordBlock(block);
    EXPECT_EQ(bytes.toHex(' '), Hex("03000000 01000000 0100 0B00FFFF 0300 05000000").toHex(' '));
    const TClipboardRecordBlock read = ReadClipboardRecordBlock(bytes);
    EXPECT_EQ(read.Columns, 3);
    EXPECT_EQ(read.Rows, 1);
    ASSERT_EQ(read.Cells.size(), 3u);
    EXPECT_TRUE(read.Cells[0].IsNull());
    EXPECT_EQ(read.Cells[1].VarType(), varBoolean);
    EXPECT_TRUE(read.Cells[1].BoolValue());
    EXPECT_EQ(read.Cells[2].VarType(), varInteger);
    EXPECT_EQ(read.Cells[2].IntValue(), 5);
    // A spare byte after the last cell, as the memory stream leaves one, is no fault.
    EXPECT_EQ(ReadClipboardRecordBlock(bytes + '\0').Cells.size(), 3u);
}

// Each malformed block must throw EDataSource rather than yield a partial block.
TEST(ClipboardRecordBlock, BadBlocksAreRefusedWhole) {
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"10^9 rows in 10 bytes", Hex("01000000 00CA9A3B 0100 0100 0100 0100 0100")},
        {"negative columns", Hex("FFFFFFFF 01000000 0100")},
        {"negative rows", Hex("01000000 FFFFFFFF 0100")},
        {"counts whose product wraps", Hex("00000100 00000100 0100 0100")},
        {"counts cut short", Hex("010000")},
        {"a cell missing", Hex("02000000 01000000 0100")},
        {"a string longer than the block", Hex("01000000 01000000 0201 FF000000 4100")},
        {"an unknown variant type", Hex("01000000 01000000 3412")},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ReadClipboardRecordBlock(c.Bytes), EDataSource) << c.Name;
}

TEST_F(ClipboardRecordsTest, CopyPutsTheBlockAndItsText) {
    // The Polish locale gives a decimal comma and day.month.year dates, so the text follows the
    // format settings.
    const TScopedFormatSettings polish(QLocale(QLocale::Polish, QLocale::Poland));
    // Fields 2 to 4 of records 5 to 7 make a block of three columns by three rows, with cells
    // stored row by row.
    NavCopyToClipboard(*Source, 2, 4, 5, 7, true, false);
    TClipboardRecordBlock expected{3, 3, {}};
    for (int r = 5; r <= 7; ++r)
        for (int f = 2; f <= 4; ++f)
            expected.Cells.push_back(Cell(r, f));
    EXPECT_EQ(Clip.Block().toHex(' '), WriteClipboardRecordBlock(expected).toHex(' '));
    EXPECT_EQ(Clip.Block().left(8), Hex("03000000 03000000"));
    EXPECT_EQ(Clip.Text(), QStringLiteral("b5\t5,5\t5.01.2024\r\n"
                                          "b6\t6,5\t6.01.2024\r\n"
                                          "b7\t7,5\t7.01.2024"));
    // Null is an empty cell; Booleans are True and False.
    Data.Rows[0][1] = kNull;
    // Field B of record 1 now holds null, so copying fields 1 to 2 ends the line with an empty
    // cell after the TAB.
    NavCopyToClipboard(*Source, 1, 2, 1, 1, true, false);
    EXPECT_EQ(Clip.Text(), QStringLiteral("1\t"));
    // Field E of records 1 and 2 gives True for the odd record and False for the even one.
    NavCopyToClipboard(*Source, 5, 5, 1, 2, true, false);
    EXPECT_EQ(Clip.Text(), QStringLiteral("True\r\nFalse"));
}

TEST_F(ClipboardRecordsTest, CopyRangesStopAtTheLastRecord) {
    // Both records lie past the tenth, so nothing is written and the clipboard stays empty.
    NavCopyToClipboard(*Source, 1, 1, 11, 12, true, false);
    EXPECT_TRUE(Clip.Content.isEmpty());
    // Records 9 to 20 are cut to 9 and 10, giving one column by two rows.
    NavCopyToClipboard(*Source, 1, 1, 9, 20, true, false);
    EXPECT_EQ(Clip.Block(), WriteClipboardRecordBlock({1, 2, {I(9), I(10)}}));
    EXPECT_EQ(Clip.Text(), QStringLiteral("9\r\n10"));

    // A source without a navigator, or no clipboard at all: nothing happens.
    Clip.Content.clear();
    Source->Close();
    Source->Open(true, false);
    // With no navigator even a cut does nothing, and the clipboard stays empty.
    NavCopyToClipboard(*Source, 1, 1, 1, 1, true, true);
    EXPECT_TRUE(Clip.Content.isEmpty());
    Source->Open(true, true);
    SetClipboard(nullptr);
    // With no clipboard installed, the cut also leaves the table alone: record 1 keeps its value.
    NavCopyToClipboard(*Source, 1, 6, 1, 10, true, true);
    EXPECT_EQ(Cell(1, 1), I(1));
}

TEST_F(ClipboardRecordsTest, CutClearsOnlyWhatTheClipboardHolds) {
    // Fields 1 to 2 of records 3 to 4 are copied, then exactly those cells become null; field C
    // and record 5 keep their values.
    NavCopyToClipboard(*Source, 1, 2, 3, 4, true, true);
    EXPECT_EQ(ReadClipboardRecordBlock(Clip.Block()).Cells,
              (TArrayOfVariant{I(3), S("b3"), I(4), S("b4")}));
    for (int r : {3, 4})
        for (int f : {1, 2})
            EXPECT_TRUE(Cell(r, f).IsNull()) << r << ' ' << f;
    EXPECT_EQ(Cell(3, 3), TVariant(3.5));
    EXPECT_EQ(Cell(5, 1), I(5));

    const auto before = Data.Rows;
    // When the clipboard refuses, the cut throws and not one row changes, so clearing only follows
    // a copy that was accepted.
    Clip.Refuse = true;
    EXPECT_THROW(NavCopyToClipboard(*Source, 1, 6, 1, 10, true, true), Exception);
    EXPECT_EQ(Data.Rows, before);
    Clip.Refuse = false;
    // With Drop set, the cut throws EDataSource and again leaves every row as it was.
    Clip.Drop = true;
    Clip.Content.clear();
    EXPECT_THROW(NavCopyToClipboard(*Source, 1, 6, 1, 10, true, true), EDataSource);
    EXPECT_EQ(Data.Rows, before);

    // Clearing without a copy leaves the clipboard alone.
    Clip.Drop = false;
    // A clear without a copy nulls record 10's BLOB and never touches the clipboard.
    NavCopyToClipboard(*Source, 6, 6, 10, 10, false, true);
    EXPECT_TRUE(Cell(10, 6).IsNull());
    EXPECT_TRUE(Clip.Content.isEmpty());
}

// The block fills only its own share of the range. Narrower blocks leave later fields alone, and
// wider ones lose their extra columns. Fewer rows than records leave the rest alone. Values are
// converted to the field's type, becoming null where they cannot be, and the range stops at the
// last record.
TEST_F(ClipboardRecordsTest, PastedBlocksFillTheirShareOfTheRange) {
    const struct {
        const char* Name;
        TClipboardRecordBlock Block;
        int StartField, EndField, StartRecNo, EndRecNo;
        // Record, field and the value it holds afterwards.
        std::vector<std::tuple<int, int, TVariant>> After;
    } cases[] = {
        {"2 columns into 4 fields",
         {2, 1, {I(70), S("x")}},
         1,
         4,
         2,
         2,
         {{2, 1, I(70)}, {2, 2, S("x")}, {2, 3, TVariant(2.5)}, {2, 4, Date(2024, 1, 2)}}},
        {"4 columns into 2 fields",
         {4, 2, {I(70), S("x"), TVariant(1.0), kNull, I(71), S("y"), TVariant(2.0), kNull}},
         1,
         2,
         3,
         4,
         {{3, 1, I(70)},
          {3, 2, S("x")},
          {3, 3, TVariant(3.5)},
          {4, 1, I(71)},
          {4, 2, S("y")},
          {4, 3, TVariant(4.5)}}},
        {"2 rows into 5 records",
         {1, 2, {S("x"), S("y")}},
         2,
         2,
         6,
         10,
         {{6, 2, S("x")}, {7, 2, S("y")}, {8, 2, S("b8")}, {10, 2, S("b10")}}},
        {"values converted to the field, null where they cannot be",
         {3, 1, {S("12"), I(7), S("nic")}},
         1,
         3,
         1,
         1,
         {{1, 1, I(12)}, {1, 2, S("7")}, {1, 3, kNull}}},
        {"a range beyond the last record",
         {1, 3, {I(1), I(2), I(3)}},
         1,
         1,
         9,
         20,
         {{9, 1, I(1)}, {10, 1, I(2)}}},
    };
    // Each case starts from the same rows and restores them afterwards. Text is set beside the
    // block, and the expected values show that the block is the one pasted.
    for (const auto& c : cases) {
        const auto before = Data.Rows;
        Clip.Content.clear();
        Clip.SetText(QStringLiteral("tekst"));
        Clip.PutBlock(WriteClipboardRecordBlock(c.Block));
        NavPasteFromClipboard(*Source, c.StartField, c.EndField, c.StartRecNo, c.EndRecNo);
        for (const auto& [record, field, value] : c.After)
            EXPECT_EQ(Cell(record, field), value) << c.Name << ": " << record << ' ' << field;
        Data.Rows = before;
    }
}

TEST_F(ClipboardRecordsTest, PastedTextFillsOneRecordPerLine) {
    // Extra cells are dropped, missing ones leave their fields, a quoted cell of the BLOB field
    // may hold TABs and line ends, and the lines after the range are not used.
    Clip.SetText(QStringLiteral("71\tx\t9.5\tzbędna\r\n"
                                "72\r\n"
                                "\ty\r\n"
                                "74\tz\r\n"
                                "75"));
    // Five lines go into records 1 to 4, so line five is unused. The fourth cell of line one is
    // dropped, "72" leaves B and C as they were, and the empty first cell of line three sets A to
    // null.
    NavPasteFromClipboard(*Source, 1, 3, 1, 4);
    const TArrayOfVariant expected[] = {
        {I(71), S("x"), TVariant(9.5)}, {I(72), S("b2"), TVariant(2.5)},
        {kNull, S("y"), TVariant(3.5)}, {I(74), S("z"), TVariant(4.5)},
        {I(5), S("b5"), TVariant(5.5)},
    };
    for (int r = 1; r <= 5; ++r)
        for (int f = 1; f <= 3; ++f)
            EXPECT_EQ(Cell(r, f), expected[r - 1][size_t(f - 1)]) << r << ' ' << f;

    Clip.SetText(QStringLiteral("\"a\tb\r\nc\"\"\"\tnastępna\r\nd"));
    // The quoted cell keeps its TAB and line end, and its doubled quote becomes one. Its second
    // cell is dropped because the range has one field, and record 3 keeps "f3" because only two
    // lines are given.
    NavPasteFromClipboard(*Source, 6, 6, 1, 3);
    EXPECT_EQ(Cell(1, 6).BytesValue(), QByteArray("a\tb\r\nc\""));
    EXPECT_EQ(Cell(2, 6).BytesValue(), QByteArray("d"));
    EXPECT_EQ(Cell(3, 6).BytesValue(), QByteArray("f3"));
}

TEST_F(ClipboardRecordsTest, ABadBlockChangesNothing) {
    // Neither bad block may change the table, so a block must pass its check whole before any cell
    // is written.
    const auto before = Data.Rows;
    Clip.SetText(QStringLiteral("1\t2"));
    Clip.PutBlock(Hex("01000000 00CA9A3B 0300 05000000 0100 0100"));
    EXPECT_THROW(NavPasteFromClipboard(*Source, 1, 1, 1, 10), EDataSource);
    // Five good cells, then one cut short.
    Clip.PutBlock(
        WriteClipboardRecordBlock({1, 6, {I(1), I(2), I(3), I(4), I(5), I(6)}}).chopped(1));
    EXPECT_THROW(NavPasteFromClipboard(*Source, 1, 1, 1, 10), EDataSource);
    EXPECT_EQ(Data.Rows, before);
}

// Copies and pastes report every 16th record; a False answer ends them with whole rows done.
TEST_F(ClipboardRecordsTest, CopiesAndPastesReportEverySixteenthRecordAndStopWhenAsked) {
    // Brings the table to 40 records so that progress reaches two steps.
    for (int r = 11; r <= 40; ++r)
        AddRecord(r);
    Source->Open(true, true);
    {
        testing::TRecordingProgress hook;
        // Records 1 to 50 are cut to 40, which reports Start with 40 and steps at 16 and 32.
        NavCopyToClipboard(*Source, 1, 1, 1, 50, true, false);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Kopiuję 40", "Step 16", "Step 32", "Finish"}));
        EXPECT_EQ(ReadClipboardRecordBlock(Clip.Block()).Rows, 40);
    }
    {
        testing::TRecordingProgress hook;
        // Answering False at the first step ends the copy of records 3 to 40 after 16 whole rows,
        // ending at record 18. The cut clears only those rows, so record 19 keeps its value.
        hook.StopAtStep = 1;
        NavCopyToClipboard(*Source, 1, 2, 3, 40, true, true);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Kopiuję 38", "Step 16", "Finish"}));
        const TClipboardRecordBlock block = ReadClipboardRecordBlock(Clip.Block());
        EXPECT_EQ(block.Rows, 16);
        EXPECT_EQ(block.Cells.size(), 32u);
        EXPECT_EQ(Clip.Text().count(QStringLiteral("\r\n")), 15);
        EXPECT_TRUE(Clip.Text().endsWith(QStringLiteral("\r\n18\tb18")))
            << Clip.Text().toStdString();
        EXPECT_TRUE(Cell(18, 1).IsNull());
        EXPECT_EQ(Cell(19, 1), I(19));
    }
    {
        // A clear without a copy reports its own records.
        testing::TRecordingProgress hook;
        // Stopping at step 2 leaves records 1 to 32 cleared and record 33 untouched; the start
        // label is the same as for a copy.
        hook.StopAtStep = 2;
        NavCopyToClipboard(*Source, 6, 6, 1, 40, false, true);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Kopiuję 40", "Step 16", "Step 32", "Finish"}));
        EXPECT_TRUE(Cell(32, 6).IsNull());
        EXPECT_EQ(Cell(33, 6).BytesValue(), QByteArray("f33"));
    }
    {
        TClipboardRecordBlock block{1, 40, {}};
        for (int r = 1; r <= 40; ++r)
            block.Cells.push_back(TVariant(1000.0 + r));
        Clip.Content.clear();
        Clip.PutBlock(WriteClipboardRecordBlock(block));
        testing::TRecordingProgress hook;
        // The paste stops after 16 of the block's 40 rows, so record 17 keeps 17.5.
        hook.StopAtStep = 1;
        NavPasteFromClipboard(*Source, 3, 3, 1, 40);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Wklejam 40", "Step 16", "Finish"}));
        EXPECT_EQ(Cell(16, 3), TVariant(1016.0));
        EXPECT_EQ(Cell(17, 3), TVariant(17.5));
    }
    {
        QStringList lines;
        for (int r = 1; r <= 40; ++r)
            lines << QStringLiteral("t%1").arg(r);
        Clip.Content.clear();
        Clip.SetText(lines.join(QStringLiteral("\r\n")));
        testing::TRecordingProgress hook;
        // The text paste stops at step 2, after 32 lines; record 33 keeps "b33".
        hook.StopAtStep = 2;
        NavPasteFromClipboard(*Source, 2, 2, 1, 40);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Wklejam 40", "Step 16", "Step 32", "Finish"}));
        EXPECT_EQ(Cell(32, 2), S("t32"));
        EXPECT_EQ(Cell(33, 2), S("b33"));
    }
}

} // namespace
} // namespace corvane
