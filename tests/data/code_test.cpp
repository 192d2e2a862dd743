/*
 * Tests the expression engine: TCodeStore holds the compiled items and the memory variables,
 * TUnidataStack holds values during a run, TCode runs the items, and TExpression parses text into
 * code and evaluates it. Some tests build items by hand and check their debug and user texts.
 * Others parse text and check result kinds, the messages of thrown errors, and the limits on
 * nesting depth, stack depth and the text one run may write. The substitution-file tests write
 * real files into a temporary folder and inspect the lookup tables that parsing puts into the
 * code.
 */
#include "data/code.h"
#include "data/expression.h"
#include "data/lookup.h"
#include "data/parser.h"

#include "foundation/text/locale_service.h"
#include "foundation/variant/variant_errors.h"
#include "tables/unidata_ops.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace corvane {
namespace {

using K = TTokenKind;

// Builds a TUnidata from a bare variant by setting only its V, so literals and stack entries can
// be written from one value.
TUnidata U(const TVariant& v) {
    TUnidata u;
    u.V = v;
    return u;
}

// Stand-ins for data sources: only their addresses are compared.
TDataSource* Source(uintptr_t n) {
    // Scaling by 64 gives distinct, aligned pointer values for distinct n and the same value for
    // the same n, so Source(1) from two calls compares equal.
    return reinterpret_cast<TDataSource*>(n * 64);
}

TEST(CodeStore, ItemsAndTheirTexts) {
    TCodeStore code;
    // The name is declared as Total but the debug text shows TOTAL, and the text 12 assigned to
    // this INTEGER variable shows as 12 under that kind.
    const PMemVarRecord total = code.DeclareMemVar(QStringLiteral("Total"), kUniInteger);
    code.AssignMemVar(total, TVariant(QStringLiteral("12")));
    code.Add(std::make_unique<TCodeItemMemVar>(total));
    code.Add(std::make_unique<TCodeItemLiteral>(U(TVariant(QStringLiteral("a b")))));
    code.Add(std::make_unique<TCodeItemOp>(K::plus, kUniInteger));
    code.Add(std::make_unique<TCodeItemOp>(K::haltprogram, kUniNull));
    // Each item's debug text ends with CR LF; an op line carries its token text and result kind,
    // and the halt op's kind is null.
    EXPECT_EQ(code.GetAsDebugText(),
              QStringLiteral("memvar TOTAL INTEGER 12\r\nliteral TEXT 'a b'\r\nop  + INTEGER\r\n"
                             "op  HALT null\r\n"));
    // With the halt last, the item before it is the plus op.
    EXPECT_EQ(code.LastMinus1()->GetKind(), K::plus);
    EXPECT_EQ(code.LastMinus1()->GetAsUserText(), QStringLiteral("+"));
    // Literals, ops and a memory variable still leave the code constant; database variables, as in
    // the next test, do not.
    EXPECT_TRUE(code.IsConstant());
    // Without any database variable there is no source to return, so the answer is null.
    EXPECT_EQ(code.IsSingleSource(), nullptr);

    TUnidata t;
    t.V = TVariant(true);
    // A true literal shows to the user as 1, not as a word.
    EXPECT_EQ(TCodeItemLiteral(t).GetAsUserText(), QStringLiteral("1"));
    // An empty unidata makes a null literal; the trailing space stands where its value text would
    // go.
    EXPECT_EQ(TCodeItemLiteral(TUnidata()).GetAsDebugText(), QStringLiteral("literal null "));
    // IsBLOB follows the op, not the declared kind: the intersection test returning BOOL counts,
    // while a length function returning INTEGER does not.
    EXPECT_TRUE(TCodeItemOp(K::areaimagecast, kUniBlob).IsBLOB());
    EXPECT_TRUE(TCodeItemOp(K::intersectsop, kUniBool).IsBLOB());
    EXPECT_FALSE(TCodeItemOp(K::linelengthfunc, kUniInteger).IsBLOB());
    // A lookup-table item of BLOB kind still reports no BLOB, and its debug text is fixed.
    TCodeItemLookup lookup(std::make_unique<TLookup>(256), kUniBlob);
    EXPECT_FALSE(lookup.IsBLOB());
    EXPECT_EQ(lookup.GetAsDebugText(), QStringLiteral("BLOB lookup table"));
    // The last argument marks the column as BLOB even though its kind is TEXT; the debug text
    // names column 3.
    TCodeItemDBVar var(Source(1), 3, kUniText, true);
    EXPECT_TRUE(var.IsBLOB());
    EXPECT_EQ(var.GetAsDebugText(), QStringLiteral("dbvar3 TEXT"));
}

TEST(CodeStore, DataSourceVariables) {
    TCodeStore one;
    one.Add(std::make_unique<TCodeItemDBVar>(Source(1), 5, kUniInteger, false));
    one.Add(std::make_unique<TCodeItemDBVar>(Source(1), 2, kUniInteger, false));
    one.Add(std::make_unique<TCodeItemOp>(K::plus, kUniInteger));
    EXPECT_FALSE(one.IsConstant());
    // Both variables read source 1, so that source is returned.
    EXPECT_EQ(one.IsSingleSource(), Source(1));
    // Columns come back sorted: 5 and 2 give {2, 5}.
    EXPECT_EQ(one.DbColumnsInUse(), (TArrayOfInteger{2, 5}));
    one.Add(std::make_unique<TCodeItemDBVar>(Source(2), 2, kUniInteger, false));
    // A second source makes the answer null.
    EXPECT_EQ(one.IsSingleSource(), nullptr);
    // Duplicates are kept across sources: column 2 of source 1 and column 2 of source 2 give {2,
    // 2, 5}.
    EXPECT_EQ(one.DbColumnsInUse(), (TArrayOfInteger{2, 2, 5}));
}

TEST(CodeStore, MemoryVariablesStayWhereTheyAre) {
    TCodeStore code;
    const PMemVarRecord first = code.DeclareMemVar(QStringLiteral("Total"), kUniNumber);
    for (int i = 0; i < 1000; ++i)
        code.DeclareMemVar(QStringLiteral("v%1").arg(i), kUniText);
    // A thousand later declarations leave the first record's pointer valid and equal to what
    // lookup returns; names match without regard to case.
    EXPECT_EQ(code.MemVarByName(QStringLiteral("TOTAL")), first);
    EXPECT_EQ(code.MemVarByName(QStringLiteral("total")), first);
    EXPECT_EQ(code.MemVarByName(QStringLiteral("V999"))->DeclaredType, kUniText);
    // An undeclared name gives nullptr, not an error.
    EXPECT_EQ(code.MemVarByName(QStringLiteral("nothing")), nullptr);

    // Assignment converts to the declared kind: the integer 3 is stored in this NUMBER variable as
    // 3.0.
    code.AssignMemVar(first, TVariant(int64_t(3)));
    EXPECT_EQ(first->Data.V, TVariant(3.0));
    // Null is stored as null, without conversion.
    code.AssignMemVar(first, TVariant::Null());
    EXPECT_TRUE(first->Data.IsNull());
    // Text that cannot become a number throws EConvertError.
    EXPECT_THROW(code.AssignMemVar(first, TVariant(QStringLiteral("x"))), EConvertError);
}

TEST(UnidataStack, SetOperations) {
    TUnidataStack s;
    // Each push wraps the value with U.
    const auto push = [&s](const TVariant& v) { s.Push(U(v)); };
    push(TVariant(int64_t(3)));
    push(TVariant(int64_t(1)));
    push(TVariant(3.0));
    push(TVariant(int64_t(2)));
    // The tested value lies below the n set members: 3 is tested against {1, 3.0, 2} and matches
    // 3.0, so integer and number compare by value; the call consumes all four entries, leaving Top
    // at 0.
    EXPECT_TRUE(s.EvalInSetOp(3));
    EXPECT_EQ(s.Top, 0);

    push(TVariant::Null());
    push(TVariant(int64_t(1)));
    // A null tested against {1} is not in the set.
    EXPECT_FALSE(s.EvalInSetOp(1));
    push(TVariant::Null());
    push(TVariant::Null());
    // Null tested against {null} counts as a member.
    EXPECT_TRUE(s.EvalInSetOp(1));
    push(TVariant(int64_t(1)));
    push(TVariant::Null());
    // But 1 tested against {null} does not.
    EXPECT_FALSE(s.EvalInSetOp(1));

    push(TVariant(QStringLiteral("b")));
    push(TVariant::Null());
    push(TVariant(QStringLiteral("a")));
    // Null ranks below texts here: of b, null and a, the greatest is b and the least is null.
    EXPECT_EQ(s.EvalGreatestLeastSetOp(3, true).V, TVariant(QStringLiteral("b")));
    push(TVariant(QStringLiteral("b")));
    push(TVariant::Null());
    push(TVariant(QStringLiteral("a")));
    EXPECT_TRUE(s.EvalGreatestLeastSetOp(3, false).IsNull());
    // Both set operations pop their n operands, so the stack is empty again.
    EXPECT_EQ(s.Top, 0);

    push(TVariant(int64_t(5)));
    push(TVariant(QStringLiteral("a")));
    push(TVariant::Null());
    // Debug text lists entries from the top down, each as kind and value in angle brackets.
    EXPECT_EQ(s.DebugGetAsText(), QStringLiteral("null <>\r\nTEXT <a>\r\nINTEGER <5>\r\n"));
    // Top counts entries and Item is indexed from 0, so with three entries the topmost is Item[2].
    EXPECT_EQ(s.PeekTopmost(), &s.Item[2]);
}

TEST(UnidataStack, NeverWritesPastItsEnd) {
    TUnidataStack s;
    for (int i = 0; i < TUnidataStack::kCapacity; ++i)
        s.Push(U(TVariant(int64_t(i))));
    // Once kCapacity entries are in, one more push throws ECodeRun instead of writing past Item.
    EXPECT_THROW(s.Push(TUnidata()), ECodeRun);
    // Setting Top by hand empties the stack for the underflow checks.
    s.Top = 0;
    EXPECT_THROW(s.Pop(), ECodeRun);
    // An empty stack lacks the tested value and two members, so the set test throws as well.
    EXPECT_THROW(s.EvalInSetOp(2), ECodeRun);
}

TEST(Code, CodeThatIsNotWellFormedEndsTheRun) {
    // Builds a TCode from the items, runs it, and returns ok or the message of the ECodeRun that
    // ended the run.
    const auto run = [](std::vector<std::unique_ptr<TCodeItem>> items) {
        TCode code;
        for (auto& item : items)
            code.Add(std::move(item));
        try {
            code.Run();
            return QStringLiteral("ok");
        } catch (const ECodeRun& e) {
            return e.Message();
        }
    };
    std::vector<std::unique_ptr<TCodeItem>> noHalt;
    noHalt.push_back(std::make_unique<TCodeItemLiteral>(U(TVariant(int64_t(1)))));
    // Code must end with a halt op; a lone literal is refused.
    EXPECT_EQ(run(std::move(noHalt)), QStringLiteral("TCode.Run: kod bez HALT"));

    std::vector<std::unique_ptr<TCodeItem>> noOperands;
    noOperands.push_back(std::make_unique<TCodeItemOp>(K::plus, kUniInteger));
    noOperands.push_back(std::make_unique<TCodeItemOp>(K::haltprogram, kUniNull));
    // A plus with nothing pushed before it underflows the stack.
    EXPECT_EQ(run(std::move(noOperands)), QStringLiteral("TCode.Run: brak argumentów na stosie"));

    // Tokens that are no runnable op are reported with their token text.
    for (K unknown : {K::jump, K::comma, K::anykey, K::where_key, K::empty}) {
        std::vector<std::unique_ptr<TCodeItem>> items;
        items.push_back(std::make_unique<TCodeItemOp>(unknown, kUniNull));
        items.push_back(std::make_unique<TCodeItemOp>(K::haltprogram, kUniNull));
        EXPECT_EQ(run(std::move(items)),
                  QStringLiteral("TCode.Run: Nieznana operacja ") + TokenText(unknown));
    }

    std::vector<std::unique_ptr<TCodeItem>> dbvar;
    dbvar.push_back(std::make_unique<TCodeItemDBVar>(Source(1), 1, kUniInteger, false));
    dbvar.push_back(std::make_unique<TCodeItemOp>(K::haltprogram, kUniNull));
    // Plain TCode does not run database-variable items; such an item is reported as dbvar.
    EXPECT_EQ(run(std::move(dbvar)), QStringLiteral("TCode.Run: Nieznana operacja dbvar"));
}

TEST(Expression, ParseFactsAndResults) {
    const TScopedFormatSettings locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TExpression e;
    e.Parse(QStringLiteral("1 + 2"), false);
    EXPECT_EQ(e.Typ(), kUniInteger);
    EXPECT_TRUE(e.IsConstant());
    EXPECT_FALSE(e.IsBLOB());
    EXPECT_EQ(e.CodeText(), QStringLiteral("1 + 2"));
    EXPECT_EQ(e.AsDouble(), 3.0);
    // Four items: the two literals, the plus and the closing halt.
    EXPECT_EQ(e.Code().Count(), 4);

    // A second parse replaces the code.
    e.Parse(QStringLiteral("1 > 2 OR 2 > 1"), true);
    // The second argument true parses a condition, so a boolean result is allowed; its text is 1.
    EXPECT_EQ(e.Typ(), kUniBool);
    EXPECT_EQ(e.AsText(), QStringLiteral("1"));
    EXPECT_EQ(e.AsVariant(), TVariant(true));

    // A memory variable declared on the code store outlives later parses, which resolve names
    // against it.
    const PMemVarRecord a = e.Code().DeclareMemVar(QStringLiteral("a"), kUniInteger);
    e.Parse(QStringLiteral("INTEGER(NVL(a, 1)) + 0 > 3"), true);
    EXPECT_EQ(e.Typ(), kUniBool);
    // The variable is still unassigned, so its value is null: the text is empty and conversion to
    // double throws.
    e.Parse(QStringLiteral("a"), false);
    EXPECT_EQ(e.AsText(), QString());
    EXPECT_THROW(e.AsDouble(), EVariantTypeCastError);
    e.Code().AssignMemVar(a, TVariant(int64_t(7)));
    EXPECT_EQ(e.AsDouble(), 7.0);

    const PMemVarRecord g = e.Code().DeclareMemVar(QStringLiteral("g"), kUniBlob);
    (void)g;
    // TO_AREA of a BLOB variable yields a BLOB expression.
    e.Parse(QStringLiteral("TO_AREA(g)"), false);
    EXPECT_TRUE(e.IsBLOB());
    EXPECT_EQ(e.Typ(), kUniBlob);

    try {
        // Set comparisons with ANY are refused; the parser stops at ANY as a surplus symbol.
        e.Parse(QStringLiteral("a = ANY (1, 2)"), true);
        FAIL();
    } catch (const ETLXParser& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Zbędny symbol: ANY"));
    }
    try {
        // Inside parentheses, ALL is met where the closing parenthesis is expected.
        e.Parse(QStringLiteral("(a = ALL (1, 2))"), true);
        FAIL();
    } catch (const ETLXParser& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Napotkano ALL zamiast )"));
    }
    try {
        // In a condition, a parenthesised arithmetic group must hold a relational operator before
        // its closing parenthesis.
        e.Parse(QStringLiteral("(a + 1) > 3"), true);
        FAIL();
    } catch (const ETLXParser& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Spodziewany operator relacyjny zamiast )"));
    }
}

