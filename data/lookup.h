#pragma once

#include "foundation/core/errors.h"
#include "foundation/variant/variant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

// A substitution file that cannot be read as one.
CORVANE_DECLARE_EXCEPTION(ELookupError, Exception);

struct TLookupRecord {
    TVariant Code;
    TVariant Value;
};

// The code and value texts of a substitution file's lines, in file order.
using TLookupTextPairs = std::vector<std::pair<QString, QString>>;

// A code reduced to what the order of codes looks at, so that sorting and searching do not
// unpack variants.
struct TLookupCodeKey {
    uint8_t Class = 0; // null, integer, floating, text, other
    int64_t I = 0;     // an integer's value; the type code of any other value
    double D = 0;
    QString S;
};

// The code-to-value table behind DECODE and DECODEFILE: filled, prepared once, then searched.
// A code that is not in the table gives NotFoundValue, or the key itself while that is null.
class TLookup {
public:
    explicit TLookup(int resizeStep);

    // A prepared table of the texts taken as pairs (code, value, code, value ...).
    static std::unique_ptr<TLookup> CreatePredef(const std::vector<QString>& pairs);

    void Clear();
    // Codes are converted to kind t when added; null means no conversion.
    void ImplyType(uint16_t t) { m_impliedType = t; }
    // The code converted to the implied kind (a null code stays null; a code that cannot be
    // converted raises the conversion error); the value as it is.
    void Add(const TVariant& code, const TVariant& value);
    // The texts as TEXT values, an empty one as null.
    void AddAsString(const QString& code, const QString& value);
    // Sorts by code.
    void Prepare();
    // Converts the values, and the value for codes not found, to kind t once, as a lookup's
    // result is converted (TUnidata::ConvertOrNull): a value of no such kind becomes null, and one
    // whose conversion fails otherwise stays as it is, so that a lookup that finds it fails then.
    void ConvertValues(uint16_t t);
    bool Prepared() const { return m_prepared; }
    // Prepares the table first when it has changed since.
    TVariant Code2Value(const TVariant& searchCode);
    // Adds the pairs of a substitution file: windows-1250 text, one code, a TAB and a value per
    // line. A line without a value raises ELookupError naming the line; the file must be a regular
    // file of at most kMaxTextFileSize bytes. The texts read are also appended to *pairs when
    // given, so that a table of another key kind needs no second reading.
    void ReadFromTextFile(const QString& fileName, TLookupTextPairs* pairs = nullptr);
    // Adds the pairs of a substitution file read before, as AddAsString.
    void AddTextPairs(const TLookupTextPairs& pairs);

    int GetNoData() const { return static_cast<int>(m_data.size()); }
    const TLookupRecord& GetData(int n) const { return m_data.at(size_t(n)); }
    const TVariant& NotFoundValue() const { return m_notFoundValue; }
    void SetNotFoundValue(const TVariant& v) { m_notFoundValue = v; }

private:
    std::vector<TLookupRecord> m_data;
    // The keys of the codes of m_data, once prepared.
    std::vector<TLookupCodeKey> m_keys;
    bool m_prepared = false;
    uint16_t m_impliedType = varNull;
    TVariant m_notFoundValue = TVariant::Null();
    int m_resizeStep = 256;
};

// The one order of lookup codes, for sorting and searching alike: null first, then numbers (of any
// integer or floating type, dates and Booleans) by value, then texts by UTF-16 code units, then
// anything else by type. -1, 0 or 1.
int CompareLookupCodes(const TVariant& a, const TVariant& b);

} // namespace corvane
