/*
 * Reads resistance files keyed by the class values of a coverage column and answers per-patch
 * lookups. TMobilityClasses finds the class column, keeps its distinct values sorted and caches
 * each row's class index; a table file gives each class a row of values, one column of which is
 * current, and a matrix file gives a value for pairs of classes. Each file is first parsed into a
 * shared TContents, which the delegating constructor passes on, so the class column named in the
 * file's header is known before the base is built. Class values the coverage lacks are gathered in
 * MissingValues instead of failing.
 */
#include "engine/mobility.h"

#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "engine/weight_matrix.h"
#include "foundation/io/import_text_file.h"
#include "foundation/io/paths.h"
#include "foundation/io/stream.h"
#include "foundation/text/locale_service.h"
#include "foundation/text/number_text.h"
#include "foundation/variant/variant_routines.h"
#include "tables/external_data_file.h"
#include "tables/text_importer.h"
#include "tables/unidata.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

const double kNoClass = std::numeric_limits<double>::quiet_NaN();

// '.' and then ',' become the user's decimal separator, as the files may use either.
QString WithLocaleSeparator(const QString& item) {
    return TExternalDataFile::SubstDecimalSeparator(
        u',', TExternalDataFile::SubstDecimalSeparator(u'.', item));
}

QString Quoted(const QString& s) {
    return u'"' + s + u'"';
}

// True also for a line with no items at all, and for one whose items are all empty texts.
bool WithoutItems(const TArrayOfString& items) {
    return std::all_of(items.begin(), items.end(), [](const QString& i) { return i.isEmpty(); });
}

} // namespace

// ---- classes ----

TMobilityClasses::TMobilityClasses(const TShapefile& shapefile, const QString& classColumnName)
    : refShapefile(shapefile) {
    const int col = shapefile.ColByName(classColumnName);
    if (col < 0)
        throw EEngine(QStringLiteral("Class column ") + Quoted(classColumnName) +
                      QStringLiteral(" does not match any column in shapefile"));
    // Sorted ascending and distinct, which the binary search in ClassIndexOf relies on.
    NodeClassValues = shapefile.UniqueValues(col);
    NodeClassIndexCache.resize(static_cast<size_t>(shapefile.RowCount));
    for (int r = 0; r < shapefile.RowCount; ++r)
        NodeClassIndexCache[r] = ClassIndexOf(shapefile.Data[col][r]);
}

int TMobilityClasses::ClassIndexOf(const TVariant& value) const {
    if (NodeClassValues.empty())
        return -1;
    // The values were sorted by value; a text from a file is read as the column's type first,
    // so that classes 2 and 10 are both found.
    TVariant key = value;
    // The last value serves as the sample of the column's type.
    const TVariant& sample = NodeClassValues.back();
    if (value.IsText() && sample.IsInteger()) {
        // At the column's own width: a 64-bit column holds codes beyond 2^31.
        int64_t code;
        // A text that is not a whole number is no class of an integer column.
        if (!TryStrToInt64Strict(value.StringValue(), code))
            return -1;
        key = TVariant(code);
    } else if (value.IsText() && !sample.IsNull() && !sample.IsText()) {
        try {
            key = TUnidata::Variant2Type(value, LegalUnitype(sample.VarType()));
        } catch (const Exception&) {
            return -1;
        }
    }
    // Numbers of any width compare as numbers; the column's values are all of one type.
    auto compare = [](const TVariant& a, const TVariant& b) {
        // Example: an int64 key 10 read from a file equals an int32 value 10 of the column, and an
        // integer 3 is compared with a double 2.5 as 3.0 against 2.5.
        const bool an = a.IsInteger() || a.IsFloat(), bn = b.IsInteger() || b.IsFloat();
        if (an && bn && a.VarType() != b.VarType()) {
            if (a.IsInteger() && b.IsInteger())
                return a.IntValue() < b.IntValue() ? -1 : (a.IntValue() > b.IntValue() ? 1 : 0);
            const double x = a.IsInteger() ? double(a.IntValue()) : a.DoubleValue();
            const double y = b.IsInteger() ? double(b.IntValue()) : b.DoubleValue();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return CompareVariants(a, b, true);
    };
    // The search keeps the value at lo below the key (lo = -1 standing before the list) and the
    // one at hi not below it, so hi ends at the first value not below the key. Example: values 2,
    // 5, 10 and key 10: mid 0 gives lo 0, mid 1 gives lo 1, and hi 2 matches; key 7 also ends at
    // hi 2 but, not being equal, gives -1.
    int lo = -1, hi = static_cast<int>(NodeClassValues.size()) - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (compare(key, NodeClassValues[mid]) > 0)
            lo = mid;
        else
            hi = mid;
    }
    return compare(key, NodeClassValues[hi]) == 0 ? hi : -1;
}

// ---- table ----

