#pragma once

// A reader of gazetteer files written apart from the writer, in Python with struct, from the
// file's layout alone: it reports the header, the offset table and each block as JSON, and
// checks what the layout demands (zero padding, blocks in place and without gaps).

#include "support/tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace corvane::test {

inline const char* const kGazetteerDecoder = R"PY(
import json, struct, sys

data = open(sys.argv[1], 'rb').read()
void1, ident, ver, count, data_size, save_time, locale = struct.unpack_from('<B15siiqdI', data, 0)
out = {'size': len(data), 'void1': void1, 'id': ident.decode('ascii'), 'ver': ver,
       'count': count, 'dataSize': data_size, 'saveTime': save_time, 'locale': locale,
       'paddingZero': data[44:512] == bytes(468)}
offsets = list(struct.unpack_from('<%di' % count, data, 512))
base = 512 + 4 * count
items, expected = [], 0
for offset in offsets:
    at = base + offset
    latin_end = data.index(b'\0\0', at)
    latin = data[at:latin_end]
    at = latin_end + 2
    texts = []
    for _ in range(2):
        end = at
        while data[end:end + 2] != b'\0\0':
            end += 2
        texts.append(data[at:end].decode('utf-16-le'))
        at = end + 2
    x, y = struct.unpack_from('<dd', data, at)
    at += 16
    items.append({'offset': offset, 'inPlace': offset == expected,
                  'latin': latin.decode('cp1250'), 'name': texts[0], 'descr': texts[1],
                  'x': x, 'y': y, 'blockSize': at - base - offset})
    expected = at - base
out['items'] = items
out['endsWithLastBlock'] = base + expected == len(data) and expected == data_size
print(json.dumps(out))
)PY";

// The decoder's report of a file, or an empty object (with a test failure) when it fails.
inline QJsonObject DecodeGazetteer(const QString& python, const QString& file) {
    const auto r = testing::RunTool(
        python, {QStringLiteral("-c"), QString::fromUtf8(kGazetteerDecoder), file});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QJsonDocument::fromJson(r.Out.toUtf8()).object();
}

} // namespace corvane::test