TEST(Expression, SqlKeywordsAndSubqueries) {
    TExpression e;
    // With SQL resolution on, a subquery after IN is refused with its own message.
    e.SQLResolution = true;
    e.Code().DeclareMemVar(QStringLiteral("x"), kUniInteger);
    try {
        e.Parse(QStringLiteral("x IN (SELECT x FROM t)"), true);
        FAIL();
    } catch (const ETLXParser& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Operacje na subkwerendach niedozwolone"));
    }
    // The keyword where is not accepted as an operand.
    EXPECT_THROW(e.Parse(QStringLiteral("x + where"), false), ETLXParser);
}

TEST(Expression, RunAfterAnErrorStartsAfresh) {
    TExpression e;
    const PMemVarRecord k = e.Code().DeclareMemVar(QStringLiteral("k"), kUniText);
    // INTEGER of k fails at run time while k holds x.
    e.Parse(QStringLiteral("1 + 2 + INTEGER(k)"), false);
    e.Code().AssignMemVar(k, TVariant(QStringLiteral("x")));
    EXPECT_THROW(e.AsVariant(), EConvertError);
    e.Code().AssignMemVar(k, TVariant(QStringLiteral("12")));
    // The failed run leaves nothing behind: the next run gives 1 + 2 + 12 = 15 and ends with Top
    // at 0.
    EXPECT_EQ(e.AsVariant(), TVariant(int64_t(15)));
    EXPECT_EQ(e.Code().Stack().Top, 0);
}