struct TMobilityTable::TContents {
    TArrayOfString Header;
    struct TLine {
        int Number;
        TArrayOfString Items;
    };
    std::vector<TLine> Lines;
};

std::shared_ptr<TMobilityTable::TContents> TMobilityTable::ReadFile(const QString& fileName) {
    auto contents = std::make_shared<TContents>();
    TImportTextFile reader(fileName, u'\t', QChar(0), QChar(0));
    reader.Open();
    // The first line is the header: the class column's name, then one name per value column.
    if (!reader.NextLine())
        throw EEngine(QStringLiteral("Empty file"));
    QString word;
    while (reader.NextWord(word))
        contents->Header.push_back(word);
    if (contents->Header.size() < 2)
        throw EEngine(
            QStringLiteral("Too few columns (at least one for classes and one for values)"));
    while (reader.NextLine()) {
        TContents::TLine line{reader.CurrentLineNumber(), {}};
        while (reader.NextWord(word))
            line.Items.push_back(word);
        contents->Lines.push_back(std::move(line));
    }
    // Lines without items at the end of the file are no rows.
    while (!contents->Lines.empty() && WithoutItems(contents->Lines.back().Items))
        contents->Lines.pop_back();
    return contents;
}

TMobilityTable::TMobilityTable(const QString& fileName, const TShapefile& shapefile,
                               double defaultResistance)
    : TMobilityTable(ReadFile(fileName), shapefile, defaultResistance) {}

TMobilityTable::TMobilityTable(const std::shared_ptr<TContents>& contents,
                               const TShapefile& shapefile, double defaultResistance)
    : TMobilityClasses(shapefile, contents->Header[0]), ColumnNames(contents->Header) {
    const size_t valueColumns = ColumnNames.size() - 1;
    fTable.resize(NodeClassValues.size());
    for (const TContents::TLine& line : contents->Lines) {
        const QString number = QString::number(line.Number);
        // A line with no items before the last line that has items stops the reading with an
        // error.
        if (line.Items.empty())
            throw EEngine(QStringLiteral("Second item missing in row ") + number);
        const int k = ClassIndexOf(TVariant(line.Items[0]));
        if (k < 0) {
            // Unknown classes are listed, quoted and each followed by a space, and their lines are
            // skipped.
            MissingValues += Quoted(line.Items[0]) + u' ';
            continue;
        }
        TArrayOfWeight values;
        for (size_t i = 1; i < line.Items.size(); ++i) {
            const QString item = WithLocaleSeparator(line.Items[i]);
            double x = 0;
            if (!LocaleTryStrToFloat(item, x))
                throw EEngine(QStringLiteral("Non-numeric value ") + Quoted(item) +
                              QStringLiteral(" in row ") + number);
            values.push_back(x);
        }
        // Checked only after every item is parsed, so a non-numeric item is reported before a
        // wrong count. A later line of the same class replaces an earlier one.
        if (values.size() != valueColumns)
            throw EEngine(QStringLiteral("Wrong number of items in row ") + number);
        fTable[k] = std::move(values);
    }
    // Example: header CLASS, A, B with default 1 gives each class without a line the row 1, 1; a
    // line with items 3, 0.5 and 2 gives class 3 the row 0.5, 2.
    for (TArrayOfWeight& row : fTable)
        if (row.empty())
            row.assign(valueColumns, defaultResistance);
}

double TMobilityTable::NodeResistance(int n) const {
    const int k = NodeClassIndexCache[n];
    return k >= 0 ? fTable[k][fCurrentColumn] : kNoClass;
}

void TMobilityTable::SetCurrentColumn(int value) {
    // Example: with header names CLASS, A, B, C the value columns are 0 to 2, so 5 becomes 2 and
    // -1 becomes 0.
    const int last = static_cast<int>(ColumnNames.size()) - 2;
    fCurrentColumn = value < 0 ? 0 : (value > last ? last : value);
}

// ---- matrix ----

struct TMobilityMatrix::TContents {
    // The records' cells as texts, as many as each line has, the header first; no more records
    // than the header allows.
    std::vector<TArrayOfString> Records;
    int ColumnCount = 0;
    // A row with items follows the last row the header allows.
    bool TooManyRows = false;
};

