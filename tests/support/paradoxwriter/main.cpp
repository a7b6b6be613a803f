// paradox-fixture-writer TABLE.json OUT.DB [OUT.MB]
// Writes one Paradox table through pxlib from a description:
//   {"codepage": 850, "fields": [{"name": "KEY", "type": "A", "size": 10}, ...],
//    "rows": [["abc", 12, ...], ...]}
// Types: A alpha, S short, I long, N number, $ money, D date (yyyy-MM-dd), T time (HH:mm:ss.zzz),
// L logical, + autoincrement, # BCD (size = digits after the point, value as text),
// M memo, F formatted memo, B binary blob (value in base64); size of a blob field = bytes kept in
// the record. Text is given in UTF-8 and written in the table's code page.
extern "C" {
#include <paradox.h>
}

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct WrittenField {
    QByteArray name;
    char type = 0;
    int size = 0;
};

char typeCode(const QString& t)
{
    static const std::pair<const char*, char> codes[] = {
        {"A", pxfAlpha},    {"S", pxfShort},       {"I", pxfLong},    {"N", pxfNumber},  {"$", pxfCurrency},
        {"D", pxfDate},     {"T", pxfTime},        {"L", pxfLogical}, {"+", pxfAutoInc}, {"#", pxfBCD},
        {"M", pxfMemoBLOb}, {"F", pxfFmtMemoBLOb}, {"B", pxfBLOb}};
    for (const auto& [name, code] : codes)
        if (t == QLatin1String(name))
            return code;
    return 0;
}

int fixedSize(char type, int size)
{
    switch (type) {
    case pxfShort:
        return 2;
    case pxfLong:
    case pxfDate:
    case pxfTime:
    case pxfAutoInc:
        return 4;
    case pxfNumber:
    case pxfCurrency:
        return 8;
    case pxfLogical:
        return 1;
    case pxfBCD:
        return 17;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
        return size + 10;
    default:
        return size;
    }
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "paradox-fixture-writer: %s\n", qPrintable(why));
    std::exit(1);
}

QByteArray inCodePage(const QString& text, int codePage)
{
    QStringEncoder enc(QStringLiteral("IBM%1").arg(codePage).toLatin1().constData());
    if (!enc.isValid())
        enc = QStringEncoder(QStringLiteral("windows-%1").arg(codePage).toLatin1().constData());
    if (!enc.isValid())
        fail(QStringLiteral("no encoder for code page %1").arg(codePage));
    return enc.encode(text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        fail(QStringLiteral("usage: paradox-fixture-writer TABLE.json OUT.DB [OUT.MB]"));
    QFile descriptionFile(QString::fromLocal8Bit(argv[1]));
    if (!descriptionFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(descriptionFile.fileName()));
    const QJsonObject description = QJsonDocument::fromJson(descriptionFile.readAll()).object();
    const int codePage = description.value(QStringLiteral("codepage")).toInt(1252);

    std::vector<WrittenField> written;
    for (const auto& f : description.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject o = f.toObject();
        WrittenField s{o.value(QStringLiteral("name")).toString().toLatin1(),
                       typeCode(o.value(QStringLiteral("type")).toString()), o.value(QStringLiteral("size")).toInt()};
        if (s.type == 0)
            fail(QStringLiteral("unknown type of field %1").arg(QString::fromLatin1(s.name)));
        written.push_back(s);
    }
    std::vector<pxfield_t> fields(written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        fields[i].px_fname = written[i].name.data();
        fields[i].px_ftype = written[i].type;
        fields[i].px_flen = fixedSize(written[i].type, written[i].size);
        fields[i].px_fdc = written[i].type == pxfBCD ? written[i].size : 0;
    }
    // pxlib frees the field list with the document.
    auto* owned = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        owned[i] = fields[i];
        owned[i].px_fname = strdup(fields[i].px_fname);
    }

    pxdoc_t* doc = PX_new();
    if (PX_create_file(doc, owned, static_cast<int>(fields.size()), argv[2], pxfFileTypNonIndexDB) < 0)
        fail(QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(argv[2])));
    doc->px_head->px_doscodepage = codePage;
    if (argc > 3 && PX_set_blob_file(doc, argv[3]) < 0)
        fail(QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(argv[3])));

    std::vector<QByteArray> keep; // the bytes each value points at, until the record is written
    keep.reserve(written.size());
    for (const auto& r : description.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray row = r.toArray();
        keep.clear();
        std::vector<pxval_t*> vals(written.size());
        for (size_t i = 0; i < written.size(); ++i) {
            MAKE_PXVAL(doc, vals[i]);
            pxval_t* v = vals[i];
            v->type = written[i].type;
            const QJsonValue value = row.at(static_cast<qsizetype>(i));
            v->isnull = value.isNull() || value.isUndefined();
            if (v->isnull)
                continue;
            QByteArray bytes;
            switch (written[i].type) {
            case pxfAlpha:
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb:
                bytes = inCodePage(value.toString(), codePage);
                break;
            case pxfBLOb:
                bytes = QByteArray::fromBase64(value.toString().toLatin1());
                break;
            case pxfBCD:
                bytes = value.toString().toLatin1();
                break;
            case pxfDate: {
                const QDate d = QDate::fromString(value.toString(), Qt::ISODate);
                v->value.lval = PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425;
                continue;
            }
            case pxfTime:
                v->value.lval = QTime(0, 0).msecsTo(QTime::fromString(value.toString(), Qt::ISODateWithMs));
                continue;
            case pxfLogical:
                v->value.lval = value.toBool() ? 1 : 0;
                continue;
            case pxfNumber:
            case pxfCurrency:
                v->value.dval = value.toDouble();
                continue;
            default:
                v->value.lval = static_cast<long>(value.toDouble());
                continue;
            }
            keep.push_back(bytes);
            v->value.str.val = keep.back().data();
            v->value.str.len = static_cast<int>(keep.back().size());
        }
        if (PX_insert_record(doc, vals.data()) < 0)
            fail(QStringLiteral("pxlib refused a record"));
        for (pxval_t* v : vals)
            doc->free(doc, v);
    }
    PX_close(doc);
    PX_delete(doc);
    return 0;
}