// Parses text with an INTEGER variable a declared, and returns ok or the parser's message; nothing
// is run.
QString ParseError(const QString& text) {
    TExpression e;
    e.Code().DeclareMemVar(QStringLiteral("a"), kUniInteger);
    try {
        e.Parse(text, false);
        return QStringLiteral("ok");
    } catch (const ETLXParser& x) {
        return x.Message();
    }
}

TEST(Expression, NestingAndStackLimits) {
    const QString nesting =
        QStringLiteral("Zbyt głębokie zagnieżdżenie wyrażenia (ponad 256 poziomów)");
    const QString stack = QStringLiteral("Wyrażenie zbyt złożone (ponad 512 wartości na stosie)");
    // n opening parentheses, the digit 1 and n closing ones give a nesting depth of n.
    const auto parens = [](int n) {
        return QString(n, u'(') + QStringLiteral("1") + QString(n, u')');
    };
    // 256 levels are allowed and 257 are not.
    EXPECT_EQ(ParseError(parens(256)), QStringLiteral("ok"));
    EXPECT_EQ(ParseError(parens(257)), nesting);
    // Far deeper input gets the same message rather than failing some other way.
    EXPECT_EQ(ParseError(parens(100000)), nesting);
    // Unary minus signs count as levels: 300 of them exceed 256.
    EXPECT_EQ(ParseError(QString(300, u'-') + QStringLiteral("1")), nesting);
    // Function calls count too: 300 nested ABS calls.
    EXPECT_EQ(
        ParseError(QStringLiteral("ABS(").repeated(300) + QStringLiteral("1") + QString(300, u')')),
        nesting);
    // Calls and NOT operators add up: 100 BOOL plus 200 NOT make 300 levels.
    EXPECT_EQ(ParseError(QStringLiteral("BOOL(").repeated(100) +
                         QStringLiteral("NOT ").repeated(200) + QStringLiteral("1 > 0") +
                         QString(100, u')')),
              nesting);

    // Builds head followed by a parenthesised list of n ones.
    const auto list = [](const QString& head, int n) {
        QString s = head + QStringLiteral("(1");
        for (int i = 1; i < n; ++i)
            s += QStringLiteral(", 1");
        return s + u')';
    };
    // GREATEST with 512 arguments fits 512 stack values; with 513, the 513th argument is named in
    // the message.
    EXPECT_EQ(ParseError(list(QStringLiteral("GREATEST"), 512)), QStringLiteral("ok"));
    EXPECT_EQ(ParseError(list(QStringLiteral("GREATEST"), 513)),
              stack + QStringLiteral(" (513 element wyrażenia zbiorowego)"));
    // With IN, the tested a takes a stack slot too: a and 511 members make 512 values and fit,
    // while 512 members make 513 and the message names member 512.
    EXPECT_EQ(ParseError(QStringLiteral("BOOL(") + list(QStringLiteral("a IN "), 511) + u')'),
              QStringLiteral("ok"));
    EXPECT_EQ(ParseError(QStringLiteral("BOOL(") + list(QStringLiteral("a IN "), 512) + u')'),
              stack + QStringLiteral(" (512 element wyrażenia zbiorowego)"));
    // Pending arguments of nested calls count as well.
    EXPECT_EQ(ParseError(QStringLiteral("LPAD('a', 1, ").repeated(256) + QStringLiteral("'b'") +
                         QString(256, u')')),
              stack);

    // A list at the limit parses and runs: GREATEST of 512 ones is 1, and the recorded peak stack
    // depth is 512.
    TExpression deep;
    deep.Parse(list(QStringLiteral("GREATEST"), 512), false);
    EXPECT_EQ(deep.AsVariant(), TVariant(int64_t(1)));
    EXPECT_EQ(deep.Code().MaxStackDepth(), 512);
}