std::shared_ptr<TMobilityMatrix::TContents> TMobilityMatrix::ReadFile(const QString& fileName) {
    auto contents = std::make_shared<TContents>();
    TTextImporter reader(fileName);
    try {
        // A file that fails to open is reported as empty when it has no bytes or no column was
        // found; any other read error passes on unchanged.
        reader.Open();
    } catch (const EReadError&) {
        // The reader finds no column in a file without any item.
        if (FileSizeByName(fileName) == 0 || reader.ColumnCount() == 0)
            throw EEngine(QStringLiteral("Empty file"));
        throw;
    }
    contents->ColumnCount = reader.ColumnCount();
    // The header plus one row per column after the first make ColumnCount records; one record is
    // allowed for the header even when no column was found.
    const size_t rowLimit = static_cast<size_t>(std::max(contents->ColumnCount, 1));
    while (reader.NextRecord()) {
        TArrayOfString cells;
        for (int c = 0; c < reader.WordCount(); ++c)
            cells.push_back(reader.GetVDataAsText(c));
        if (contents->Records.size() >= rowLimit) {
            // Lines without items at the end of the file are no rows; any other line here is
            // one row too many, and reading stops.
            if (WithoutItems(cells))
                continue;
            contents->TooManyRows = true;
            break;
        }
        contents->Records.push_back(std::move(cells));
    }
    // Lines without items at the end of the file are no rows.
    while (!contents->TooManyRows && contents->Records.size() > 1 &&
           WithoutItems(contents->Records.back()))
        contents->Records.pop_back();
    if (contents->Records.empty())
        throw EEngine(QStringLiteral("Empty file"));
    return contents;
}

TMobilityMatrix::TMobilityMatrix(const QString& fileName, const TShapefile& shapefile,
                                 double defaultResistance)
    : TMobilityMatrix(ReadFile(fileName), shapefile, defaultResistance) {}

TMobilityMatrix::TMobilityMatrix(const std::shared_ptr<TContents>& contents,
                                 const TShapefile& shapefile, double defaultResistance)
    : TMobilityClasses(shapefile,
                       contents->Records[0].empty() ? QString() : contents->Records[0][0]) {
    const int n = contents->ColumnCount;
    const TArrayOfString& header = contents->Records[0];
    auto cell = [](const TArrayOfString& cells, int c) {
        return c < static_cast<int>(cells.size()) ? cells[c] : QString();
    };
    // colClass maps a file column to its class index: -1 for column 0 and for classes the coverage
    // lacks.
    std::vector<int> colClass(static_cast<size_t>(std::max(n, 1)), -1);
    // The columns of the coverage's classes, ascending.
    std::vector<int> classColumns;
    for (int c = 1; c < n; ++c) {
        colClass[c] = ClassIndexOf(TVariant(cell(header, c)));
        if (colClass[c] < 0)
            MissingValues += Quoted(cell(header, c)) + u' ';
        else
            classColumns.push_back(c);
    }
    // A square matrix over the coverage's classes, each cell first set to defaultResistance, so
    // pairs the file does not give keep that value.
    fMatrix = std::make_unique<TWeightMatrix>(static_cast<int>(NodeClassValues.size()));
    fMatrix->Clear(&defaultResistance);
    const QString mustBe = QStringLiteral(" (must be %1 including header row)").arg(n);
    int r = 0;
    for (size_t record = 1; record < contents->Records.size(); ++record) {
        // r is set before an unknown class is skipped, so a skipped row still counts toward the
        // row total checked below.
        r = static_cast<int>(record);
        const TArrayOfString& cells = contents->Records[record];
        const int k = ClassIndexOf(TVariant(cell(cells, 0)));
        if (k < 0) {
            MissingValues += Quoted(cell(cells, 0)) + u' ';
            continue;
        }
        // Only the cells right of the diagonal count (row r faces column r), and only those of
        // the coverage's classes: a cell the line lacks stops the row as no number.
        for (auto it = std::upper_bound(classColumns.begin(), classColumns.end(), r);
             it != classColumns.end(); ++it) {
            // Example with header CL, A, B, C (n = 4): record 1 reads columns 2 and 3, record 2
            // reads column 3 and record 3 reads none; columns of unknown classes are passed over.
            // Messages count the header as row 1, hence r + 1.
            const int c = *it;
            const QString item = WithLocaleSeparator(cell(cells, c));
            double x = 0;
            if (!LocaleTryStrToFloat(item, x))
                throw EEngine(QStringLiteral("Non-numeric value ") + Quoted(item) +
                              QStringLiteral(" in row %1 EConvertError").arg(r + 1));
            *fMatrix->GetItemWritePtr(k, colClass[c]) = x;
        }
    }
    // Checked after the rows are read, so a bad value in one of the allowed rows is reported
    // first.
    if (contents->TooManyRows)
        throw EEngine(QStringLiteral("Too many rows") + mustBe);
    // Example with n = 4: three data records end with r = 3; two end with r = 2 and give "Too few
    // rows (must be 4 including header row)".
    if (r < n - 1)
        throw EEngine(QStringLiteral("Too few rows") + mustBe);
}

TMobilityMatrix::~TMobilityMatrix() = default;

double TMobilityMatrix::TransferResistance(int r, int c) const {
    const int a = NodeClassIndexCache[r], b = NodeClassIndexCache[c];
    // NaN when either patch's value is no class of the matrix.
    return (a >= 0 && b >= 0) ? fMatrix->Item(a, b) : kNoClass;
}

} // namespace corvane
