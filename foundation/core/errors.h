#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace corvane {

// Base of every exception the system raises: it carries the finished message text and the
// class name that background jobs record.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return m_message; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Declares an exception class Name deriving from Base that reports its own name.
#define CORVANE_DECLARE_EXCEPTION(Name, Base)                                                      \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        QString ClassName() const override { return QStringLiteral(#Name); }                       \
    }

CORVANE_DECLARE_EXCEPTION(EConvertError, Exception);
CORVANE_DECLARE_EXCEPTION(EOutOfMemory, Exception);
CORVANE_DECLARE_EXCEPTION(ERangeError, Exception);

// Class name and message of whatever was thrown; for use in catch (...) blocks.
struct TCaughtException {
    QString ClassName;
    QString Msg;
};
TCaughtException DescribeCurrentException();

} // namespace corvane