// The lookup tables of the code, in order.
std::vector<const TLookup*> Tables(const TCodeStore& code) {
    // Keeps the code's order; the pointers are borrowed from the lookup items and lose their
    // target once the code is replaced by another Parse.
    std::vector<const TLookup*> tables;
    for (int i = 0; i < code.Count(); ++i)
        if (const auto* item = dynamic_cast<const TCodeItemLookup*>(&code.Item(i)))
            tables.push_back(item->Lookup.get());
    return tables;
}

TEST(Expression, ReferencesToOneSubstitutionFileShareItsTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two rows, each a key and a value separated by a tab: 1 maps to 10 and 2 maps to 20.
    const QString path = dir.filePath(QStringLiteral("codes.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\t10\n2\t20\n");
    }
    // The same file under another spelling, through the current-folder entry.
    const QString samePath = dir.path() + QStringLiteral("/./codes.txt");
    TExpression e;
    e.Code().AssignMemVar(e.Code().DeclareMemVar(QStringLiteral("i"), kUniInteger),
                          TVariant(int64_t(2)));
    e.Code().AssignMemVar(e.Code().DeclareMemVar(QStringLiteral("t"), kUniText),
                          TVariant(QStringLiteral("1")));
    e.Parse(QStringLiteral("TEXT(DECODEFILE(i, '%1')) + DECODEFILE(t, '%1') + "
                           "TEXT(DECODEFILE(i, '%2')) + TEXT(DECODEFILE(i + 1, '%1'))")
                .arg(path, samePath),
            false);
    // One lookup item per DECODEFILE, in text order.
    const std::vector<const TLookup*> tables = Tables(e.Code());
    ASSERT_EQ(tables.size(), 4u);
    // The codes of a TEXT key stay texts: a table of its own.
    EXPECT_NE(tables[0], tables[1]);
    // Integer keys share one table for the file, whichever spelling of its path is used.
    EXPECT_EQ(tables[0], tables[2]);
    EXPECT_EQ(tables[0], tables[3]);
    EXPECT_EQ(tables[1]->GetData(0).Code, TVariant(QStringLiteral("1")));
    EXPECT_EQ(tables[0]->GetData(0).Code, TVariant(int64_t(1)));
    // With i at 2 and t at 1, the result joins 20, the TEXT table's 10, 20 again, and then key 3,
    // which is not in the file and comes back as itself: 2010203.
    EXPECT_EQ(e.AsVariant(), TVariant(QStringLiteral("2010203")));

    // A parse of its own reads the file again.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2\t30\n");
    }
    // Overwriting the file does not touch code already parsed; this Parse reads it anew, so key 2
    // now gives 30.
    e.Parse(QStringLiteral("DECODEFILE(i, '%1')").arg(path), false);
    EXPECT_EQ(e.AsVariant(), TVariant(int64_t(30)));
}

