/*
 * Runs compiled postfix code on a fixed-capacity value stack. Run clears the stack and the text
 * counter, then steps IP through the items, handing each to Execute until it reaches the HALT.
 * Execute applies operations whose shape OperationShape knows in place to their deepest operand
 * and then drops the extra operands; literals, variables, set operations, casts, NVL and DECODE
 * are handled case by case. Each stack access is preceded by Need, so too few values raise
 * ECodeRun instead of reading below Item[0]. Text written by operations is counted against a limit
 * for the whole run.
 */
#include "data/code.h"

#include "data/lookup.h"
#include "foundation/variant/variant_routines.h"

namespace corvane {

namespace {

using K = TTokenKind;

// An item that is not a set item, or whose Size is below one, is reported as an unknown operation,
// so the set evaluators always get a count of at least one.
int SetSize(const TCodeItem& item) {
    const auto* set = dynamic_cast<const TCodeItemSetOp*>(&item);
    if (!set || set->Size < 1)
        throw ECodeRun(QStringLiteral("TCode.Run: Nieznana operacja ") + item.GetAsUserText());
    return set->Size;
}

} // namespace

void TUnidataStack::Need(int count) const {
    if (Top < count)
        throw ECodeRun(QStringLiteral("TCode.Run: brak argumentów na stosie"));
}

// The check comes before the increment, so Top never exceeds kCapacity (512) and a failed push
// leaves the stack unchanged.
void TUnidataStack::Push(const TUnidata& u) {
    if (Top >= kCapacity)
        throw ECodeRun(
            QStringLiteral("TCode.Run: przepełnienie stosu (%1 wartości)").arg(kCapacity));
    Item[size_t(Top++)] = u;
}

TUnidata TUnidataStack::Pop() {
    Need(1);
    // The value is moved out; the slot keeps a moved-from value until a later push overwrites it.
    return std::move(Item[size_t(--Top)]);
}

PUnidata TUnidataStack::PeekTopmost() {
    Need(1);
    return &Item[size_t(Top - 1)];
}

// The layout for x IN (a, b, c) is ... x a b c with count 3, so the tested value is at Top - 4.
// The scan runs from the top down and stops at the first match. A comparison with no answer counts
// as not equal.
bool TUnidataStack::EvalInSetOp(int count) {
    Need(count + 1);
    const TUnidata& tested = Item[size_t(Top - count - 1)];
    bool found = false;
    for (int i = Top - 1; i >= Top - count && !found; --i) {
        const TUnidata& element = Item[size_t(i)];
        if (tested.IsNull() || element.IsNull()) {
            found = tested.IsNull() && element.IsNull();
        } else {
            const std::optional<int> c = CompareUnidata(tested, element);
            found = c && *c == 0;
        }
    }
    // All count + 1 values go whether or not a match was found; the caller pushes the answer.
    Top -= count + 1;
    return found;
}

// Starts with the top value as best and replaces it only on a strict win, so among equal values
// the one nearest the top stays. For 3, 7, 7 with the last on top, GREATEST keeps the top 7. A
// comparison with no answer leaves best as it is.
TUnidata TUnidataStack::EvalGreatestLeastSetOp(int count, bool greatest) {
    Need(count);
    int best = Top - 1;
    for (int i = Top - 2; i >= Top - count; --i) {
        const std::optional<int> c = CompareUnidata(Item[size_t(i)], Item[size_t(best)]);
        if (c && (greatest ? *c > 0 : *c < 0))
            best = i;
    }
    Top -= count;
    // After Top drops, best lies at or above the new Top, so moving it out takes a slot that is no
    // longer counted.
    return std::move(Item[size_t(best)]);
}

QString TUnidataStack::DebugGetAsText() const {
    QString text;
    for (int i = Top - 1; i >= 0; --i) {
        const TUnidata& u = Item[size_t(i)];
        text += u.TypeName() + QStringLiteral(" <") + VariantToText(u.V, QString()) +
                QStringLiteral(">\r\n");
    }
    return text;
}

TCode::TCode() = default;

TUnidataStack& TCode::Stack() {
    // Created on first use. Execute dereferences m_stack directly, so it relies on Run having
    // called this first.
    if (!m_stack)
        m_stack = std::make_unique<TUnidataStack>();
    return *m_stack;
}

TCode::~TCode() {
    m_stack.reset();
    ClearItems();
}

// Code run by a plain TCode cannot read data-source variables; any dbvar item ends the run here
// unless a derived class overrides this.
void TCode::FetchDbVar(const TCodeItemDBVar& item) {
    throw ECodeRun(QStringLiteral("TCode.Run: Nieznana operacja ") + item.GetAsUserText());
}

void TCode::Run() {
    // Top is reset on each run, so a result left over from the previous run is not counted. IP is
    // not reset; the caller positions it, for example with Reset.
    Stack().Top = 0;
    m_textWritten = 0;
    for (;;) {
        if (IP < 0 || IP >= Count())
            throw ECodeRun(QStringLiteral("TCode.Run: kod bez HALT"));
        const TCodeItem& item = Item(IP);
        // IP moves past the item before it runs, so a HALT leaves IP just after itself.
        ++IP;
        if (item.GetKind() == K::haltprogram)
            return;
        Execute(item);
    }
}

void TCode::ChargeText(qsizetype written) {
    // The count covers the whole run, not one operation.
    m_textWritten += written;
    if (m_textWritten > kMaxTextWritten)
        throw ECodeRun(QStringLiteral("TCode.Run: wyrażenie tworzy ponad %1 znaków tekstu")
                           .arg(kMaxTextWritten));
}

void TCode::Execute(const TCodeItem& item) {
    TUnidataStack& s = *m_stack;
    const auto at = [&s](int fromTop) -> TUnidata& { return s.Item[size_t(s.Top - fromTop)]; };
    const K kind = item.GetKind();
    // The first operand sits extra + 1 from the top and receives the result. For an Op2, the stack
    // ... a b c gives first = a, at(2) = b and at(1) = c; after Top -= 2, a's slot holds the
    // result.
    if (const TOperationShape shape = OperationShape(kind); shape.Method != TOpMethod::None) {
        const int extra = shape.ExtraOperands;
        s.Need(extra + 1);
        TUnidata& first = at(extra + 1);
        qsizetype written = 0;
        switch (shape.Method) {
        case TOpMethod::Op0:
            first.ApplyOp0(kind, &written);
            break;
        case TOpMethod::Op1:
            first.ApplyOp1(kind, &at(1), &written);
            break;
        case TOpMethod::Op2:
            first.ApplyOp2(kind, &at(2), &at(1), &written);
            break;
        case TOpMethod::Op4:
            first.ApplyOp4(kind, &at(4), &at(3), &at(2), &at(1));
            break;
        case TOpMethod::ImageOp0:
            first.ApplyImageOp0(kind);
            break;
        default:
            // Image operations that take an image operand: none, one (at(extra)) or two (at(2) and
            // at(1)), chosen by extra.
            first.ApplyImageOpImage(kind, extra >= 1 ? &at(extra) : nullptr,
                                    extra == 2 ? &at(1) : nullptr);
            break;
        }
        s.Top -= extra;
        // Charged only after the stack is settled, so a limit error leaves the result in place.
        ChargeText(written);
        return;
    }
    switch (kind) {
    case K::literal:
        // The literal is copied, so the item is the same on the next run.
        s.Push(static_cast<const TCodeItemLiteral&>(item).U);
        return;
    case K::dbvar:
        FetchDbVar(static_cast<const TCodeItemDBVar&>(item));
        return;
    case K::memvar:
        // The variable's value as it is at this moment; a later assignment shows on the next run.
        s.Push(static_cast<const TCodeItemMemVar&>(item).MemVarPtr->Data);
        return;
    case K::varid:
    case K::setinfo:
        return;
    case K::intersectsop:
        // No operation compares geometries: the left operand stays.
        s.Need(2);
        --s.Top;
        return;
    case K::insetop: {
        TUnidata found;
        // One boolean replaces the tested value and all the elements.
        found.V = TVariant(s.EvalInSetOp(SetSize(item)));
        s.Push(found);
        return;
    }
    case K::greatestsetop:
    case K::leastsetop:
        s.Push(s.EvalGreatestLeastSetOp(SetSize(item), kind == K::greatestsetop));
        return;
    case K::integercast:
    case K::numcast:
    case K::datecast:
    case K::textcast:
    case K::boolcast:
        s.Need(1);
        // A variant conversion error gives null, any other failure ends the run.
        at(1).ConvertOrNull(TokenResultType(kind));
        return;
    case K::nvlfunc:
        s.Need(2);
        // NVL keeps the first value unless it is null, in which case the second takes its place.
        if (at(2).IsNull())
            at(2) = std::move(at(1));
        --s.Top;
        return;
    case K::decodefunc: {
        const auto& lookup = static_cast<const TCodeItemLookup&>(item);
        s.Need(1);
        TUnidata& key = at(1);
        TUnidata result;
        result.VariantLegalize(lookup.Lookup->Code2Value(key.V));
        // A key of no declared kind takes the value as it is. The table's values were converted
        // when it was prepared; what is left is a key not found, or a value that fails.
        if (lookup.Typ != kUniNull)
            result.ConvertOrNull(lookup.Typ);
        // The key's slot is reused, so the stack keeps its depth.
        key = std::move(result);
        return;
    }
    default:
        throw ECodeRun(QStringLiteral("TCode.Run: Nieznana operacja ") + item.GetAsUserText());
    }
}

} // namespace corvane
