/*
 * Holds a table file's column definitions, the current record's values, and the record's geometry
 * blob with its part counts. SetColumnCount resizes m_colDefs and m_vData together, so a column
 * index valid in one is valid in the other. SetVData passes each value through StoredValue, which
 * converts it to the column's storage type. ImageObject and SetImageObject convert between the
 * stored blob and a TGeomObject. The static helpers build column definitions and swap decimal
 * separators in text.
 */
#include "tables/external_data_file.h"

#include "foundation/text/locale_service.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"
#include "tables/column_storage.h"

namespace corvane {

TExternalDataFile::TExternalDataFile(const QString& fileName) : m_fileName(fileName) {}

TExternalDataFile::~TExternalDataFile() = default;

void TExternalDataFile::SetColumnCount(int32_t n) {
    // A negative n clears all columns. Growing adds default definitions with Null values;
    // shrinking drops columns from the end.
    const size_t count = static_cast<size_t>(std::max(n, 0));
    m_colDefs.resize(count);
    m_vData.resize(count, TVariant::Null());
}

void TExternalDataFile::SetColumnDef(int32_t i, const TColumnDef& def) {
    // at() throws std::out_of_range for an index outside the columns.
    m_colDefs.at(static_cast<size_t>(i)) = def;
}

TExternalDataFile::TColumnDef TExternalDataFile::GetColumnDef(int32_t n) const {
    return m_colDefs.at(static_cast<size_t>(n));
}

int32_t TExternalDataFile::ColumnByName(const QString& searchName) const {
    // Both sides are upper-cased, so "key" finds "Key"; with duplicate names the first wins.
    const QString wanted = LocaleUpperCase(searchName);
    for (size_t i = 0; i < m_colDefs.size(); ++i)
        if (LocaleUpperCase(m_colDefs[i].Name) == wanted)
            return static_cast<int32_t>(i);
    return -1;
}

TArrayOfString TExternalDataFile::ColumnNames() const {
    TArrayOfString names;
    names.reserve(m_colDefs.size());
    for (const TColumnDef& d : m_colDefs)
        names.push_back(d.Name);
    return names;
}

TVariant TExternalDataFile::GetVData(int32_t c) const {
    return m_vData.at(static_cast<size_t>(c));
}

QString TExternalDataFile::GetVDataAsText(int32_t c) const {
    return VariantToText(GetVData(c), QString());
}

void TExternalDataFile::SetVData(int32_t c, const TVariant& value) {
    // The slot is checked before the conversion, and it is assigned only after StoredValue
    // returns, so a throw leaves the old value.
    TVariant& slot = m_vData.at(static_cast<size_t>(c));
    slot = StoredValue(c, value);
}

TVariant TExternalDataFile::StoredValue(int32_t c, const TVariant& value) const {
    if (value.IsNull() || value.IsEmpty())
        return TVariant::Null();
    // Indexed with [] and not at(), so c must already be below ColumnCount.
    const TExtUnitype storage = m_colDefs[static_cast<size_t>(c)].StorageType;
    TVariant converted = ConvertToStorage(value, storage);
    // Text that converts to empty is stored as Null, so that empty text and Null are stored alike.
    if (storage.T == varUString && converted.StringValue().isEmpty())
        converted = TVariant::Null();
    return converted;
}

std::unique_ptr<TGeomObject> TExternalDataFile::ImageObject() const {
    auto g = TGeomObject::CreateFromVariantGeom(m_image);
    // Without stored parts, the object keeps the parts its blob yields.
    if (!m_imageParts.empty())
        g->SetSubs(m_imageParts);
    return g;
}

void TExternalDataFile::SetImageObject(TGeomObject& g) {
    QByteArray blob;
    g.SaveGeometryBlob(blob);
    // An empty blob stores Null; otherwise the object's NoSub part counts go with it.
    if (blob.isEmpty())
        SetImage(TVariant::Null());
    else
        SetImage(TVariant::FromAnsiString(blob), TArrayOfInteger(g.Sub(), g.Sub() + g.NoSub()));
}

TExternalDataFile::TColumnDef TExternalDataFile::MakeColDef(const QString& name,
                                                            TExtUnitype storageType, int32_t len) {
    return TColumnDef{name, storageType, len};
}

QString TExternalDataFile::SubstDecimalSeparator(QChar invalidDecimalSeparator, const QString& s) {
    const QChar separator = LocaleDecimalSeparator();
    // Equal separators: nothing to replace.
    if (invalidDecimalSeparator == separator)
        return s;
    // Only the first one changes. Example with ',' as separator: "1.234.5" becomes "1,234.5".
    const qsizetype i = s.indexOf(invalidDecimalSeparator);
    if (i < 0)
        return s;
    QString result = s;
    result[i] = separator;
    return result;
}

QString TExternalDataFile::SubstDotWithDecimalSeparator(const QString& s) {
    return SubstDecimalSeparator(u'.', s);
}

} // namespace corvane
