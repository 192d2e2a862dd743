#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/errors.h"
#include "foundation/variant/variant.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace corvane {

class IDibSection;
class TStreamer;

// A TIFF file that cannot be read or written.
CORVANE_DECLARE_EXCEPTION(ETIFFError, Exception);

struct TTIFFHeader {
    uint8_t ByteOrder[2] = {0x49, 0x49};
    uint16_t Signature42 = 42;
    uint32_t IFDOffset = 0;
};

struct TTIFFDirectoryEntry {
    uint16_t Tag = 0;
    uint16_t FieldType = 0;
    uint32_t Count = 0;
    uint32_t ValOff = 0; // the value itself in its low-order bytes, or the offset of the values
};
using TArrayOfTTIFFDirectoryEntry = std::vector<TTIFFDirectoryEntry>;

struct TTIFFColorMapEntry {
    uint16_t R = 0;
    uint16_t G = 0;
    uint16_t B = 0;
};
using TTIFFColorMap = std::vector<TTIFFColorMapEntry>;

struct TGeoTIFFDirectoryEntry {
    uint32_t Key = 0;
    uint32_t TIFFTagLocation = 0; // 0: the value is ValOff; else the tag whose values hold it
    uint32_t Count = 0;
    uint32_t ValOff = 0;
};
using TArrayOfGeoTIFFDirectory = std::vector<TGeoTIFFDirectoryEntry>;

// GeoKeys 3074..3095 in turn.
struct TGeoTIFFProjectionInfo {
    TVariant Code, TransformMethod, LinearUnits, LinearUnitSize, StdParallel1, StdParallel2,
        NatOriginLong, NatOriginLat, FalseEasting, FalseNorthing, FalseOriginLong, FalseOriginLat,
        FalseOriginEasting, FalseOriginNorthing, CenterLong, CenterLat, CenterEasting,
        CenterNorthing, ScaleAtNatOrigin, ScaleAtCenter, AzimuthAngle, StraightVertPole;

    TGeoTIFFProjectionInfo();
    static constexpr int kCount = 22;
    TVariant& operator[](int i);
};

// One raster image as a baseline TIFF: little-endian, uncompressed, one strip, one directory.
// The pixels are read from the bitmap row by row when the file is written, never copied whole.
// An object is written once.
class TTIFF {
public:
    TTIFF();
    virtual ~TTIFF();

    static QString FieldTypeName(uint16_t FT);
    static bool FieldCanBeStoredLocally(uint16_t FT);

    // The bitmap must stay unchanged until the file is written. 16- and 32-bit bitmaps are
    // written as 24-bit RGB.
    void AssignDIBSection(const IDibSection& ADIB);
    double PixelSizeInMeters() const;
    // At stream position 0; ETIFFError when the file would pass the 4 GiB offsets of TIFF.
    void SaveToStreamer(TStreamer& S);
    // Written under a temporary name and put in place when complete.
    void Save(const QString& FileName);

    // The header and the directories of a file, not its pixels; ETIFFError for a file that is
    // not TIFF, whose directories point outside it, or whose values do not fit an int or, for
    // the strips, the file.
    void LoadHeader(const QString& FileName);
    virtual void ReadFromStreamer(TStreamer& S);
    QString Dir0AsText() const;

    const IDibSection* DIB = nullptr;
    bool MotorolaByteOrder = false;
    int32_t BitsPerPixel = 0;
    TArrayOfByte VOBuffer;
    int32_t VOPos = 0;
    TTIFFHeader Header;
    std::vector<TArrayOfTTIFFDirectoryEntry> Directory;
    int32_t PhotometricInterpretation = 0;
    int32_t Compression = 0;
    int32_t pxImageLength = 0;
    int32_t pxImageWidth = 0;
    int32_t ResolutionUnit = 0;
    int32_t SamplesPerPixel = 0;
    int32_t PlanarConfiguration = 0;
    int32_t RowsPerStrip = 0;
    double XResolution = 0;
    double YResolution = 0;
    QString ImageDescription;
    TArrayOfInteger BitsPerSample;
    std::vector<int64_t> StripOffsets;
    std::vector<int64_t> StripByteCounts;
    TTIFFColorMap ColorMap;

protected:
    virtual void WriteExtraTags(TStreamer& S);
    void AddEntry(uint16_t tag, uint16_t type, const std::vector<int64_t>& values);
    void AddDoubleEntry(uint16_t tag, const std::vector<double>& values);
    // The values of an entry of directory 0 read from the file (doubles hold every type).
    std::vector<double> EntryValues(TStreamer& S, const TTIFFDirectoryEntry& e) const;
    QString EntryText(TStreamer& S, const TTIFFDirectoryEntry& e) const;
    const TTIFFDirectoryEntry* FindEntry(uint16_t tag) const;

private:
    void WriteRows(TStreamer& S) const;
    int64_t RowBytes() const;
    std::vector<uint8_t> EntryBytes(TStreamer& S, const TTIFFDirectoryEntry& e) const;

    int m_sourceBits = 0;
};

// A TIFF with the GeoTIFF georeferencing: pixel scale, tie points and the GeoKeys.
class TGeoTIFF : public TTIFF {
public:
    TGeoTIFF();

    // A null value adds nothing. Integer types keep the value in the key, DOUBLE (12) appends it
    // to the double parameters in the order keys are added.
    void AddGeoKey(int32_t AKey, int32_t AType, const TVariant& AValue);
    void AssignProjectionInfo(const TGeoTIFFProjectionInfo& P) { Projection = P; }
    QString GeoDirAsText() const;
    static QString KeyClassName(int64_t AKey);

    void ReadFromStreamer(TStreamer& S) override;

    TArrayOfDouble GeoDoubleValues;
    TArrayOfInteger GeoHeader;
    TArrayOfGeoTIFFDirectory GeoDir;
    bool IsGeoTIFF = false;
    int32_t ModelType = 0;
    int32_t RasterType = 0;
    int32_t GeoCS = 0;
    int32_t ProjectedCS = 0;
    QString GeoCSCitation;
    QString ProjectedCSCitation;
    TArrayOfDouble PixelScale;
    TArrayOfDouble Tiepoints;
    TGeoTIFFProjectionInfo Projection;

protected:
    void WriteExtraTags(TStreamer& S) override;
};

} // namespace corvane