// A table's values take the key's kind once, when it is prepared, not at every lookup: a value of
// no such kind becomes null, and one that is no number stays, to fail the lookup that finds it.
TEST(Expression, SubstitutionValuesTakeTheKeysKindOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    // In numbers.txt, 0010 can become an integer and abc cannot; in truths.txt, maybe is no truth
    // value.
    const QString numbers = write("numbers.txt", "1\t0010\n2\tabc\n");
    const QString truths = write("truths.txt", "true\tmaybe\nfalse\t1\n");
    TExpression e;
    const PMemVarRecord i = e.Code().DeclareMemVar(QStringLiteral("i"), kUniInteger);
    const PMemVarRecord b = e.Code().DeclareMemVar(QStringLiteral("b"), kUniBool);
    e.Code().AssignMemVar(i, TVariant(int64_t(1)));
    e.Code().AssignMemVar(b, TVariant(true));
    e.Parse(QStringLiteral("TEXT(DECODEFILE(i, '%1')) + TEXT(ISBLANK(DECODEFILE(b, '%2')))")
                .arg(numbers, truths),
            false);
    const std::vector<const TLookup*> tables = Tables(e.Code());
    ASSERT_EQ(tables.size(), 2u);
    // 0010 was turned into 10 when the table was built, while abc was kept as text.
    EXPECT_EQ(tables[0]->GetData(0).Value, TVariant(int64_t(10)));
    EXPECT_EQ(tables[0]->GetData(1).Value, TVariant(QStringLiteral("abc")));
    EXPECT_EQ(e.AsVariant(), TVariant(QStringLiteral("101"))); // 10, and True for null
    // Key 2 finds abc, which cannot become an integer, so this run throws.
    e.Code().AssignMemVar(i, TVariant(int64_t(2)));
    EXPECT_ANY_THROW(e.AsVariant());
}

