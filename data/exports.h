#pragma once

#include "foundation/core/arrays.h"

#include <QString>

namespace corvane {

class TDataSource;

// Exports of the records of an open source. fields are field numbers (from 1) in the order of
// output; imageField is the field holding geometry blobs, 0 for none (a value that is no valid
// blob counts as no geometry). Every file is written under a temporary name and put in place of
// the old one only when the export is complete, so a failure leaves the previous files. Each
// export reports every record to the progress hook; a hook that answers False ends it early, and
// the files then hold the records written so far.

// Every record from the first: a line of the fields' texts joined by TAB, lines ended by CR LF,
// ANSI, no header and no quoting.
void ASCIIExport(TDataSource& ds, const QString& fileName, const TArrayOfInteger& fields);

// A MIF/MID pair, fileName's extension replaced by .MIF and .MID, of the records from the
// source's current position on; nothing for no fields. MID values are written in the format's
// own form whatever the locale: numbers with '.', dates as YYYYMMDD, texts in double quotes.
// Fields of kinds that MIF has no type for (BLOB) are left out of both files. EConvertError for
// an integer beyond 32 bits or a date outside the years 1 to 9999.
void MapInfoExport(TDataSource& ds, const QString& fileName, const TArrayOfInteger& fields,
                   int imageField);

// A shapefile of the records from the current position on, through the shapefile writer: one
// column per field, named by the upper-cased field name or, for a name longer than 10
// characters, K and the field number. The writer's errors pass on (a record whose geometry
// kind differs from the earlier ones, a value wider than its column).
void ESRIShapeExport2(TDataSource& ds, const QString& fileName, const TArrayOfInteger& fields,
                      int imageField);

// A gazetteer of every record whose name and description expressions give a text that is not
// empty, placed at the node of a point, the middle of a line or the box centre of an area
// ((0, 0) otherwise). ETLXParser for an expression that does not parse, before any file is made.
void GazetteerExport(TDataSource& ds, const QString& fileName, const QString& nameExprStr,
                     const QString& descrExprStr, int imageField);

} // namespace corvane
