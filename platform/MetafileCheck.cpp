#include "platform/MetafileCheck.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace plat {

namespace {

// A run of bytes whose fields are read little-endian, every read checked against its length.
class Bytes {
public:
    explicit Bytes(QByteArrayView b) : m_b(b) {}
    quint64 size() const { return quint64(m_b.size()); }
    // True when `count` bytes from `at` lie inside (sums in 64 bits: no wrap).
    bool holds(quint64 at, quint64 count) const { return at <= size() && count <= size() - at; }
    quint32 u32(quint64 at) const { return holds(at, 4) ? qFromLittleEndian<quint32>(m_b.data() + at) : 0; }
    quint16 u16(quint64 at) const { return holds(at, 2) ? qFromLittleEndian<quint16>(m_b.data() + at) : 0; }
    qint32 s32(quint64 at) const { return qint32(u32(at)); }
    quint8 u8(quint64 at) const { return holds(at, 1) ? quint8(m_b[qsizetype(at)]) : 0; }
    Bytes part(quint64 at, quint64 count) const
    {
        return holds(at, count) ? Bytes(m_b.sliced(qsizetype(at), qsizetype(count))) : Bytes({});
    }

private:
    QByteArrayView m_b;
};

// ---------------------------------------------------------------------------------------------
// Device-independent bitmaps, as both converters decode them.
constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5;
// The EMF converter refuses wider or taller bitmaps; WMF coordinates are 16-bit.
constexpr qint64 MaxEmfBitmapSide = 4096;
constexpr qint64 MaxWmfBitmapSide = 32767;

bool validBitCount(quint32 bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Every pixel of a palette bitmap names an entry of its colour table: the decoders index the
// table with the pixel without a check.
bool pixelsInPalette(const Bytes& bits, quint64 width, quint64 rows, quint32 bitCount, quint64 colours)
{
    if (colours >= (quint64(1) << bitCount))
        return true;
    const quint64 stride = (width * bitCount + 31) / 32 * 4;
    for (quint64 row = 0; row < rows; ++row)
        for (quint64 x = 0; x < width; ++x) {
            const quint64 bit = x * bitCount;
            const quint8 byte = bits.u8(row * stride + bit / 8);
            const quint32 index = (byte >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
            if (index >= colours)
                return false;
        }
    return true;
}

// The pixel rows of an uncompressed bitmap of the given header fit in the bits.
bool rowsFit(qint64 width, qint64 height, quint32 bitCount, quint64 available, qint64 maxSide, quint64& rows)
{
    if (!validBitCount(bitCount) || width < 1 || height == 0 || width > maxSide || height > maxSide
        || height < -maxSide)
        return false;
    rows = quint64(height < 0 ? -height : height);
    const quint64 stride = (quint64(width) * bitCount + 31) / 32 * 4;
    return stride * rows <= available;
}

// A bitmap of an EMF record: its header (BITMAPINFO) and its bits, both inside the record.
bool emfBitmapOk(const Bytes& rec, quint32 offBmi, quint32 cbBmi, quint32 offBits, quint32 cbBits)
{
    if (cbBmi < 40 || !rec.holds(offBmi, cbBmi) || !rec.holds(offBits, cbBits))
        return false;
    const Bytes bmi = rec.part(offBmi, cbBmi);
    const quint32 headerSize = bmi.u32(0);
    if (headerSize < 40 || headerSize > cbBmi)
        return false;
    const qint64 width = bmi.s32(4), height = bmi.s32(8);
    const quint32 bitCount = bmi.u16(14), compression = bmi.u32(16), used = bmi.u32(32);
    // JPEG and PNG bits are passed on whole; run-length bitmaps are refused (the converter
    // cannot decode them without reading past what it decoded).
    if (compression == BI_JPEG || compression == BI_PNG)
        return cbBits > 0;
    if (compression != BI_RGB && compression != BI_BITFIELDS)
        return false;
    quint64 rows = 0;
    if (!rowsFit(width, height, bitCount, cbBits, MaxEmfBitmapSide, rows))
        return false;
    if (compression == BI_RGB && bitCount <= 8) {
        // The converter's table: the colours used, else all that the depth can name, at most
        // one per pixel; it reads the table right after the 40-byte header.
        quint64 colours = used;
        if (colours == 0)
            colours = std::min<quint64>(quint64(1) << bitCount, quint64(width) * rows);
        if (40 + 4 * colours > cbBmi)
            return false;
        return pixelsInPalette(rec.part(offBits, cbBits), quint64(width), rows, bitCount, colours);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// EMF records (type numbers and layouts of the Windows enhanced metafile format).
enum : quint32 {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_EOF = 14,
    EMR_POLYDRAW = 56,
    EMR_COMMENT = 70,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_SMALLTEXTOUT = 108,
    EMR_ALPHABLEND = 114,
};

// The fixed part of each record type, in bytes (0: no fixed part beyond type and size).
quint32 emfFixedSize(quint32 type)
{
    static constexpr std::uint16_t sizes[] = {
        0,                                             // 0
        88, 28, 28, 28, 28, 28, 32, 32, 16, 16,        // 1..10
        16, 16, 16, 20, 20, 12, 12, 12, 12, 12,        // 11..20
        12, 12, 32, 12, 12, 16, 16, 8, 24, 24,         // 21..30
        24, 24, 8, 12, 32, 36, 12, 28, 24, 12,         // 31..40
        28, 24, 24, 32, 40, 40, 40, 12, 16, 20,        // 41..50
        16, 8, 24, 16, 40, 28, 12, 12, 8, 8,           // 51..60
        8, 24, 24, 24, 8, 8, 12, 8, 0, 12,             // 61..70
        32, 40, 28, 28, 16, 100, 108, 128, 140, 76,    // 71..80
        80, 104, 56, 56, 28, 28, 28, 28, 28, 32,       // 81..90
        32, 28, 32, 32, 52, 40, 40, 12, 12, 12,        // 91..100
        12, 0, 0, 48, 0, 0, 0, 36, 0, 0,               // 101..110
        0, 0, 0, 108, 12, 108, 0, 36, 0, 0,            // 111..120
        0, 0,                                          // 121..122
    };
    return type < std::size(sizes) ? sizes[type] : 0;
}

// Several polygons: their point counts (4 bytes each), which add up to the points that follow.
bool polyPolyOk(const Bytes& rec, quint32 pointSize)
{
    const quint64 polys = rec.u32(24), points = rec.u32(28);
    if (!rec.holds(32, 4 * polys + pointSize * points))
        return false;
    quint64 sum = 0;
    for (quint64 i = 0; i < polys; ++i)
        sum += rec.u32(32 + 4 * i);
    return sum == points;
}

bool emfHeaderOk(const Bytes& rec, quint64 fileSize)
{
    if (rec.u32(40) != 0x464D4520u)   // " EMF"
        return false;
    // The converter takes the bounds' width and height as 32-bit differences.
    const qint64 width = qint64(rec.s32(16)) - rec.s32(8), height = qint64(rec.s32(20)) - rec.s32(12);
    if (width != qint32(width) || height != qint32(height))
        return false;
    const quint64 bytes = rec.u32(48), records = rec.u32(52);
    // The file holds what the header claims, and at least a header and an end record.
    if (bytes < rec.size() || bytes > fileSize || records < 2 || records > bytes / 8)
        return false;
    const quint64 count = rec.u32(60), offset = rec.u32(64);
    if (offset != 0) {
        // The description lies inside the header record, and the converter measures its first
        // text up to a nul: one must follow within the record.
        if (offset < 88 || count == 0 || !rec.holds(offset, 2 * count))
            return false;
        bool nul = false;
        for (quint64 at = offset; at + 2 <= rec.size() && !nul; at += 2)
            nul = rec.u16(at) == 0;
        if (!nul)
            return false;
    }
    return true;
}

// A box's edges, whose sums and differences the converter takes in 32 bits.
bool boxOk(const Bytes& rec, quint64 at)
{
    for (quint64 i = 0; i < 4; ++i)
        if (std::abs(qint64(rec.s32(at + 4 * i))) > (qint64(1) << 30))
            return false;
    return true;
}

bool emfRecordOk(quint32 type, const Bytes& rec)
{
    if (rec.size() < emfFixedSize(type))
        return false;
    switch (type) {
    case 42: case 43: case 44:   // ellipse, rectangle, rounded rectangle
    case 45: case 46: case 47: case 55:   // arc, chord, pie, arc-to
        return boxOk(rec, 8);
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        // The converter reads the first point whatever the count.
        if (rec.u32(24) == 0)
            return false;
        [[fallthrough]];
    case 3: case 4: case 5: case EMR_POLYLINETO:
    case 86: case 87: case 88: case EMR_POLYLINETO16:
        return rec.holds(28, quint64(type >= EMR_POLYBEZIER16 ? 4 : 8) * rec.u32(24));
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
        return polyPolyOk(rec, 8);
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        return polyPolyOk(rec, 4);
    case EMR_POLYDRAW:
        return rec.holds(28, 9 * quint64(rec.u32(24)));
    case EMR_POLYDRAW16:
        return rec.holds(28, 5 * quint64(rec.u32(24)));
    case EMR_COMMENT: {
        const quint32 data = rec.u32(8);
        if (!rec.holds(12, data))
            return false;
        // Public and spool comments carry a second identifier.
        const quint32 ident = rec.u32(12);
        return data < 4 || (ident != 0x43494447u && ident != 0) || data >= 8;
    }
    case EMR_BITBLT:
        // Without bits the record paints with the brush.
        return rec.u32(96) == 0 || emfBitmapOk(rec, rec.u32(84), rec.u32(88), rec.u32(92), rec.u32(96));
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
        return emfBitmapOk(rec, rec.u32(84), rec.u32(88), rec.u32(92), rec.u32(96));
    case EMR_STRETCHDIBITS:
        return emfBitmapOk(rec, rec.u32(48), rec.u32(52), rec.u32(56), rec.u32(60));
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        return emfBitmapOk(rec, rec.u32(16), rec.u32(20), rec.u32(24), rec.u32(28));
    case EMR_EXTCREATEPEN:
        return rec.holds(52, 4 * quint64(rec.u32(48)));
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
        // Text given as glyph indices: the converter maps them back to characters through a
        // table of the font that it reads before checking the index, and fills past for some
        // installed fonts. It never gets such text.
        if (rec.u32(52) & 0x0010)
            return false;
        const quint64 chars = rec.u32(44), offset = rec.u32(48);
        return rec.holds(offset, chars * (type == EMR_EXTTEXTOUTW ? 2 : 1));
    }
    case EMR_SMALLTEXTOUT: {
        const quint32 options = rec.u32(20);
        const quint64 chars = rec.u32(16);
        const quint64 text = 36 + ((options & 0x0100) ? 0 : 16);   // no rectangle
        return rec.holds(text, chars * ((options & 0x0200) ? 1 : 2));   // 8-bit characters
    }
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// WMF records (function numbers of the Windows metafile format).
enum : quint16 {
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// A bitmap of a WMF record, from its header to the end of the record.
bool wmfBitmapOk(const Bytes& dib)
{
    const quint32 headerSize = dib.u32(0);
    qint64 width = 0, height = 0;
    quint32 bitCount = 0, compression = BI_RGB;
    quint64 colours = 0, entry = 4;
    if (headerSize == 12) {   // core header
        width = dib.u16(4);
        height = dib.u16(6);
        bitCount = dib.u16(10);
        entry = 3;
        colours = bitCount <= 8 ? quint64(1) << std::min(bitCount, 8u) : 0;
    } else if (headerSize >= 40) {
        width = dib.s32(4);
        height = dib.s32(8);
        bitCount = dib.u16(14);
        compression = dib.u32(16);
        colours = dib.u32(32);
        if (colours == 0 && bitCount <= 8)
            colours = quint64(1) << std::min(bitCount, 8u);
    } else {
        return false;
    }
    // Three colour masks follow a 40-byte header; larger headers hold them.
    const quint64 masks = compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0;
    const quint64 bitsAt = quint64(headerSize) + entry * colours + masks;
    if (bitsAt > dib.size())
        return false;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        // The player decodes runs itself; the picture it allocates is bounded by what runs of at
        // most 255 pixels in two bytes can fill.
        if (bitCount != (compression == BI_RLE8 ? 8u : 4u) || width < 1 || height < 1 || width > MaxWmfBitmapSide
            || height > MaxWmfBitmapSide)
            return false;
        return quint64(width) * quint64(height) <= 128 * (dib.size() - bitsAt);
    }
    if (compression != BI_RGB && compression != BI_BITFIELDS)
        return false;
    quint64 rows = 0;
    if (!rowsFit(width, height, bitCount, dib.size() - bitsAt, MaxWmfBitmapSide, rows))
        return false;
    if (bitCount <= 8)
        return pixelsInPalette(dib.part(bitsAt, dib.size() - bitsAt), quint64(width), rows, bitCount, colours);
    return true;
}

// `params` holds the record's parameters (after size and function), `words` of them.
bool wmfRecordOk(quint16 function, const Bytes& params)
{
    const quint64 words = params.size() / 2;
    auto bitmapFrom = [&](quint64 word) { return wmfBitmapOk(params.part(2 * word, 2 * (words - word))); };
    switch (function) {
    case META_POLYGON:
    case META_POLYLINE:
        return words >= 1 && 1 + 2 * quint64(params.u16(0)) <= words;
    case META_POLYPOLYGON: {
        const quint64 polys = params.u16(0);
        if (words < 1 + polys)
            return false;
        quint64 points = 0;
        for (quint64 i = 0; i < polys; ++i)
            points += params.u16(2 + 2 * i);
        return 1 + polys + 2 * points <= words;
    }
    case META_TEXTOUT:   // length, text padded to a word, y, x
        return words >= 1 && 1 + (quint64(params.u16(0)) + 1) / 2 + 2 <= words;
    case META_EXTTEXTOUT: {   // y, x, length, options, [rectangle], text
        if (words < 4)
            return false;
        const quint64 rect = (params.u16(6) & 0x0006) ? 4 : 0;   // opaque or clipped
        return 4 + rect + (quint64(params.u16(4)) + 1) / 2 <= words;
    }
    case META_CREATEFONTINDIRECT:
        return words >= 9;
    case META_DIBBITBLT:
        return words == 9 || (words > 8 && bitmapFrom(8));   // 9 words: no bitmap
    case META_DIBSTRETCHBLT:
        return words == 10 || (words > 10 && bitmapFrom(10));
    case META_SETDIBTODEV:
        return words > 9 && bitmapFrom(9);
    case META_STRETCHDIB:
        return words > 11 && bitmapFrom(11);
    case META_DIBCREATEPATTERNBRUSH:
        return words > 2 && bitmapFrom(2);
    default:
        return true;
    }
}

} // namespace

QByteArrayView checkedEmf(QByteArrayView bytes)
{
    const Bytes file(bytes);
    if (file.size() < 88 || file.u32(0) != EMR_HEADER)
        return {};
    // The records up to the size the header gives (checked against the file below).
    const quint64 limit = std::min<quint64>(file.u32(48), file.size());
    quint64 at = 0;
    for (quint64 n = 0;; ++n) {
        if (!file.holds(at, 8) || at + 8 > limit)
            return {};
        const quint32 type = file.u32(at), size = file.u32(at + 4);
        if (size < 8 || size % 4 != 0 || at + size > limit)
            return {};
        if ((n == 0) != (type == EMR_HEADER))
            return {};
        const Bytes rec = file.part(at, size);
        if (n == 0 && !emfHeaderOk(rec, file.size()))
            return {};
        if (!emfRecordOk(type, rec))
            return {};
        at += size;
        if (type == EMR_EOF)
            return bytes.first(qsizetype(at));
    }
}

QByteArrayView checkedWmf(QByteArrayView bytes)
{
    const Bytes file(bytes);
    const quint64 header = file.u32(0) == 0x9AC6CDD7u ? 22 : 0;   // placeable header first
    if (!file.holds(header, 18))
        return {};
    const quint16 type = file.u16(header), headerWords = file.u16(header + 2), version = file.u16(header + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return {};
    const quint64 fileWords = file.u32(header + 6), maxRecord = file.u32(header + 12);
    if (2 * fileWords > file.size() - header)
        return {};
    quint64 at = header + 18, largest = 0;
    for (;;) {
        if (!file.holds(at, 6))
            return {};
        const quint64 words = file.u32(at);
        const quint16 function = file.u16(at + 4);
        if (words < 3 || !file.holds(at, 2 * words))
            return {};
        largest = std::max(largest, words);
        if (!wmfRecordOk(function, file.part(at + 6, 2 * words - 6)))
            return {};
        at += 2 * words;
        if (words == 3 && function == 0)
            break;
    }
    // The player allocates a buffer of the largest record's size given by the header.
    if (maxRecord < largest || 2 * maxRecord > at)
        return {};
    return bytes.first(qsizetype(at));
}

} // namespace plat
