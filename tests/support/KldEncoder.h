#pragma once
// A test-side encoder and decoder of *.KLD job files, written apart from the program's own
// serializer so that each checks the other. A job is described as JSON:
//   { "version": 48271,
//     "header":    { "MargeH": 10, "Cartouche1": "text", ... },
//     "cartouche": { "FichierLogo": "LOGODEF.BMP", "LogoSuppl": "<base64>", ... },
//     "tests":     [ { "NumEssai": "1", "Mesures": ["12.5=1"], "Impulsions": ["<base64>"] } ] }
// Texts are JSON strings (Windows-1252 in the file), picture bytes and impulse records base64,
// date-times the stored doubles, Booleans true/false. The field names are the program's.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kld {

enum class Kind {
    Text,        // int32 length + scrambled Windows-1252 bytes
    Bytes,       // int32 length + bytes as they are (pictures)
    TextList,    // int16 count + scrambled texts
    ByteList,    // int16 count + plain byte strings (impulse records)
    U8,
    Bool,
    U16,
    I32,
    F32,
    F64,
};

struct Item {
    const char* name;
    Kind kind;
    int since;   // first file version holding the item
};

enum class Section { Header, Cartouche, Test };

// The items of one section in file order.
const std::vector<Item>& items(Section section);

// Bytes of the job described by json, laid out for the given version (items of later versions
// left out). Missing JSON fields are written as zero / empty. The trailer is the int32 0.
QByteArray encode(const QJsonObject& json, int version);
// Decodes every stored item of a job file (no conversion, nothing added); throws
// std::runtime_error on a truncated or unknown file.
QJsonObject decode(const QByteArray& file);

// Scramble with the shared table, written here once more on purpose.
QByteArray scrambleBytes(const QByteArray& plain);

// Little helpers for hand-made golden bytes.
QByteArray le16(std::uint16_t v);
QByteArray le32(std::int32_t v);
QByteArray le64(double v);

} // namespace kld
