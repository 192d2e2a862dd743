/*
 * Parses the expression language by recursive descent into postfix code in a TCodeStore. Each
 * production emits its operands' code before its operator and returns the kind of value it leaves,
 * so type errors surface while parsing. m_ct holds the current token, read by Advance; the
 * constructor reads none, so a token must be read before the first production. Every error goes
 * through Error, which throws ETLXParser. TNesting counts nesting against a limit. DECODE tables
 * are built at parse time, and DECODEFILE tables are cached per file and key kind.
 */
#include "data/parser.h"

#include "data/code.h"
#include "data/lookup.h"
#include "foundation/io/paths.h"
#include "foundation/text/number_text.h"
#include "foundation/variant/variant_routines.h"

#include <QFileInfo>

namespace corvane {

namespace {

using K = TTokenKind;

QString KindName(uint16_t typ) {
    return UnitypeName(typ, QStringLiteral("null"));
}

bool IsNumeric(uint16_t typ) {
    return typ == kUniInteger || typ == kUniNumber;
}

bool IsRelational(K k) {
    // Relies on the kinds from equal to lesseq lying next to each other in TTokenKind.
    return (k >= K::equal && k <= K::lesseq) || k == K::intersectsop;
}

// A literal of a substitution table as text; numbers with '.' whatever the locale, so that they
// read back as the same value.
QString LiteralText(const TUnidata& u) {
    if (u.GetTyp() == kUniNumber)
        return FloatToStrDot(u.V.DoubleValue());
    return VariantToText(u.V, QString());
}

QString TrimBlanks(const QString& s) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

} // namespace

// One level of parentheses or of a function's arguments; deep nesting would exhaust the
// native stack.
class TParser::TNesting {
public:
    explicit TNesting(TParser& parser) : m_parser(parser) {
        // The limit is checked before the counter rises, so when Error throws here the counter is
        // unchanged and no destructor runs; otherwise the destructor lowers it on every way out,
        // exceptions included.
        if (m_parser.m_nesting >= kMaxNesting)
            m_parser.Error(
                QStringLiteral("Zbyt głębokie zagnieżdżenie wyrażenia (ponad %1 poziomów)")
                    .arg(kMaxNesting));
        ++m_parser.m_nesting;
    }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;
    ~TNesting() { --m_parser.m_nesting; }

private:
    TParser& m_parser;
};

TParser::TParser(TTokenizer& tok, TCodeStore& code) : m_tok(&tok), m_code(&code) {}

TParser::~TParser() = default;

// Returning null makes Variable look every name up among memory variables.
std::unique_ptr<TCodeItemDBVar> TParser::ProcessDbVar(const QString&) {
    return nullptr;
}

// Never returns; the cases of Factor that end in Error have no return after it.
void TParser::Error(const QString& message) const {
    throw ETLXParser(message);
}

void TParser::Advance() {
    m_tok->Next(m_ct);
}

void TParser::Match(TTokenKind kind, const QString& errorStr) {
    if (m_ct.Kind == kind) {
        Advance();
        return;
    }
    if (!errorStr.isEmpty())
        Error(errorStr);
    Error(QStringLiteral("Napotkano ") + TokenDebugText(m_ct) + QStringLiteral(" zamiast ") +
          TokenText(kind));
}

void TParser::Emit(std::unique_ptr<TCodeItem> item) {
    m_code->Add(std::move(item));
    // Checked after each item, so an expression needing more values than the evaluator stack holds
    // is refused at the item that crosses the limit.
    if (m_code->MaxStackDepth() > TUnidataStack::kCapacity)
        Error(QStringLiteral("Wyrażenie zbyt złożone (ponad %1 wartości na stosie)")
                  .arg(TUnidataStack::kCapacity));
}

void TParser::EmitOp(TTokenKind kind, uint16_t typ) {
    Emit(std::make_unique<TCodeItemOp>(kind, typ));
}

void TParser::EmitHalt() {
    EmitOp(K::haltprogram, kUniNull);
}

void TParser::BoolExpr() {
    BoolFactor();
    // AND and OR share one level and bind from the left: a OR b AND c emits a, b, OR, c, AND.
    while (m_ct.Kind == K::andop || m_ct.Kind == K::orop) {
        const K op = m_ct.Kind;
        Advance();
        BoolFactor();
        EmitOp(op, kUniBool);
    }
}

void TParser::BoolFactor() {
    if (m_ct.Kind == K::openparen) {
        TNesting nesting(*this);
        Advance();
        BoolExpr();
        Match(K::closeparen);
    } else if (m_ct.Kind == K::notop) {
        TNesting nesting(*this);
        Advance();
        BoolFactor();
        EmitOp(K::notop, kUniBool);
    } else {
        RelExpr();
    }
}

void TParser::RelExpr() {
    const uint16_t left = UntypedExpr();
    // A boolean operand, such as a boolean variable or function, stands alone without a relational
    // operator.
    if (left == kUniBool)
        return;
    const K op = m_ct.Kind;
    if (IsRelational(op)) {
        Advance();
        // No subqueries: ANY and ALL stay for the production that meets them to refuse.
        if (m_ct.Kind == K::anykey || m_ct.Kind == K::allkey)
            return;
        const uint16_t right = UntypedExpr();
        // Kinds must match exactly unless both are numeric: integer against number passes, text
        // against date fails.
        if (left != right && !(IsNumeric(left) && IsNumeric(right)))
            Error(QStringLiteral("Niezgodne typy w wyrażeniu relacyjnym: ") + KindName(left) +
                  u' ' + TokenText(op) + u' ' + KindName(right));
        EmitOp(op, kUniBool);
    } else if (op == K::insetop) {
        Advance();
        ParseSetExpr(left);
    } else {
        Error(QStringLiteral("Spodziewany operator relacyjny zamiast ") + TokenDebugText(m_ct));
    }
}

void TParser::OpenSet() {
    if (m_ct.Kind != K::openparen)
        Error(QStringLiteral("Spodziewany nawias a za nim elementy zbioru"));
    Advance();
}

bool TParser::NextElement() {
    // A closing parenthesis ends the list and is consumed; end of input is reported as missing;
    // anything else must be a comma.
    if (m_ct.Kind == K::closeparen) {
        Advance();
        return false;
    }
    if (m_ct.Kind == K::empty)
        Error(QStringLiteral("Brak zamykającego nawiasu w wyrażeniu zbiorowym"));
    Match(K::comma);
    return true;
}

template <typename F> void TParser::Element(int n, F parse) {
    // Any parse error inside the element is rethrown with the element's number appended.
    try {
        parse();
    } catch (const Exception& e) {
        Error(e.Message() + QStringLiteral(" (%1 element wyrażenia zbiorowego)").arg(n));
    }
}

void TParser::ParseSetExpr(uint16_t testedKind) {
    TNesting nesting(*this);
    OpenSet();
    if (m_ct.Kind == K::select_key)
        Error(QStringLiteral("Operacje na subkwerendach niedozwolone"));
    int n = 0;
    do {
        ++n;
        uint16_t kind = kUniNull;
        Element(n, [&] { kind = UntypedExpr(); });
        // Elements need exactly the tested kind, with no numeric widening: with integer x, x IN
        // (1, 2.5) fails at element 2.
        if (kind != testedKind)
            Error(QStringLiteral("W wyrażeniu zbiorowym spodziewane elementy typu ") +
                  KindName(testedKind));
    } while (NextElement());
    // The count tells the operator how many values to take: x IN (1, 2, 3) emits x, 1, 2, 3, then
    // the operator with 3.
    Emit(std::make_unique<TCodeItemSetOp>(K::insetop, kUniBool, n));
}

uint16_t TParser::UntypedExpr() {
    const uint16_t first = Term();
    uint16_t running = first;
    while (m_ct.Kind == K::plus || m_ct.Kind == K::minus) {
        const K op = m_ct.Kind;
        if (running == kUniDate)
            Error(QStringLiteral("Dodawanie/odejmowanie niedozwolone dla dat"));
        if (running == kUniText && op == K::minus)
            Error(QStringLiteral("Minus w wyrażeniu tekstowym"));
        Advance();
        const uint16_t right = Term();
        // Numbers widen as they go, so integer + number gives number; other kinds must match
        // exactly, so text + text passes and text + integer fails.
        if (IsNumeric(running)) {
            running = TUnidata::WidenNumericUnitype(running, right);
            if (running == kUniNull)
                Error(QStringLiteral("Niezgodne typy w wyrażeniu arytmetycznym: ") +
                      KindName(first) + QStringLiteral(" i ") + KindName(right));
        } else if (running != right) {
            Error(QStringLiteral("Niezgodne typy w wyrażeniu: ") + KindName(first) +
                  QStringLiteral(" i ") + KindName(right));
        }
        EmitOp(op, running);
    }
    return running;
}

uint16_t TParser::Term() {
    uint16_t kind = Factor();
    while (m_ct.Kind == K::times || m_ct.Kind == K::divide) {
        const K op = m_ct.Kind;
        Advance();
        // Both operands must widen to a numeric kind. A product keeps the widened kind, but a
        // quotient is always number, so 7 / 2 is typed number.
        const uint16_t widened = TUnidata::WidenNumericUnitype(kind, Factor());
        if (widened == kUniNull)
            Error(QStringLiteral("Mnożenie i dzielenie dozwolone tylko dla liczb"));
        kind = op == K::times ? widened : kUniNumber;
        EmitOp(op, kind);
    }
    return kind;
}

uint16_t TParser::Factor() {
    const K kind = m_ct.Kind;
    switch (kind) {
    case K::openparen: {
        TNesting nesting(*this);
        Advance();
        const uint16_t typ = UntypedExpr();
        Match(K::closeparen);
        return typ;
    }
    case K::literal: {
        const uint16_t typ = m_ct.U.GetTyp();
        Emit(std::make_unique<TCodeItemLiteral>(m_ct.U));
        Advance();
        return typ;
    }
    case K::minus: {
        TNesting nesting(*this);
        Advance();
        // Recursing into Factor allows repeated minus signs, each at its own nesting level.
        const uint16_t typ = Factor();
        if (!IsNumeric(typ))
            Error(QStringLiteral("Negowanie tylko dla liczb"));
        EmitOp(K::unaryminus, typ);
        return typ;
    }
    case K::greatestsetop:
    case K::leastsetop: {
        TNesting nesting(*this);
        Advance();
        int count = 0;
        const uint16_t typ = ParseGreatestLeastList(count);
        Emit(std::make_unique<TCodeItemSetOp>(kind, typ, count));
        return typ;
    }
    case K::varid:
        return Variable();
    case K::decodefunc:
    case K::decodefilefunc:
        return ParseDecode(kind == K::decodefilefunc);
    // These cases end in Error, which throws, so none falls through into the next.
    case K::empty:
        Error(QStringLiteral("Nieoczekiwany koniec wyrażenia"));
    case K::illegalchar:
        Error(QStringLiteral("Nielegalny znak ") + VariantToText(m_ct.U.V, QString()));
    case K::unbalancedquot:
        Error(QStringLiteral("Niezamknięty cudzysłów ") + VariantToText(m_ct.U.V, QString()));
    default:
        if (IsFunctionToken(kind))
            return ParseFunction(kind);
        Error(QStringLiteral("Nieprawidłowa składnia wyrażenia"));
    }
}

uint16_t TParser::Variable() {
    const QString name = m_ct.U.V.StringValue();
    // The database hook goes first; only when it gives nothing is the name looked up among memory
    // variables.
    std::unique_ptr<TCodeItem> item = ProcessDbVar(name);
    if (!item) {
        const PMemVarRecord memVar = m_code->MemVarByName(name);
        if (!memVar)
            Error(QStringLiteral("Nieznana zmienna ") + name);
        item = std::make_unique<TCodeItemMemVar>(memVar);
    }
    const uint16_t typ = item->GetTyp();
    Emit(std::move(item));
    Advance();
    return typ;
}

uint16_t TParser::ParseFunction(TTokenKind kind) {
    TNesting nesting(*this);
    const QString name = TokenText(kind);
    Advance();
    Match(K::openparen);
    // A BOOL cast takes one boolean expression instead of typed arguments.
    if (kind == K::boolcast)
        BoolExpr();
    else
        ParseFunctionArgs(name, TokenSignature(kind));
    // Too few arguments are caught in ParseFunctionArgs by the missing comma; too many show up
    // here as a token other than the closing parenthesis.
    if (m_ct.Kind != K::closeparen)
        Error(name + QStringLiteral(": zbyt wiele argumentów"));
    Advance();
    const uint16_t typ = TokenResultType(kind);
    EmitOp(kind, typ);
    return typ;
}

void TParser::ParseFunctionArgs(const QString& name, const QString& signature) {
    // One signature character per argument, so a two-character signature needs exactly one comma.
    // A space accepts any kind; any other character names the kind the argument must strictly
    // convert to.
    for (qsizetype i = 0; i < signature.size(); ++i) {
        if (i > 0) {
            if (m_ct.Kind != K::comma)
                Error(QStringLiteral("Funkcja %1 wymaga %2 argumentów")
                          .arg(name)
                          .arg(signature.size()));
            Advance();
        }
        const uint16_t kind = UntypedExpr();
        if (signature[i] == u' ')
            continue;
        const uint16_t required = SignatureCharToType(signature[i]);
        if (!TUnidata::UnitypesConvertibleStrict(kind, required))
            Error(QStringLiteral("Funkcja %1: %2 argument musi być typu %3")
                      .arg(name)
                      .arg(i + 1)
                      .arg(KindName(required)));
    }
}

uint16_t TParser::ParseGreatestLeastList(int& count) {
    OpenSet();
    uint16_t listKind = kUniNull;
    int n = 0;
    do {
        ++n;
        uint16_t kind = kUniNull;
        Element(n, [&] { kind = UntypedExpr(); });
        // The first element fixes the list's kind, with integer raised to number so later numbers
        // fit; later elements must strictly convert to it. The message quotes the last item
        // emitted.
        if (n == 1)
            listKind = kind == kUniInteger ? kUniNumber : kind;
        else if (!TUnidata::UnitypesConvertibleStrict(kind, listKind))
            Error(QStringLiteral("Niezgodne typy w wyrażeniu zbiorowym (element ") +
                  m_code->Last()->GetAsUserText() + u')');
    } while (NextElement());
    count = n;
    return listKind;
}

uint16_t TParser::ParseDecode(bool fromFile) {
    TNesting nesting(*this);
    Advance();
    Match(K::openparen);
    // The key's kind is also the result's kind: codes are converted to it as they are added, and
    // values after Prepare.
    const uint16_t keyKind = UntypedExpr();
    std::shared_ptr<TLookup> lookup;
    if (fromFile) {
        lookup = ParseDecodeFile(keyKind);
    } else {
        lookup = std::make_shared<TLookup>(256);
        lookup->ImplyType(keyKind);
        ParseDecodePairs(*lookup);
        lookup->Prepare();
        if (keyKind != kUniNull)
            lookup->ConvertValues(keyKind);
    }
    Emit(std::make_unique<TCodeItemLookup>(std::move(lookup), keyKind));
    // Matched here, since ParseDecodePairs and ParseDecodeFile stop in front of it.
    Match(K::closeparen);
    return keyKind;
}

void TParser::ParseDecodePairs(TLookup& lookup) {
    const auto expected = [this](int n, const char16_t* what) {
        const QString text = m_ct.U.IsNull() ? TokenText(m_ct.Kind) : VariantToText(m_ct.U.V, {});
        Error(QStringLiteral("W tablicy podstawień %1: spodziewana %2 ").arg(text).arg(n) +
              QString::fromUtf16(what));
    };
    int n = 1;
    do {
        Match(K::comma);
        if (m_ct.Kind != K::literal)
            expected(n, u"wartość kodu");
        const QString code = LiteralText(m_ct.U);
        Advance();
        // A comma or '=' after a code takes the next literal as its value. A literal with neither
        // after it becomes the value for codes not found, the last such one winning. DECODE(x, 1,
        // 'a', 2 = 'b', 'z') gives 1 to 'a', 2 to 'b', and 'z' otherwise.
        if (m_ct.Kind == K::comma || m_ct.Kind == K::equal) {
            Advance();
            if (m_ct.Kind != K::literal)
                expected(n, u"wartość do podstawienia");
            lookup.AddAsString(code, LiteralText(m_ct.U));
            Advance();
            ++n;
        } else {
            lookup.SetNotFoundValue(TVariant(code));
        }
    } while (m_ct.Kind != K::closeparen && m_ct.Kind != K::empty);
    if (m_ct.Kind == K::empty)
        Error(QStringLiteral("Brak zamykającego nawiasu w wyrażeniu DECODE"));
}

std::shared_ptr<TLookup> TParser::ParseDecodeFile(uint16_t keyKind) {
    Match(K::comma);
    if (m_ct.Kind != K::varid && m_ct.Kind != K::literal)
        Error(QStringLiteral("Spodziewana nazwa zbioru z tablicą podstawień"));
    const QString path = ResolveRelativePath(LiteralText(m_ct.U), LookupFileRelatePath);
    // operator[] creates the entry on first use; a missing file's entry is erased before the
    // error, so a later reference checks the file again.
    TSubstitutionFile*& named = m_lookupNames[path];
    if (!named) {
        const QFileInfo info(path);
        // Only a regular file: a FIFO or a device would block or never end.
        if (!info.isFile()) {
            m_lookupNames.erase(path);
            Error(QStringLiteral("Nie znaleziona tablica podstawień ") + path);
        }
        // A file named in several ways is still read once.
        named = &m_lookupFiles[info.canonicalFilePath()];
    }
    TSubstitutionFile& file = *named;
    // One table per key kind: the file is read once, and later kinds rebuild from the stored
    // pairs.
    std::shared_ptr<TLookup>& table = file.Tables[keyKind];
    if (!table) {
        auto fresh = std::make_shared<TLookup>(256);
        fresh->ImplyType(keyKind);
        try {
            if (file.Read) {
                fresh->AddTextPairs(file.Pairs);
            } else {
                // A read that failed part-way left Read false and some pairs appended, so they are
                // cleared first.
                file.Pairs.clear();
                fresh->ReadFromTextFile(path, &file.Pairs);
                file.Read = true;
            }
        } catch (const Exception& e) {
            Error(QStringLiteral("Błąd tablicy podstawień ") + path + QStringLiteral(". ") +
                  e.Message());
        }
        fresh->Prepare();
        if (keyKind != kUniNull)
            fresh->ConvertValues(keyKind);
        table = std::move(fresh);
    }
    Advance();
    return table;
}

bool TParser::MatchParsableDataSourceName(QString& databaseName, QString& tableName,
                                          bool tillFinished) {
    if (tillFinished) {
        // With tillFinished, the trimmed rest of the source after the mark is the table name, and
        // databaseName stays as it was.
        m_tok->Mark();
        tableName = TrimBlanks(m_tok->GetMarkedTextTillEnd());
        return !tableName.isEmpty();
    }
    databaseName.clear();
    // Otherwise a single identifier is the table name, with databaseName cleared.
    if (m_ct.Kind != K::varid)
        return false;
    tableName = m_ct.U.V.StringValue();
    Advance();
    return true;
}

} // namespace corvane
