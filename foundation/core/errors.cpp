/*
 * Builds exceptions that keep a UTF-8 copy of their message for what(), and names whatever
 * exception is currently being handled.
 */
#include "foundation/core/errors.h"

#include <new>
#include <typeinfo>

namespace corvane {

// m_utf8 is declared after m_message, so it is built from the text already moved in.
Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

TCaughtException DescribeCurrentException() {
    try {
        // Rethrows the exception being handled so it can be sorted by type. Called outside a
        // handler, this ends the program.
        throw;
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    } catch (const std::bad_alloc&) {
        return {QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory")};
    } catch (const std::exception& e) {
        return {QString::fromLatin1(typeid(e).name()), QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {QStringLiteral("Exception"), QStringLiteral("Unknown exception")};
    }
}

} // namespace corvane
