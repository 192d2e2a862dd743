// The expression language: evaluating a DECODE of 20 pairs, preparing and searching a substitution
// table of 100,000 codes, tokenizing and parsing a 10 KB select list, and DATE_FORMAT's formatting
// of a moment by patterns people write, beside Qt's own.
#include "data/code.h"
#include "data/expression.h"
#include "data/lookup.h"
#include "data/parser.h"
#include "data/tokenizer.h"
#include "foundation/text/locale_service.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr int kCodes = 100000;

// One evaluation of a * 2 + DECODE(k, ...20 pairs...), the key cycling through 25 values so that
// both found and missing codes are looked up.
void BM_EvaluateDecode(benchmark::State& state) {
    QString text = QStringLiteral("a * 2 + DECODE(k");
    for (int i = 1; i <= 20; ++i)
        text += QStringLiteral(", %1, %2").arg(i).arg(i * 10);
    text += u')';
    TExpression e;
    const PMemVarRecord a = e.Code().DeclareMemVar(QStringLiteral("a"), kUniInteger);
    const PMemVarRecord k = e.Code().DeclareMemVar(QStringLiteral("k"), kUniInteger);
    a->Data.V = TVariant(int64_t(21));
    e.Parse(text, false);
    int64_t key = 0;
    for (auto _ : state) {
        k->Data.V = TVariant(key);
        key = key == 24 ? 0 : key + 1;
        benchmark::DoNotOptimize(e.AsVariant());
    }
    state.SetItemsProcessed(state.iterations());
}

// INTEGER codes, or with text the same codes as TEXT.
std::unique_ptr<TLookup> FilledLookup(bool text = false) {
    std::vector<int> codes(kCodes);
    for (int i = 0; i < kCodes; ++i)
        codes[size_t(i)] = i * 3;
    std::shuffle(codes.begin(), codes.end(), std::mt19937(7));
    auto lookup = std::make_unique<TLookup>(256);
    lookup->ImplyType(text ? kUniText : kUniInteger);
    for (int c : codes)
        lookup->AddAsString(QString::number(c), QStringLiteral("v") + QString::number(c));
    return lookup;
}

// range(0): 1 for TEXT codes.
void BM_LookupPrepare(benchmark::State& state) {
    std::unique_ptr<TLookup> lookup;
    for (auto _ : state) {
        state.PauseTiming();
        lookup = FilledLookup(state.range(0) != 0);
        state.ResumeTiming();
        lookup->Prepare();
        benchmark::DoNotOptimize(lookup->GetNoData());
    }
}

