#pragma once

#include "foundation/core/errors.h"

#include <QMap>
#include <QString>

#include <cstdint>

namespace corvane {

CORVANE_DECLARE_EXCEPTION(EVersionInfo, Exception);

// The version block of a program: the section that the build puts into the executable (see
// cmake/version_info.cmake) with the file's version numbers, its flags and the string values of
// one translation.
class TVersionInfo {
public:
    // Reads the block of the file; a file without one raises EVersionInfo.
    explicit TVersionInfo(const QString& appName);

    const QString& FileName() const { return m_fileName; }
    // Eight hexadecimal digits: the language, then the code page.
    const QString& LangIDStr() const { return m_langIDStr; }

    QString Language() const { return m_language; }
    QString CompanyName() const { return StringValue(QStringLiteral("CompanyName")); }
    QString FileDescription() const { return StringValue(QStringLiteral("FileDescription")); }
    QString FileVersion() const { return StringValue(QStringLiteral("FileVersion")); }
    QString InternalName() const { return StringValue(QStringLiteral("InternalName")); }
    QString LegalCopyright() const { return StringValue(QStringLiteral("LegalCopyright")); }
    QString LegalTrademarks() const { return StringValue(QStringLiteral("LegalTrademarks")); }
    QString OriginalFileName() const { return StringValue(QStringLiteral("OriginalFilename")); }
    QString ProductName() const { return StringValue(QStringLiteral("ProductName")); }
    QString ProductVersion() const { return StringValue(QStringLiteral("ProductVersion")); }
    QString Comments() const { return StringValue(QStringLiteral("Comments")); }

    uint16_t MajorVersion() const { return static_cast<uint16_t>(m_fileVersionMS >> 16); }
    uint16_t MinorVersion() const { return static_cast<uint16_t>(m_fileVersionMS); }
    uint16_t ReleaseVersion() const { return static_cast<uint16_t>(m_fileVersionLS >> 16); }
    uint16_t Build() const { return static_cast<uint16_t>(m_fileVersionLS); }

    bool DebugBuild() const { return m_fileFlags & 0x1; }
    bool PreRelease() const { return m_fileFlags & 0x2; }
    bool Patched() const { return m_fileFlags & 0x4; }
    bool PrivateBuild() const { return m_fileFlags & 0x8; }
    bool InfoInferred() const { return m_fileFlags & 0x10; }
    bool SpecialBuild() const { return m_fileFlags & 0x20; }

    // The value of a string key of the translation; at most 254 characters.
    QString StringValue(const QString& key) const;

    // The name of the section that carries the block.
    static const char* SectionName();
    // The name of a language by its identifier; empty for one not in the table.
    static QString LanguageName(uint16_t langId);

private:
    QString m_fileName;
    QString m_langIDStr;
    QString m_language;
    uint32_t m_fileVersionMS = 0;
    uint32_t m_fileVersionLS = 0;
    uint32_t m_fileFlags = 0;
    QMap<QString, QString> m_strings;
};

} // namespace corvane
