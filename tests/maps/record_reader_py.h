#pragma once

namespace corvane::testing {

// The start of the independent Python readers of the written records: data holds the file named
// first on the command line, take(fmt) reads little-endian struct fields at pos and wide() a
// length-prefixed UTF-16 string. A reader's own script follows it in the same file.
inline constexpr char kPyRecordReader[] = R"PY(
import math, struct, sys

data = open(sys.argv[1], 'rb').read()
pos = 0

def take(fmt):
    global pos
    values = struct.unpack_from('<' + fmt, data, pos)
    pos += struct.calcsize('<' + fmt)
    return values[0] if len(values) == 1 else values

def wide():
    global pos
    n = take('i')
    text = data[pos:pos + 2 * n].decode('utf-16-le')
    pos += 2 * n
    return text
)PY";

} // namespace corvane::testing