// One search; every other key is missing.
void BM_LookupFind(benchmark::State& state) {
    auto lookup = FilledLookup();
    lookup->Prepare();
    std::vector<TVariant> keys;
    std::mt19937 random(11);
    for (int i = 0; i < 4096; ++i)
        keys.emplace_back(int64_t(random() % (kCodes * 3)));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup->Code2Value(keys[next]));
        next = (next + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

// A select list of about 10 KB over columns C0 ... C9 of every kind.
QString SelectList() {
    const char* items[] = {
        "UPPER(NAME) + ' ' + LOWER([Street name])",
        "AREA * 2.5 + PERIMETER / 3 - 1",
        "DECODE(CLASS, 1, 'forest', 2, 'meadow', 3, 'field', 'other')",
        "BOOL(AREA > 1000 AND (CLASS IN (1, 2, 3) OR NAME <> 'x'))",
        "ROUND(SQRT(AREA) * 100) + MOD(CLASS, 7)",
        "SUBSTR(NAME, 2, 5) + LPAD(TEXT(CLASS), 4, '0')",
        "GREATEST(AREA, PERIMETER, 12.5) - LEAST(1, 2, 3)",
        "DATE_FORMAT(DAYS_ADD(SURVEYED, 30), 'yyyy-MM-dd')",
        "NVL(NUMBER(NAME), 0)",
        "INSTR(REPLACE(NAME, 'a', 'b'), 'bb') + LENGTH(NAME)",
    };
    QString text;
    for (int i = 0; text.size() < 10 * 1024; ++i) {
        if (!text.isEmpty())
            text += QStringLiteral(",\n  ");
        text += QString::fromUtf8(items[i % 10]);
    }
    return text;
}

void DeclareColumns(TCodeStore& code) {
    code.DeclareMemVar(QStringLiteral("NAME"), kUniText);
    code.DeclareMemVar(QStringLiteral("Street name"), kUniText);
    code.DeclareMemVar(QStringLiteral("AREA"), kUniNumber);
    code.DeclareMemVar(QStringLiteral("PERIMETER"), kUniNumber);
    code.DeclareMemVar(QStringLiteral("CLASS"), kUniInteger);
    code.DeclareMemVar(QStringLiteral("SURVEYED"), kUniDate);
}

void BM_TokenizeSelectList(benchmark::State& state) {
    const QString text = SelectList();
    for (auto _ : state) {
        TTokenizer tok(text, true);
        TToken t;
        int count = 0;
        do {
            tok.Next(t);
            ++count;
        } while (t.Kind != TTokenKind::empty);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

// Each item of the list compiled into its own code, as the SQL reader does.
void BM_ParseSelectList(benchmark::State& state) {
    const QString text = SelectList();
    for (auto _ : state) {
        std::vector<std::unique_ptr<TCode>> codes;
        codes.push_back(std::make_unique<TCode>());
        DeclareColumns(*codes.back());
        TTokenizer tok(text, true);
        TParser parser(tok, *codes.back());
        parser.Advance();
        for (;;) {
            parser.UntypedExpr();
            parser.EmitHalt();
            if (parser.CurrentToken().Kind != TTokenKind::comma)
                break;
            parser.Advance();
            codes.push_back(std::make_unique<TCode>());
            DeclareColumns(*codes.back());
            parser.SetCode(*codes.back());
        }
        if (!parser.Finished())
            state.SkipWithError("the select list did not parse");
        benchmark::DoNotOptimize(codes.size());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

// Patterns longer than Qt's short ones, as people write them.
const char16_t* const kDatePatterns[] = {
    u"dddd, d MMMM yyyy 'r.', 'godz.' HH:mm:ss",
    u"dddd, d MMMM yyyy 'r.' 'godz.' hh:mm:ss.zzz ap t",
    u"yyyy-MM-dd'T'HH:mm:ss.zzz yyyy-MM-dd'T'HH:mm:ss.zzz",
    u"dddd, d MMMM yyyy 'r.', 'godz.' HH:mm:ss.zzz (t); dd.MM.yy; ddd d MMM yy, h:mm:ss ap; "
    u"yyyy-MM-dd'T'HH:mm:ss.zzz",
};

constexpr size_t kMoments = 4096;

// Moments of every month, weekday and hour, so that no one text is formatted over and over.
std::vector<QDateTime> VariedMoments() {
    std::mt19937 random(5);
    std::vector<QDateTime> moments;
    for (size_t i = 0; i < kMoments; ++i)
        moments.emplace_back(QDate(1900, 1, 1).addDays(qint64(random() % 73000)),
                             QTime(0, 0).addMSecs(int(random() % 86400000)), Qt::UTC);
    return moments;
}

// One moment in Polish by kDatePatterns[range(0)] at each turn, through format.
template <typename TFormat> void FormatMoments(benchmark::State& state, TFormat format) {
    const QLocale locale(QLocale::Polish, QLocale::Poland);
    const QString pattern = QString::fromUtf16(kDatePatterns[state.range(0)]);
    const std::vector<QDateTime> moments = VariedMoments();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(locale, moments[next], pattern));
        next = (next + 1) % kMoments;
    }
    state.SetLabel(std::to_string(pattern.size()) + " units");
}

// DATE_FORMAT's formatting.
void BM_DateFormat(benchmark::State& state) {
    FormatMoments(state,
                  [](const QLocale& locale, const QDateTime& moment, const QString& pattern) {
                      return LocaleFormatDateTime(locale, moment, pattern, 1 << 20);
                  });
}

// Qt's own call on the whole pattern.
void BM_DateFormatQt(benchmark::State& state) {
    FormatMoments(state, [](const QLocale& locale, const QDateTime& moment,
                            const QString& pattern) { return locale.toString(moment, pattern); });
}

} // namespace

BENCHMARK(BM_EvaluateDecode);
BENCHMARK(BM_LookupPrepare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupFind);
BENCHMARK(BM_TokenizeSelectList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSelectList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DateFormat)->DenseRange(0, 3);
BENCHMARK(BM_DateFormatQt)->DenseRange(0, 3);

BENCHMARK_MAIN();
