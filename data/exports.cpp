/*
 * Writes the records of a data source to a tab-separated text file, a MIF/MID pair, a shapefile or
 * a gazetteer. Each export walks the source with GetNextRecord and steps a TProgressScope once per
 * record, stopping when Step answers false. Text output goes through TLineWriter, which encodes
 * lines, buffers them and hands them to a TSafeFileStream that is finished and then committed
 * after the loop. Geometry comes from the image field through GeometryOf, which gives nothing for
 * a value that is no valid blob. Only ASCIIExport and GazetteerExport rewind the source first.
 */
#include "data/exports.h"

#include "data/data_source.h"
#include "data/db_expression.h"
#include "data/gazetteer.h"
#include "data/stub_table.h"
#include "foundation/core/numeric.h"
#include "foundation/io/paths.h"
#include "foundation/io/safe_file_stream.h"
#include "foundation/jobs/progress.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_codec.h"
#include "graphics/geom_object.h"
#include "tables/shape_exporter.h"

#include <QDate>
#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

namespace corvane {

namespace {

// Lines are handed to the file in pieces of about this size.
constexpr qsizetype kFlushSize = 1 << 16;

// ANSI lines ended by CR LF, into a file that replaces the old one only when committed.
class TLineWriter {
public:
    // Nothing reaches the file before the first flush, and the old file is only replaced by
    // Commit, which must follow Finish.
    explicit TLineWriter(const QString& fileName) : m_file(fileName) {}

    void Line(QStringView text) {
        m_buffer += EncodeAnsi(text);
        EndLine();
    }
    // prefix, then x and y of p in degrees; numbers are ASCII, so they skip the code page.
    void Node(const char* prefix, const TDoublePoint& p) {
        m_buffer += prefix;
        // Points are held in radians and written in degrees; for example x = π/2 is written as 90.
        AppendAscii(FloatToStrDot(RadToDeg(p.x)));
        m_buffer += ' ';
        AppendAscii(FloatToStrDot(RadToDeg(p.y)));
        EndLine();
    }
    void Finish() {
        // The last partial buffer is written here; skipping Finish would lose every line since the
        // last flush.
        Flush();
        m_file.Finish();
    }
    void Commit() { m_file.Commit(); }

private:
    void AppendAscii(const QString& text) {
        // Each UTF-16 unit is cut to one byte, which holds only because the text is ASCII.
        for (QChar c : text)
            m_buffer += char(c.unicode());
    }
    void EndLine() {
        m_buffer += "\r\n";
        // The size is checked after each whole line, so the buffer may pass kFlushSize by up to
        // one line before it is written.
        if (m_buffer.size() >= kFlushSize)
            Flush();
    }
    void Flush() {
        m_file.WriteBuffer(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);
    }

