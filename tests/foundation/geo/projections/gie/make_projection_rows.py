#!/usr/bin/env python3
"""Prints the rows of projections_test.cpp's tables from PROJ's `proj` (Debian proj-bin).

Each table names the PROJ operation on the unit sphere (or the WGS 84 ellipsoid in metres for
Gauss-Krüger, divided here by 6371007 m) that equals the projection with its parameters; a
false northing stands for the projections that put the central parallel at y = 0. Forward rows
come from `proj -f %.15f`, inverse rows from `proj -I -f %.15f`.
"""
import math
import subprocess

R_M = 6371007.0


def proj(args, points, inverse=False):
    cmd = ["proj", "-f", "%.15f"] + (["-I"] if inverse else []) + args.split()
    text = "\n".join("%.15f %.15f" % p for p in points)
    out = subprocess.run(cmd, input=text, capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.strip().split("\n"):
        a, b = line.split()
        rows.append((float(a), float(b)))
    return rows


def false_northing(args, lon0, lat0):
    """PROJ's y of the centre: the offset that brings it to y = 0."""
    return proj(args, [(lon0, lat0)])[0][1]


def emit(name, f0, l0, df, operation, scale, fwd, inv, halve_longitude=False):
    """One table: the projection's short name and parameters (degrees), the PROJ operation,
    then forward rows (lon, lat in degrees -> x, y in earth radii) and inverse rows."""
    print('    {"%s", %r, %r, %r, "%s",' % (name, f0, l0, df, operation))
    print("     {")
    if fwd:
        args = [(l0 + (lon - l0) / 2, lat) if halve_longitude else (lon, lat) for lon, lat in fwd]
        outs = proj(operation, args)
        for (lon, lat), (x, y) in zip(fwd, outs):
            if halve_longitude:
                x *= 2
            print("         {kFwd, %r, %r, %.15g, %.15g}," % (lon, lat, x / scale, y / scale))
    if inv:
        geos = proj(operation, [(x * scale, y * scale) for x, y in inv], inverse=True)
        for (x, y), (lon, lat) in zip(inv, geos):
            print("         {kInv, %r, %r, %.15g, %.15g}," % (x, y, lon, lat))
    print("     }},")


def main():
    s = "+R=1"
    emit("CylEqD", 30, 20, 0, f"+proj=eqc {s} +lat_ts=30 +lat_0=30 +lon_0=20", 1,
         [(25, 35), (-150, -60), (170, 89)], [(0.3, -0.2), (-2.5, 1.0)])
    emit("Stereo", 52, 19, 0, f"+proj=stere {s} +lat_0=52 +lon_0=19 +k_0=1", 1,
         [(21, 52.5), (0, 40), (100, 10)], [(0.1, -0.05), (-1.2, 1.5)])
    emit("AzimEqALambert", 52, 19, 0, f"+proj=laea {s} +lat_0=52 +lon_0=19", 1,
         [(21, 52.5), (-40, 10), (100, 10)], [(0.1, -0.05), (-0.9, 0.8)])
    emit("AzimEqALambert", 90, 0, 0, f"+proj=laea {s} +lat_0=90 +lon_0=0", 1,
         [(45, 60), (-120, 10)], [(0.3, -0.4)])
    emit("AzimEqD", -30, 140, 0, f"+proj=aeqd {s} +lat_0=-30 +lon_0=140", 1,
         [(150, -35), (100, 10), (-170, -70)], [(0.2, 0.3), (-1.0, -1.1)])
    emit("ConEqAAlbers", 45, -96, 20, f"+proj=aea {s} +lat_1=35 +lat_2=55 +lat_0=45 +lon_0=-96",
         1, [(-90, 40), (-120, 60), (-70, 20)], [(0.1, -0.1), (-0.4, 0.3)])
    emit("ConEqAAlbers", -30, 25, 10,
         f"+proj=aea {s} +lat_1=-35 +lat_2=-25 +lat_0=-30 +lon_0=25", 1,
         [(30, -20), (10, -45)], [(0.05, 0.1), (-0.2, -0.3)])
    emit("GaussKruger", 0, 19, 0,
         "+proj=tmerc +ellps=WGS84 +lat_0=0 +lon_0=19 +k_0=1 +units=m", R_M,
         [(21, 52), (19, 52), (15, 49.5), (23.5, -30)], [(0.01, 0.9), (-0.03, 0.5)])
    emit("Hammer", 0, 10, 0, f"+proj=hammer {s} +lon_0=10", 1,
         [(30, 40), (-150, -70), (-165, 0)], [(0.5, 0.4), (-2.0, -0.5)])
    # The oblique form is Lambert's azimuthal projection of (l0 + Δλ/2, φ) with x doubled.
    emit("Hammer", 40, 0, 0, f"+proj=laea {s} +lat_0=40 +lon_0=0", 1,
         [(15, 50), (-40, -10), (120, 60)], [], halve_longitude=True)
    yM = false_northing(f"+proj=merc {s} +lon_0=-60", -60, 40)
    emit("Mercator", 40, -60, 0, f"+proj=merc {s} +lon_0=-60 +y_0={-yM!r}", 1,
         [(-50, 45), (100, -80), (-60, 85)], [(0.4, -0.3), (-2.0, 1.2)])
    emit("MercatorOblique", 30, 20, 0,
         f"+proj=ob_tran +o_proj=merc +o_lat_p=60 +o_lon_p=90 +lon_0=110 {s}", 1,
         [(25, 35), (10, 20), (30, -10)], [(0.4, 0.5), (-0.2, -0.3)])
    emit("MercatorTrans", 10, 30, 0, f"+proj=tmerc {s} +lat_0=10 +lon_0=30 +k_0=1", 1,
         [(35, 20), (10, -40), (30, 80)], [(0.3, 0.2), (-0.5, -1.0)])
    yMi = false_northing(f"+proj=mill {s} +lon_0=0", 0, 20)
    emit("Miller", 20, 0, 0, f"+proj=mill {s} +lon_0=0 +y_0={-yMi!r}", 1,
         [(30, 50), (-170, -80)], [(1.0, 0.5), (-3.0, -1.9)])
    emit("Mollweide", 0, 0, 0, f"+proj=moll {s} +lon_0=0", 1,
         [(180, 0), (45, 60), (-100, -89.99), (10, 89.9999)], [(1.5, 1.0), (-0.1, -1.4)])
    yMo = false_northing(f"+proj=moll {s} +lon_0=10", 10, 45)
    emit("Mollweide", 45, 10, 0, f"+proj=moll {s} +lon_0=10 +y_0={-yMo!r}", 1,
         [(20, 50), (-150, -30)], [(0.5, 0.2), (-1.0, -1.5)])
    emit("Ortho", 52, 19, 0, f"+proj=ortho {s} +lat_0=52 +lon_0=19", 1,
         [(21, 52.5), (-20, 30), (90, 40)], [(0.3, -0.2), (-0.6, 0.7)])
    emit("Sinusoidal", 10, -30, 0, f"+proj=sinu {s} +lon_0=-30 +y_0={-math.radians(10)!r}", 1,
         [(-20, 30), (120, -70)], [(0.5, 0.3), (-1.2, -1.2)])


main()