// Only run errors are turned into their message; a parse error still throws to the caller.
QString RunText(const QString& text) {
    TExpression e;
    e.Parse(text, false);
    try {
        return e.AsVariant().StringValue();
    } catch (const ECodeRun& x) {
        return x.Message();
    }
}

// One run writes at most twice the longest result: enough to build that result from pieces.
TEST(Code, TheTextOneRunWritesIsBounded) {
    // The bound on written text is twice kMaxTextResult, checked here so that the arithmetic below
    // holds.
    const qsizetype bound = TCode::kMaxTextWritten;
    ASSERT_EQ(bound, 2 * kMaxTextResult);
    const QString refused =
        QStringLiteral("TCode.Run: wyrażenie tworzy ponad %1 znaków tekstu").arg(bound);
    // Each piece at most the longest result; the last one tips the run over.
    const auto lengths = [](qsizetype a, qsizetype b, qsizetype c) {
        // The three pads write a, b and c characters, and their lengths are summed and shown as
        // text.
        return QStringLiteral("TEXT(LENGTH(LPAD('', %1, 'ab')) + LENGTH(RPAD('x', %2, 'cd')) + "
                              "LENGTH(RPAD('', %3, 'e')))")
            .arg(a)
            .arg(b)
            .arg(c);
    };
    const qsizetype m = kMaxTextResult;
    // m + m + 0 reaches the bound exactly and is allowed.
    EXPECT_EQ(RunText(lengths(m, m, 0)), QString::number(bound));
    // m + (m − 1) + 1 also totals 2m, so splitting it differently changes nothing.
    EXPECT_EQ(RunText(lengths(m, m - 1, 1)), QString::number(bound));
    // m + m + 1 is one character over, so the run ends with the refusal.
    EXPECT_EQ(RunText(lengths(m, m, 1)), refused);
    // A hundred pads of 16,000,000 characters each are refused in the same way.
    EXPECT_EQ(RunText(QStringLiteral("TEXT(LENGTH(LPAD('', 16000000, 'a')))") +
                      QStringLiteral(" + TEXT(LENGTH(LPAD('', 16000000, 'a')))").repeated(99)),
              refused);

    // REPLACE pays for the text it scans as well as for its result.
    const QString replace = QStringLiteral("TEXT(LENGTH(REPLACE(LPAD('', %1, 'a'), 'a', '%2')))");
    // With an empty replacement, LPAD writes m and REPLACE scans m, totalling 2m with an empty
    // result.
    EXPECT_EQ(RunText(replace.arg(m).arg(QString())), QStringLiteral("0"));
    // Replacing with b adds an m-character result, 3m in all, which is refused.
    EXPECT_EQ(RunText(replace.arg(m).arg(QStringLiteral("b"))), refused);

    // Every run has the whole bound.
    TExpression e;
    // The count starts again for each run, so the same 2m expression succeeds three times.
    e.Parse(lengths(m, m, 0), false);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(e.AsVariant(), TVariant(QString::number(bound)));
}

