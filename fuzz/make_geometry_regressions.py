#!/usr/bin/env python3
"""Writes the large well-formed areas of fuzz/regressions/geometry/, whose topology check once
cost the square of their size:
  make_geometry_regressions.py [FOLDER]            the two regressions
  make_geometry_regressions.py --zigzag N FILE     a zigzag ring of N + 4 nodes, for timing
"""
import math
import struct
import sys
from pathlib import Path

AREA = 128
DOUBLE_NODES = 0x02


def fuzz_input(nodes):
    """The geometry target's input: the byte that chooses a blob, then the blob of an area."""
    xs = [x for x, _ in nodes]
    ys = [y for _, y in nodes]
    header = struct.pack("<BBBBi6d", 0, AREA, DOUBLE_NODES, 0, len(nodes),
                         min(xs), min(ys), max(xs), max(ys), xs[0], ys[0])
    return b"\0" + header + b"".join(struct.pack("<2d", x, y) for x, y in nodes)


def zigzag(steps):
    """One clockwise ring a radian wide, back and forth a little higher each time, closed round
    its west side: no two of its edges cross."""
    rise = 0.5 / steps
    nodes = [(0.0 if k % 2 == 0 else 1.0, k * rise) for k in range(steps)]
    top = nodes[-1][1]
    nodes += [(-0.1, top), (-0.1, -0.1), (0.0, -0.1), nodes[0]]
    return nodes[::-1]


def squares(count):
    """count small square rings in rows, apart from each other, each clockwise."""
    side, step = 0.001, 0.002
    per_row = math.ceil(math.sqrt(count))
    nodes = []
    for k in range(count):
        x, y = (k % per_row) * step, (k // per_row) * step
        nodes += [(x, y), (x, y + side), (x + side, y + side), (x + side, y), (x, y)]
    return nodes


def main(argv):
    if len(argv) == 4 and argv[1] == "--zigzag":
        Path(argv[3]).write_bytes(fuzz_input(zigzag(int(argv[2]))))
        return
    folder = Path(argv[1]) if len(argv) > 1 else Path(__file__).parent / "regressions/geometry"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "zigzag-ring-40004-nodes").write_bytes(fuzz_input(zigzag(40000)))
    (folder / "squares-5000-apart").write_bytes(fuzz_input(squares(5000)))


if __name__ == "__main__":
    main(sys.argv)