    TSafeFileStream m_file;
    QByteArray m_buffer;
};

// The geometry of a value that holds a valid blob; nullptr otherwise.
std::unique_ptr<TGeomObject> GeometryOf(const TVariant& v) {
    return IsValidGeometryBlob(v) ? TGeomObject::CreateFromVariantGeom(v) : nullptr;
}

// The progress total of an export: the record count where the table knows it cheaply.
int ExportTotal(TDataSource& ds) {
    // Only a TQTLMTable gives a total; any other source reports 0.
    return dynamic_cast<TQTLMTable*>(&ds) ? ds.RecordCount() : 0;
}

TVariant ImageValue(TDataSource& ds, int imageField) {
    // Field number 0 means no image field; the Null it gives later becomes NONE or (0, 0).
    return imageField != 0 ? ds.GetFieldAsVariant(imageField) : TVariant::Null();
}

// MIF.

QString MifTypeName(uint16_t kind, int length) {
    // Text columns carry their length, so a 40-character field becomes CHAR (40). An empty result
    // tells MapInfoExport to leave the field out.
    switch (kind) {
    case kUniInteger:
        return QStringLiteral("INTEGER");
    case kUniNumber:
        return QStringLiteral("FLOAT");
    case kUniBool:
        return QStringLiteral("LOGICAL");
    case kUniDate:
        return QStringLiteral("DATE");
    case kUniText:
        return QStringLiteral("CHAR (%1)").arg(length);
    default:
        return QString();
    }
}

struct TMifColumn {
    int Field;
    uint16_t Kind;
    QString Name;
};

QString Quoted(const QString& text) {
    QString q = text;
    // Inner quotes are doubled, so a"b becomes "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString MidDate(double days) {
    // The years 1 to 9999, as far as the date type reaches.
    if (!(days > -693594.0 && days < 2958466.0))
        throw EConvertError(QStringLiteral("%1 is not a valid date").arg(FloatToStrDot(days)));
    // The value counts days from the code's base date, and the fraction (time of day) is cut
    // toward zero: 2.9 gives two days after it, -1.5 one day before it.
    return QDate(1899, 12, 30).addDays(qint64(std::trunc(days))).toString(u"yyyyMMdd");
}

QString MidValue(TDataSource& ds, const TMifColumn& c) {
    const TVariant v = ds.GetFieldAsVariant(c.Field);
    // A null or empty value gives an empty MID field, without quotes, for every kind.
    if (v.IsNull() || v.IsEmpty())
        return QString();
    switch (c.Kind) {
    case kUniInteger: {
        const int64_t i = TUnidata::Variant2Type(v, kUniInteger).IntValue();
        // MIF INTEGER is 32-bit, so a wider value raises EConvertError instead of being cut.
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            throw EConvertError(
                QStringLiteral("Value %1 does not fit column \"%2\" of type INTEGER")
                    .arg(i)
                    .arg(c.Name));
        return QString::number(i);
    }
    case kUniNumber: {
        const double x = TUnidata::Variant2Type(v, kUniNumber).DoubleValue();
        // NaN and infinities are written as an empty field.
        return std::isfinite(x) ? FloatToStrDot(x) : QString();
    }
    case kUniDate:
        return MidDate(TUnidata::Variant2Type(v, kUniDate).DoubleValue());
    case kUniBool:
        return TUnidata::Variant2Type(v, kUniBool).BoolValue() ? QStringLiteral("True")
                                                               : QStringLiteral("False");
    default:
        // Only kinds that MifTypeName accepts reach here, so this branch handles the text kind.
        return Quoted(TUnidata::Variant2Type(v, kUniText).StringValue());
    }
}

void WriteNodes(TLineWriter& w, const TDoublePoint* p, int count) {
    for (int i = 0; i < count; ++i)
        w.Node("", p[i]);
}

// Each part's node count and nodes; a line's connectors between parts are not written.
void WriteParts(TLineWriter& w, const TGeomObject& g) {
    const int parts = std::max(g.NoSub(), 1);
    const int32_t* sub = g.Sub();
    const TDoublePoint* p = g.cPoint();
    int at = 0;
    for (int s = 0; s < parts; ++s) {
        // Each part's count is clipped to the nodes left, so a sub count larger than the node list
        // cannot read past it.
        const int count = std::min(sub[s], g.NP() - at);
        w.Line(QString::number(count));
        WriteNodes(w, p + at, count);
        // For a line, one node after each part is skipped. With parts of 3 and 2 nodes in 6
        // points, nodes 0 to 2 are written, node 3 is skipped, and nodes 4 to 5 are written.
        at += count + (g.IsLine() ? 1 : 0);
    }
}

void WriteMifObject(TLineWriter& w, const TVariant& image) {
    const auto g = GeometryOf(image);
    // Writing NONE keeps one MIF object for each MID line even when there is no geometry.
    if (!g || g->IsBlank()) {
        w.Line(u"NONE");
        return;
    }
    const TDoublePoint* p = g->cPoint();
    switch (g->ImType()) {
    case kImPoint:
        w.Node("POINT ", p[0]);
        return;
    case kImLine:
        // A line of one part is written as a plain PLINE with all NP nodes and no part count.
        if (g->NoSub() <= 1) {
            w.Line(QStringLiteral("PLINE ") + QString::number(g->NP()));
            WriteNodes(w, p, g->NP());
        } else {
            w.Line(QStringLiteral("PLINE MULTIPLE ") + QString::number(g->NoSub()));
            WriteParts(w, *g);
        }
        return;
    case kImArea:
    case kImRect:
        // Regions report at least one polygon, matching the part count that WriteParts walks.
        w.Line(QStringLiteral("REGION ") + QString::number(std::max(g->NoSub(), 1)));
        WriteParts(w, *g);
        return;
    default:
        w.Line(u"NONE");
        return;
    }
}

// The gazetteer's place of a geometry.
TDoublePoint PlaceOf(const TVariant& image) {
    const auto g = GeometryOf(image);
    if (!g || g->IsBlank())
        return {0, 0};
    switch (g->ImType()) {
    case kImPoint:
        return g->cPoint()[0];
    case kImLine:
        // kImRect, unlike in MIF, falls to the default here and is placed at (0, 0).
        return g->cMidLineCenter();
    case kImArea:
        return g->cBoxCenter();
    default:
        return {0, 0};
    }
}

} // namespace

void ASCIIExport(TDataSource& ds, const QString& fileName, const TArrayOfInteger& fields) {
    TLineWriter w(fileName);
    TProgressScope progress(QStringLiteral("Eksport ASCII"), ExportTotal(ds));
    QString line;
    ds.SetToBegin();
    // count is the number of records done including this one, as Step expects.
    for (int count = 1; ds.GetNextRecord(); ++count) {
        line.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += u'\t';
            line += ds.GetFieldAsText(fields[i]);
        }
        w.Line(line);
        // A stop still reaches Finish and Commit, so the shortened file replaces the old one.
        if (!progress.Step(count))
            break;
    }
    w.Finish();
    w.Commit();
}