TEST(Code, ChainsOfTextsJoinInOrderAndLeaveTheirOperandsAlone) {
    QString text;
    QString expected;
    // Builds '0' + '1' + ... + '4999' together with the expected digits in order.
    for (int i = 0; i < 5000; ++i) {
        text += (i ? QStringLiteral(" + '") : QStringLiteral("'")) + QString::number(i) + u'\'';
        expected += QString::number(i);
    }
    // Five thousand joins come out in source order.
    EXPECT_EQ(RunText(text), expected);

    TExpression e;
    const PMemVarRecord t = e.Code().DeclareMemVar(QStringLiteral("t"), kUniText);
    e.Code().AssignMemVar(t, TVariant(QStringLiteral("ab")));
    // After two runs t still holds ab, so the joins build new text rather than extending the
    // variable's own value.
    e.Parse(QStringLiteral("t + t + 'x' + UPPER(t) + t + LPAD('', 3, '-') + ('y' + t + 'z')"),
            false);
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(e.AsVariant(), TVariant(QStringLiteral("ababxABab---yabz")));
    EXPECT_EQ(t->Data.V, TVariant(QStringLiteral("ab")));

    // 2000 pieces of 8000 characters give 16,000,000 characters of a.
    const QString pieces = QStringLiteral("LPAD('', 8000, 'a')") +
                           QStringLiteral(" + RPAD('', 8000, 'a')").repeated(1999);
    EXPECT_EQ(RunText(pieces), QString(16000000, u'a'));
}

} // namespace
} // namespace corvane
