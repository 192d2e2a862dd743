#include "data/lookup.h"

#include "foundation/io/import_text_file.h"
#include "foundation/io/paths.h"
#include "foundation/text/number_text.h"
#include "tables/unidata.h"
#include "tables/unidata_ops.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

enum class TCodeClass { Null, Integer, Floating, Text, Other };

TCodeClass ClassOf(const TVariant& v) {
    if (v.IsNull() || v.IsEmpty())
        return TCodeClass::Null;
    if (v.IsInteger() || v.VarType() == varBoolean)
        return TCodeClass::Integer;
    if (v.IsFloat() || v.VarType() == varDate || v.VarType() == varCurrency)
        return TCodeClass::Floating;
    if (v.IsText())
        return TCodeClass::Text;
    return TCodeClass::Other;
}

double FloatingValue(const TVariant& v) {
    return v.VarType() == varCurrency ? double(v.IntValue()) / 10000.0 : v.DoubleValue();
}

template <typename T> int Sign3(T a, T b) {
    return a == b ? 0 : (a > b ? 1 : -1);
}

// NaN after every other number, equal to itself, so that the order stays total.
int CompareFloating(double x, double y) {
    if (std::isnan(x) || std::isnan(y))
        return Sign3(std::isnan(x), std::isnan(y));
    return Sign3(x, y);
}

int CompareNumbers(const TVariant& a, TCodeClass ca, const TVariant& b, TCodeClass cb) {
    if (ca == TCodeClass::Integer && cb == TCodeClass::Integer)
        return Sign3(a.IntValue(), b.IntValue());
    if (ca == TCodeClass::Floating && cb == TCodeClass::Floating)
        return CompareFloating(FloatingValue(a), FloatingValue(b));
    if (ca == TCodeClass::Integer) {
        const double y = FloatingValue(b);
        return std::isnan(y) ? -1 : CompareInt64Double(a.IntValue(), y);
    }
    const double x = FloatingValue(a);
    return std::isnan(x) ? 1 : -CompareInt64Double(b.IntValue(), x);
}

// A key as the code texts of a table without a key kind hold it: numbers with '.'.
QString CodeText(const TVariant& v) {
    if (v.IsFloat())
        return FloatToStrDot(v.DoubleValue());
    return TUnidata::Variant2Type(v, kUniText).StringValue();
}

} // namespace

int CompareLookupCodes(const TVariant& a, const TVariant& b) {
    const TCodeClass ca = ClassOf(a);
    const TCodeClass cb = ClassOf(b);
    const auto numeric = [](TCodeClass c) {
        return c == TCodeClass::Integer || c == TCodeClass::Floating;
    };
    if (numeric(ca) && numeric(cb))
        return CompareNumbers(a, ca, b, cb);
    const auto rank = [](TCodeClass c) {
        switch (c) {
        case TCodeClass::Null:
            return 0;
        case TCodeClass::Integer:
        case TCodeClass::Floating:
            return 1;
        case TCodeClass::Text:
            return 2;
        default:
            return 3;
        }
    };
    if (rank(ca) != rank(cb))
        return Sign3(rank(ca), rank(cb));
    switch (ca) {
    case TCodeClass::Null:
        return 0;
    case TCodeClass::Text: {
        const int c = QString::compare(a.StringValue(), b.StringValue(), Qt::CaseSensitive);
        return c == 0 ? 0 : (c > 0 ? 1 : -1);
    }
    default:
        return Sign3(a.VarType(), b.VarType());
    }
}

TLookup::TLookup(int resizeStep) : m_resizeStep(std::max(resizeStep, 1)) {}

std::unique_ptr<TLookup> TLookup::CreatePredef(const std::vector<QString>& pairs) {
    auto lookup = std::make_unique<TLookup>(256);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        lookup->AddAsString(pairs[i], pairs[i + 1]);
    lookup->Prepare();
    return lookup;
}

void TLookup::Clear() {
    m_data.clear();
    m_prepared = false;
    m_impliedType = varNull;
}

void TLookup::Add(const TVariant& code, const TVariant& value) {
    if (m_data.size() == m_data.capacity())
        m_data.reserve(std::max(m_data.capacity() * 2, m_data.capacity() + size_t(m_resizeStep)));
    const bool convert = m_impliedType != varNull && !code.IsNull() && !code.IsEmpty();
    m_data.push_back({convert ? TUnidata::Variant2Type(code, m_impliedType) : code, value});
    m_prepared = false;
}

void TLookup::AddAsString(const QString& code, const QString& value) {
    const auto variant = [](const QString& s) {
        return s.isEmpty() ? TVariant::Null() : TVariant(s);
    };
    Add(variant(code), variant(value));
}

void TLookup::Prepare() {
    m_data.shrink_to_fit();
    std::sort(m_data.begin(), m_data.end(), [](const TLookupRecord& a, const TLookupRecord& b) {
        return CompareLookupCodes(a.Code, b.Code) < 0;
    });
    m_prepared = true;
}

TVariant TLookup::Code2Value(const TVariant& searchCode) {
    if (!m_prepared)
        Prepare();
    // Without a key kind the codes stayed texts: a typed key is looked up by its text.
    const TVariant key = m_impliedType == varNull && !searchCode.IsNull() && !searchCode.IsText()
                             ? TVariant(CodeText(searchCode))
                             : searchCode;
    int lo = -1;
    int hi = static_cast<int>(m_data.size()) - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (CompareLookupCodes(key, m_data[size_t(mid)].Code) > 0)
            lo = mid;
        else
            hi = mid;
    }
    if (hi >= 0 && CompareLookupCodes(key, m_data[size_t(hi)].Code) == 0)
        return m_data[size_t(hi)].Value;
    return m_notFoundValue.IsNull() ? searchCode : m_notFoundValue;
}

void TLookup::ReadFromTextFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.isFile() && info.size() > kMaxTextFileSize)
        throw ELookupError(
            QStringLiteral("Zbiór jest większy niż %1 MiB").arg(kMaxTextFileSize / (1024 * 1024)));
    TImportTextFile file(fileName, u'\t', QChar(), QChar());
    file.Open();
    while (file.NextLine()) {
        if (file.Line().isEmpty())
            continue;
        QString code, value;
        if (!file.NextWord(code) || !file.NextWord(value))
            throw ELookupError(QStringLiteral("Brak drugiego wyrazu lub zły separator (linia %1)")
                                   .arg(file.CurrentLineNumber()));
        AddAsString(code, value);
    }
}

} // namespace corvane