void MapInfoExport(TDataSource& ds, const QString& fileName, const TArrayOfInteger& fields,
                   int imageField) {
    // No fields means no files are created at all.
    if (fields.empty())
        return;
    std::vector<TMifColumn> columns;
    QStringList declarations;
    for (int f : fields) {
        const TMifColumn c{f, LegalUnitype(ds.FieldUnitype(f)), ds.GetFieldName(f)};
        const QString type = MifTypeName(c.Kind, ds.FieldLength(f));
        // A field without a MIF type is left out of both the declarations and the MID lines, so
        // the columns stay aligned.
        if (type.isEmpty())
            continue;
        columns.push_back(c);
        declarations << QStringLiteral("  ") + c.Name + u' ' + type;
    }
    const QString base = StripExtension(fileName);
    TLineWriter mid(base + QStringLiteral(".MID"));
    TLineWriter mif(base + QStringLiteral(".MIF"));
    TProgressScope progress(QStringLiteral("Eksport MIF/MID"), ExportTotal(ds));
    mif.Line(u"VERSION 300");
    mif.Line(u"CHARSET \"NEUTRAL\"");
    // Counts the kept columns, not the fields asked for.
    mif.Line(QStringLiteral("COLUMNS ") + QString::number(columns.size()));
    for (const QString& d : declarations)
        mif.Line(d);
    mif.Line(u"DATA");
    QString line;
    // There is no SetToBegin, so the export starts at the source's current record.
    for (int count = 1; ds.GetNextRecord(); ++count) {
        line.clear();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                line += u'\t';
            line += MidValue(ds, columns[i]);
        }
        mid.Line(line);
        // One object is written per MID line, keeping the two files paired record by record.
        WriteMifObject(mif, ImageValue(ds, imageField));
        if (!progress.Step(count))
            break;
    }
    // Both files are finished before either is committed, so a failure while finishing leaves both
    // old files in place.
    mif.Finish();
    mid.Finish();
    mif.Commit();
    mid.Commit();
}

void ESRIShapeExport2(TDataSource& ds, const QString& fileName, const TArrayOfInteger& fields,
                      int imageField) {
    TESRIShapeExporter w(fileName);
    TProgressScope progress(QStringLiteral("Eksport SHP"), ExportTotal(ds));
    auto* table = dynamic_cast<TQTLMTable*>(&ds);
    // The writer's column of each listed field; a storage type it has no field for gets none.
    std::vector<int32_t> columnOf;
    for (int f : fields) {
        QString name = ds.GetFieldName(f).toUpper();
        // dBase column names hold at most 10 characters; for example field 7 named DESCRIPTION1
        // becomes K7.
        if (name.size() > 10)
            name = u'K' + QString::number(f);
        const TExtUnitype storage = table ? TExtUnitype{table->FieldExtUnitype(f)}
                                          : TExtUnitype::Create(ds.FieldUnitype(f));
        const int32_t before = w.ColumnCount();
        w.AddColumn(name, storage, ds.FieldLength(f));
        // AddColumn may add no column for a storage type it cannot hold; the count before and
        // after shows this, and -1 marks the field as skipped.
        columnOf.push_back(w.ColumnCount() > before ? before : -1);
    }
    // All columns must be added before CreateOnDisk, and records only after it.
    w.CreateOnDisk();
    for (int count = 1; ds.GetNextRecord(); ++count) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (columnOf[i] >= 0)
                w.SetVData(columnOf[i], ds.GetFieldAsVariant(fields[i]));
        const TVariant image = ImageValue(ds, imageField);
        // A value that is no valid geometry blob is written as a record without geometry.
        w.SetImage(IsValidGeometryBlob(image) ? image : TVariant::Null());
        w.AppendRecord();
        if (!progress.Step(count))
            break;
    }
    w.Close();
}

void GazetteerExport(TDataSource& ds, const QString& fileName, const QString& nameExprStr,
                     const QString& descrExprStr, int imageField) {
    TDBExpression nameExpr(&ds);
    // Both expressions are parsed before the writer and progress exist, so a parse error stops
    // before any file work.
    nameExpr.Parse(nameExprStr, false);
    TDBExpression descrExpr(&ds);
    descrExpr.Parse(descrExprStr, false);
    TGazetteerWriter writer;
    // The total counts each record twice while each record is one step, so a whole export
    // reports half of it; a watcher must not wait for the total.
    TProgressScope progress(QStringLiteral("Eksport do gazetera"), 2 * int64_t(ExportTotal(ds)));
    ds.SetToBegin();
    for (int count = 1; ds.GetNextRecord(); ++count) {
        TGazetteerItem item;
        item.Name = nameExpr.AsText();
        // The description is evaluated only when the name is not empty; a record lacking either is
        // skipped but still counted for progress.
        item.Descr = item.Name.isEmpty() ? QString() : descrExpr.AsText();
        if (!item.Descr.isEmpty()) {
            item.GeoPos = PlaceOf(ImageValue(ds, imageField));
            writer.Add(item);
        }
        if (!progress.Step(count))
            break;
    }
    // Sorting and saving also follow an early stop, so a partial gazetteer is written.
    writer.Sort();
    writer.SaveToFile(fileName);
}

} // namespace corvane
