#pragma once

#include "foundation/core/errors.h"

#include <QString>
#include <QStringList>

namespace corvane::testing {

// A command line a test driver cannot follow; the driver answers it with its usage text.
class EUsage : public Exception {
public:
    using Exception::Exception;
};

// The value after the option at i; i moves onto it.
template <typename Index> QString OptionValue(const QStringList& args, Index& i) {
    if (i + 1 >= args.size())
        throw EUsage(args[i] + QStringLiteral(" needs a value"));
    return args[++i];
}

} // namespace corvane::testing
