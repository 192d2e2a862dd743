/*
 * Keeps numbered byte-string keys and works out successive key values. TKeyCollection wraps a
 * vector addressed from 1: Check guards every numbered access, and a separate capacity counter
 * advances by the resize step. TKeyGenerator owns one TSequenceGenerator per field and steps them
 * from the last field backwards, so an overflow carries into the field before it. Each
 * TSequenceGenerator steps numbers by addition and texts through StepText and WrapText.
 */
#include "data/keys.h"

#include "foundation/core/errors.h"

#include <algorithm>
#include <cstring>

namespace corvane {

// A step below 1 is raised to 1, so Grow always moves the capacity forward.
TKeyCollection::TKeyCollection(int resizeStep) : m_resizeStep(std::max(1, resizeStep)) {}

TKeyCollection::~TKeyCollection() = default;

void TKeyCollection::Check(int n) const {
    if (n < 1 || n > Count())
        throw ERangeError(QStringLiteral("Numer klucza poza zakresem: %1").arg(n));
}

const TArrayOfByte& TKeyCollection::GetKey(int n) const {
    Check(n);
    return m_keys[size_t(n - 1)];
}

void TKeyCollection::SetKey(int n, const TArrayOfByte& value) {
    Check(n);
    m_keys[size_t(n - 1)] = value;
}

// Called before each insertion, so Capacity stays at least Count: with step 10, the first Add
// raises it from 0 to 10 and the eleventh to 20.
void TKeyCollection::Grow() {
    if (Count() == m_capacity)
        m_capacity += m_resizeStep;
}

void TKeyCollection::Add(TArrayOfByte key) {
    Grow();
    m_keys.push_back(std::move(key));
}

void TKeyCollection::Insert(const TArrayOfByte& key, int atPos) {
    const int pos = std::clamp(atPos, 0, std::max(0, Count() - 1));
    Grow();
    m_keys.insert(m_keys.begin() + pos, key);
}

// A key matches when it is at least as long as the search bytes and starts with them, so with keys
// "ABC" then "AB", searching "AB" gives 1, and an empty search gives the first key.
int TKeyCollection::FindKey(const TArrayOfByte& key) const {
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const TArrayOfByte& k = m_keys[i];
        if (k.size() >= key.size() &&
            (key.empty() || std::memcmp(k.data(), key.data(), key.size()) == 0))
            return int(i) + 1;
    }
    return 0;
}

void TKeyCollection::Delete(int n) {
    Check(n);
    m_keys.erase(m_keys.begin() + (n - 1));
}

namespace {

// One odometer step of a text; false when the carry ran past the first character.
bool StepText(QString& s) {
    // Walks from the last character. A digit or letter below its top is raised and ends the step.
    // 9, Z and z roll back to 0, A and a and carry on. Any other character stays as it is while
    // the carry passes over it. "A9" becomes "B0"; "ZZ" runs out as "AA" and returns false.
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t c = s[i].unicode();
        if ((c >= u'0' && c <= u'8') || (c >= u'A' && c <= u'Y') || (c >= u'a' && c <= u'y')) {
            s[i] = QChar(char16_t(c + 1));
            return true;
        }
        if (c == u'9')
            s[i] = u'0';
        else if (c == u'Z')
            s[i] = u'A';
        else if (c == u'z')
            s[i] = u'a';
    }
    return false;
}

void WrapText(QString& s) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            c = u'0';
        else if (u >= u'A' && u <= u'Z')
            c = u'A';
        else if (u >= u'a' && u <= u'z')
            c = u'a';
    }
}

} // namespace

TSequenceGenerator::TSequenceGenerator(const TVariant& seed, bool isNumeric)
    : Current(seed), IsNumeric(isNumeric) {}

bool TSequenceGenerator::GetNext(TVariant& value) {
    bool stepped = true;
    // A null or empty start gives integer 1, whatever the kind, and counts as a step.
    if (Current.IsNull() || Current.IsEmpty()) {
        Current = TVariant(int64_t(1));
    } else if (IsNumeric) {
        TUnidata u;
        u.VariantLegalize(Current);
        if (u.GetTyp() == kUniInteger)
            Current = TVariant(u.V.IntValue() + NumericStep);
        else
            Current =
                TVariant(TUnidata::Variant2Type(Current, kUniNumber).DoubleValue() + NumericStep);
    } else {
        QString s = TUnidata::Variant2Type(Current, kUniText).StringValue();
        stepped = StepText(s);
        if (!stepped)
            WrapText(s);
        Current = TVariant(s);
    }
    value = Current;
    return stepped;
}

TKeyGenerator::TKeyGenerator(const TArrayOfVariant& seed, const TArrayOfUnitype& types)
    : Current(seed), Types(types) {
    Current.resize(Types.size(), TVariant::Null());
    for (size_t i = 0; i < Types.size(); ++i)
        m_gen.push_back(std::make_unique<TSequenceGenerator>(
            Current[i], Types[i] == kUniInteger || Types[i] == kUniNumber));
}

TKeyGenerator::~TKeyGenerator() = default;

bool TKeyGenerator::GetNext(TArrayOfVariant& value) {
    // The carry runs from the last field to the first, each overflowed field keeping its wrapped
    // value: texts "A", "Z" become "B", "A". A numeric field never reports overflow, so stepping
    // stops there.
    for (size_t i = m_gen.size(); i-- > 0;) {
        m_gen[i]->NumericStep = NumericStep;
        const bool stepped = m_gen[i]->GetNext(Current[i]);
        value = Current;
        if (stepped)
            return true;
    }
    return false;
}

} // namespace corvane
