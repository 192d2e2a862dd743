#pragma once

// What the corvane-expr driver does, for the driver and for the tests that check the same table
// in-process: declare memory variables, parse a value expression, run it once, describe the
// result in one line.

#include "data/code.h"
#include "data/expression.h"
#include "foundation/core/errors.h"
#include "foundation/text/number_text.h"
#include "foundation/variant/variant_routines.h"
#include "tables/unidata.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <vector>

namespace corvane::test {

struct TExprVar {
    QString Name;
    uint16_t Kind = kUniNull;
    TVariant Value = TVariant::Null(); // null: the variable is null
};

// The kind name and, unless it is empty, a blank and the text as AsText gives it.
inline QString DescribeResult(const TVariant& v) {
    const QString text = VariantToText(v, QString());
    const QString kind = UnitypeName(v.VarType(), QStringLiteral("null"));
    return text.isEmpty() ? kind : kind + u' ' + text;
}

// "KIND text", or "ERROR: " and the message.
inline QString RunExpression(const QString& text, const std::vector<TExprVar>& vars) {
    try {
        TExpression e;
        std::vector<PMemVarRecord> handles;
        for (const TExprVar& v : vars)
            handles.push_back(e.Code().DeclareMemVar(v.Name, v.Kind));
        for (size_t i = 0; i < vars.size(); ++i)
            e.Code().AssignMemVar(handles[i], vars[i].Value);
        e.Parse(text, false);
        return DescribeResult(e.AsVariant());
    } catch (const Exception& e) {
        return QStringLiteral("ERROR: ") + e.Message();
    } catch (const std::exception& e) {
        return QStringLiteral("ERROR: ") + QString::fromLocal8Bit(e.what());
    }
}

// NAME=KIND:VALUE with KIND one of TEXT, INTEGER (64-bit decimal), NUMBER ('.' as the decimal
// separator), DATE (YYYY-MM-DD, optionally followed by a blank or T and HH:MM[:SS]) and BOOL
// (TRUE, FALSE, 1 or 0); nothing after the colon is null. False with a reason for a bad one.
inline bool ParseVarSpec(const QString& spec, TExprVar& var, QString& error) {
    const qsizetype eq = spec.indexOf(u'=');
    const qsizetype colon = spec.indexOf(u':', eq + 1);
    if (eq <= 0 || colon < 0) {
        error = QStringLiteral("expected NAME=KIND:VALUE: ") + spec;
        return false;
    }
    var.Name = spec.left(eq);
    const QString kind = spec.mid(eq + 1, colon - eq - 1).toUpper();
    const QString value = spec.mid(colon + 1);
    const struct {
        const char* Name;
        uint16_t Kind;
    } kinds[] = {{"TEXT", kUniText},
                 {"INTEGER", kUniInteger},
                 {"NUMBER", kUniNumber},
                 {"DATE", kUniDate},
                 {"BOOL", kUniBool}};
    var.Kind = kUniNull;
    for (const auto& k : kinds)
        if (kind == QLatin1String(k.Name))
            var.Kind = k.Kind;
    if (var.Kind == kUniNull) {
        error = QStringLiteral("unknown kind ") + kind;
        return false;
    }
    var.Value = TVariant::Null();
    if (value.isEmpty())
        return true;
    bool ok = true;
    switch (var.Kind) {
    case kUniText:
        var.Value = TVariant(value);
        break;
    case kUniInteger:
        var.Value = TVariant(int64_t(value.toLongLong(&ok)));
        break;
    case kUniNumber: {
        double x = 0;
        ok = TryStrToFloatDot(value, x);
        var.Value = TVariant(x);
        break;
    }
    case kUniDate: {
        QString iso = value;
        iso.replace(u' ', u'T');
        QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0));
        ok = dt.isValid();
        if (ok)
            var.Value = TVariant::FromDate(double(QDate(1899, 12, 30).daysTo(dt.date())) +
                                           dt.time().msecsSinceStartOfDay() / 86400000.0);
        break;
    }
    default: {
        const QString b = value.toUpper();
        ok = b == u"TRUE" || b == u"FALSE" || b == u"1" || b == u"0";
        var.Value = TVariant(b == u"TRUE" || b == u"1");
        break;
    }
    }
    if (!ok)
        error = QStringLiteral("not a value of its kind: ") + spec;
    return ok;
}

} // namespace corvane::test
