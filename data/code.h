#pragma once

#include "data/code_store.h"
#include "foundation/core/errors.h"
#include "tables/unidata_ops.h"

#include <array>
#include <memory>

namespace corvane {

// A run that cannot go on: an unknown item, code that is not well formed, a full stack, too much
// text.
CORVANE_DECLARE_EXCEPTION(ECodeRun, Exception);

// The evaluator's value stack: a fixed array, so that pushing and popping allocate nothing
// beyond the values' own texts and blobs.
class TUnidataStack {
public:
    static constexpr int kCapacity = 512;

    void Push(const TUnidata& u);
    TUnidata Pop();
    // The top value, operated on in place.
    PUnidata PeekTopmost();
    // The tested value below count elements: whether an element equals it (null equals only
    // null). All count + 1 values are removed.
    bool EvalInSetOp(int count);
    // The greatest (least) of the top count values, which are removed; null is below every value
    // and among equal values the one nearest the top wins.
    TUnidata EvalGreatestLeastSetOp(int count, bool greatest);
    // One line per value from the top down: kind name, " <", the value's text, ">".
    QString DebugGetAsText() const;

    // The number of values held; the top one is Item[Top - 1].
    int Top = 0;
    std::array<TUnidata, kCapacity> Item;

private:
    friend class TCode;
    void Need(int count) const;
};

// Compiled code with an instruction pointer and a value stack.
class TCode : public TCodeStore {
public:
    // The characters of text one run may write: twice the longest result, enough to build that
    // result from pieces. Without it a short text could ask for gigabytes of copying.
    static constexpr qsizetype kMaxTextWritten = 2 * kMaxTextResult;

    TCode();
    ~TCode() override;

    void Reset() { IP = 0; }
    // Executes the items from IP up to and including the HALT; the result stays on the stack.
    void Run();
    TUnidata PopResult() { return Stack().Pop(); }
    // Made at the first use: code that is compiled but never run needs none.
    TUnidataStack& Stack();

    int IP = 0;

protected:
    // Pushes the current value of a data-source variable; code without data sources has none.
    virtual void FetchDbVar(const TCodeItemDBVar& item);

private:
    void Execute(const TCodeItem& item);
    void ChargeText(qsizetype written);
    std::unique_ptr<TUnidataStack> m_stack;
    qsizetype m_textWritten = 0;
};

} // namespace corvane
