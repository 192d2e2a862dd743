#pragma once

#include "foundation/variant/variant.h"
#include "support/tools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace corvane::testing {

inline QByteArray ReadFileBytes(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline void WriteFileBytes(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    f.write(bytes);
}

// Little- and big-endian numbers appended to a byte string.
template <typename T> void PutLE(QByteArray& s, T v) {
    char b[sizeof(T)];
    qToLittleEndian<T>(v, b);
    s.append(b, sizeof(T));
}
template <typename T> void PutBE(QByteArray& s, T v) {
    char b[sizeof(T)];
    qToBigEndian<T>(v, b);
    s.append(b, sizeof(T));
}
template <typename T> T GetLE(const QByteArray& s, qsizetype at) {
    return qFromLittleEndian<T>(s.constData() + at);
}
template <typename T> T GetBE(const QByteArray& s, qsizetype at) {
    return qFromBigEndian<T>(s.constData() + at);
}

// A field of a hand-made dBASE table.
struct TFieldSpec {
    QByteArray Name;
    char Type;
    uint8_t Length;
    uint8_t Decimals = 0;
};

// A dBASE table built byte by byte: 32-byte descriptors (48 at level 4, after 36 more header
// bytes), the terminator, the records (flag byte and the fields' bytes, each padded or cut to
// its length) and 0x1A. recordSize 0 means the sum of the lengths plus the flag.
inline QByteArray MakeDbf(const std::vector<TFieldSpec>& fields,
                          const std::vector<std::vector<QByteArray>>& records,
                          uint8_t signature = 0x03, int recordSize = 0) {
    const bool level4 = (signature & 7) == 4;
    const int descSize = level4 ? 48 : 32;
    int sum = 1;
    for (const TFieldSpec& f : fields)
        sum += f.Length;
    if (recordSize == 0)
        recordSize = sum;
    QByteArray s;
    s.append(char(signature));
    s.append("\x7C\x09\x17", 3);
    PutLE<uint32_t>(s, uint32_t(records.size()));
    PutLE<uint16_t>(s, uint16_t(32 + (level4 ? 36 : 0) + descSize * fields.size() + 1));
    PutLE<uint16_t>(s, uint16_t(recordSize));
    s.append(20, '\0');
    if (level4)
        s.append(36, '\0');
    for (const TFieldSpec& f : fields) {
        QByteArray d(descSize, '\0');
        std::memcpy(d.data(), f.Name.constData(), std::min<qsizetype>(f.Name.size(), 10));
        const int at = level4 ? 32 : 11;
        d[at] = f.Type;
        d[at + (level4 ? 1 : 5)] = char(f.Length);
        d[at + (level4 ? 2 : 6)] = char(f.Decimals);
        s.append(d);
    }
    s.append('\x0D');
    for (const std::vector<QByteArray>& r : records) {
        QByteArray rec(" ");
        for (size_t i = 0; i < fields.size(); ++i) {
            QByteArray v = i < r.size() ? r[i] : QByteArray();
            v = v.left(fields[i].Length);
            v.append(fields[i].Length - v.size(), ' ');
            rec.append(v);
        }
        rec.append(recordSize - rec.size(), ' ');
        s.append(rec);
    }
    s.append('\x1A');
    return s;
}

} // namespace corvane::testing

namespace corvane {

// Readable values in test failures.
inline void PrintTo(const TVariant& v, std::ostream* os) {
    *os << "(" << v.VarType() << ") ";
    if (v.VarType() == varString)
        *os << '"' << v.BytesValue().toStdString() << '"';
    else
        *os << v.ToText().toStdString();
}

} // namespace corvane

namespace corvane::testing {

struct TXY {
    double x;
    double y;
};

// A geometry file: the 100-byte header, then each content with its record header; the contents
// begin with their shape type.
inline QByteArray MakeShp(int32_t shapeType, const std::vector<QByteArray>& contents) {
    QByteArray records;
    int32_t n = 0;
    for (const QByteArray& c : contents) {
        PutBE<int32_t>(records, ++n);
        PutBE<int32_t>(records, int32_t(c.size() / 2));
        records.append(c);
    }
    QByteArray s;
    PutBE<int32_t>(s, 9994);
    s.append(20, '\0');
    PutBE<int32_t>(s, int32_t((100 + records.size()) / 2));
    PutLE<int32_t>(s, 1000);
    PutLE<int32_t>(s, shapeType);
    s.append(64, '\0');
    return s + records;
}

inline QByteArray PointContent(TXY p) {
    QByteArray s;
    PutLE<int32_t>(s, 1);
    PutLE<double>(s, p.x);
    PutLE<double>(s, p.y);
    return s;
}

// A PolyLine, Polygon or PolyLineM content (M values only when ms is given).
inline QByteArray PolyContent(int32_t type, const std::vector<int32_t>& parts,
                              const std::vector<TXY>& points, const std::vector<double>& ms = {}) {
    QByteArray s;
    PutLE<int32_t>(s, type);
    for (int i = 0; i < 4; ++i)
        PutLE<double>(s, 0);
    PutLE<int32_t>(s, int32_t(parts.size()));
    PutLE<int32_t>(s, int32_t(points.size()));
    for (int32_t p : parts)
        PutLE<int32_t>(s, p);
    for (const TXY& p : points) {
        PutLE<double>(s, p.x);
        PutLE<double>(s, p.y);
    }
    if (!ms.empty()) {
        PutLE<double>(s, 0);
        PutLE<double>(s, 0);
        for (double m : ms)
            PutLE<double>(s, m);
    }
    return s;
}

} // namespace corvane::testing

namespace corvane::testing {

// ogrinfo -al of a file, with the encoding of its text given; the lines of its report that
// describe fields and values, trimmed, and whatever it wrote to stderr.
struct TOgrInfo {
    int ExitCode = -1;
    QStringList Lines;
    QString Err;
    QString Out;
};

inline TOgrInfo OgrInfo(const QString& ogrinfo, const QString& file) {
    const TToolResult r = RunTool(ogrinfo, {QStringLiteral("-al"), QStringLiteral("-oo"),
                                            QStringLiteral("ENCODING=CP1250"), file});
    TOgrInfo info;
    info.ExitCode = r.ExitCode;
    info.Err = r.Err;
    info.Out = r.Out;
    for (const QString& line : r.Out.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u"INFO:") || t.startsWith(u"using driver") ||
            t.startsWith(u"DBF_DATE_LAST_UPDATE") || t == u"Metadata:" ||
            t.startsWith(u"Layer name:") || t.startsWith(u"Layer SRS WKT") || t == u"(unknown)")
            continue;
        info.Lines << t;
    }
    return info;
}

} // namespace corvane::testing
