#include "paradox/ParadoxTable.h"

#include "errors/PevoError.h"
#include "paradox/FieldValues.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace pevo::paradox {

namespace {

constexpr int kBlockHeader = 6;
constexpr int kBlobTail = 10; // pointer, length and modifier after the leader kept in the record
constexpr int kDefaultCodePage = 437;

int word(const uchar* p) { return p[0] | (p[1] << 8); }
quint32 dword(const uchar* p)
{
    return quint32{p[0]} | (quint32{p[1]} << 8) | (quint32{p[2]} << 16) | (quint32{p[3]} << 24);
}

int fixedSize(FieldCode code, int declared)
{
    switch (code) {
    case FieldCode::Alpha:
    case FieldCode::Bytes:
        return declared;
    case FieldCode::Short:
        return 2;
    case FieldCode::Date:
    case FieldCode::Long:
    case FieldCode::Time:
    case FieldCode::AutoIncrement:
        return 4;
    case FieldCode::Money:
    case FieldCode::Number:
    case FieldCode::Timestamp:
        return 8;
    case FieldCode::Logical:
        return 1;
    case FieldCode::Bcd:
        return 17;
    default:
        return isBlob(code) ? declared : -1;
    }
}

// The memo file beside the table: same base name, ".MB" in any letter case.
QString blobPathBeside(const QString& tablePath)
{
    const QFileInfo info(tablePath);
    const QString wanted = info.completeBaseName() + QStringLiteral(".mb");
    for (const QString& name : QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.absoluteDir().filePath(name);
    return {};
}

} // namespace

ParadoxTable::ParadoxTable(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw PevoError(
            QStringLiteral("Unable to read %1: %2").arg(QDir::toNativeSeparators(path), m_file.errorString()));
    m_size = m_file.size();
    m_data = m_size > 0 ? m_file.map(0, m_size) : nullptr;
    readHeader();
    if (hasBlobFields()) {
        const QString blobPath = blobPathBeside(path);
        if (!blobPath.isEmpty())
            m_blobs = std::make_unique<BlobFile>(blobPath);
    }
}

ParadoxTable::~ParadoxTable() = default;

QString ParadoxTable::fileName() const { return QFileInfo(m_file.fileName()).fileName(); }

bool ParadoxTable::hasBlobFields() const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [](const ParadoxField& f) { return isBlob(f.code); });
}

QString ParadoxTable::blobFileName() const { return m_blobs && m_blobs->isOpen() ? m_blobs->fileName() : QString(); }

void ParadoxTable::readHeader()
{
    const auto refuse = [this](const QString& why) {
        throw PevoError(QStringLiteral("%1 is not a Paradox table that can be read: %2.").arg(fileName(), why));
    };
    if (m_data == nullptr || m_size < 0x78)
        refuse(QStringLiteral("the file is shorter than a table header"));
    m_recordSize = word(m_data);
    m_headerSize = word(m_data + 0x02);
    const int fileType = m_data[0x04];
    m_blockSize = m_data[0x05] * 1024;
    m_recordCount = dword(m_data + 0x06);
    m_fileBlocks = word(m_data + 0x0C);
    m_firstBlock = word(m_data + 0x0E);
    const int fieldCount = word(m_data + 0x21);
    const int version = m_data[0x39];
    m_autoIncrement = dword(m_data + 0x49);
    if (fileType != 0 && fileType != 2)
        refuse(QStringLiteral("it is an index or another kind of file (type %1), not a data table").arg(fileType));
    if (version < 3 || version > 12)
        refuse(QStringLiteral("its format version %1 is unknown").arg(version));
    // From version 4.0 on a longer header follows, with the code page; before it, none.
    const bool extended = version >= 5;
    const quint32 encryption = extended ? dword(m_data + 0x5C) : dword(m_data + 0x25);
    if (encryption != 0)
        refuse(QStringLiteral("it is protected by a password; remove the password in the old program first"));
    m_codePage = extended ? word(m_data + 0x6A) : 0;
    if (m_codePage == 0)
        m_codePage = kDefaultCodePage;
    m_text = codePageDecoder(m_codePage);
    if (!m_text.isValid())
        refuse(QStringLiteral("its code page %1 is not known on this computer").arg(m_codePage));
    if (m_recordSize <= 0 || m_blockSize == 0 || m_headerSize < 0x58 || m_headerSize > m_size || fieldCount <= 0)
        refuse(QStringLiteral("its header sizes are damaged"));

    qint64 at = extended ? 0x78 : 0x58;
    const qint64 namesAt = at + fieldCount * 2 + 4 + fieldCount * 4 + (version >= 12 ? 261 : 79);
    if (namesAt > m_headerSize)
        refuse(QStringLiteral("its field list does not fit its header"));
    int offset = 0;
    qint64 name = namesAt;
    for (int i = 0; i < fieldCount; ++i, at += 2) {
        ParadoxField f;
        f.code = static_cast<FieldCode>(m_data[at]);
        f.declared = m_data[at + 1];
        f.size = fixedSize(f.code, f.declared);
        if (f.size <= 0 || (isBlob(f.code) && f.size <= kBlobTail))
            refuse(QStringLiteral("field %1 has the unknown type code %2 or size %3")
                       .arg(i + 1)
                       .arg(m_data[at])
                       .arg(f.declared));
        f.offset = offset;
        offset += f.size;
        qint64 end = name;
        while (end < m_headerSize && m_data[end] != 0)
            ++end;
        if (end >= m_headerSize)
            refuse(QStringLiteral("the name of field %1 does not fit its header").arg(i + 1));
        f.name = m_text.decode(QByteArrayView(m_data + name, end - name));
        name = end + 1;
        m_fields << f;
    }
    if (offset != m_recordSize)
        refuse(QStringLiteral("its fields take %1 bytes, its records %2").arg(offset).arg(m_recordSize));
}

QVariant ParadoxTable::blob(const ParadoxField& f, const uchar* at, qint64 record, const Fault& fault) const
{
    const int leader = f.size - kBlobTail;
    const uchar* tail = at + leader;
    const quint32 pointer = dword(tail);
    const quint32 length = dword(tail + 4);
    const bool text = f.code == FieldCode::Memo || f.code == FieldCode::FormattedMemo;
    const auto value = [&](const QByteArray& bytes) -> QVariant {
        return text ? QVariant(QString(m_text.decode(bytes))) : QVariant(bytes);
    };
    if (length == 0)
        return {};
    if (pointer == 0) {
        if (length > static_cast<quint32>(leader)) {
            fault({fileName(), record, f.name,
                   QStringLiteral("the record claims %1 bytes but keeps only %2 and points nowhere")
                       .arg(length)
                       .arg(leader)});
            return {};
        }
        return value(QByteArray(reinterpret_cast<const char*>(at), length));
    }
    if (!m_blobs || !m_blobs->isOpen()) {
        fault({fileName(), record, f.name,
               QStringLiteral("its %1 bytes are kept in the memo file %2.MB, which is missing or cannot be read")
                   .arg(length)
                   .arg(QFileInfo(fileName()).completeBaseName())});
        return {};
    }
    QByteArray bytes;
    QString why;
    if (!m_blobs->read(pointer, length, &bytes, &why)) {
        fault({fileName(), record, f.name, why});
        return {};
    }
    // A memo's record keeps its first bytes; a blob that starts otherwise is not this record's.
    const qsizetype kept = qMin<qsizetype>(leader, bytes.size());
    if (text && kept > 0 && QByteArrayView(bytes).first(kept) != QByteArrayView(at, kept)) {
        fault({fileName(), record, f.name,
               QStringLiteral("the memo in %1 does not begin as the record's copy of its start")
                   .arg(m_blobs->fileName())});
        return {};
    }
    return value(bytes);
}

void ParadoxTable::read(const Row& row, const Fault& fault) const
{
    QSet<int> seen;
    qint64 record = 0;
    QVariantList values;
    for (int block = m_firstBlock; block != 0;) {
        const qint64 start = m_headerSize + qint64{block - 1} * m_blockSize;
        if (block < 0 || block > m_fileBlocks || start + kBlockHeader > m_size || seen.contains(block)) {
            fault({fileName(),
                   0,
                   {},
                   QStringLiteral("the chain of data blocks leads to block %1, which is missing or read "
                                  "before; the records after record %2 cannot be found")
                       .arg(block)
                       .arg(record)});
            break;
        }
        seen.insert(block);
        const uchar* head = m_data + start;
        const int next = word(head);
        const auto lastOffset = static_cast<qint16>(word(head + 4));
        const qint64 room = qMin<qint64>(m_blockSize, m_size - start) - kBlockHeader;
        if (lastOffset >= 0 && (lastOffset % m_recordSize != 0 || lastOffset + m_recordSize > room)) {
            fault({fileName(),
                   record + 1,
                   {},
                   QStringLiteral("data block %1 is damaged (its record count cannot be read); its records "
                                  "are left out")
                       .arg(block)});
            block = next;
            continue;
        }
        const int count = lastOffset < 0 ? 0 : lastOffset / m_recordSize + 1;
        for (int r = 0; r < count; ++r) {
            ++record;
            const uchar* at = head + kBlockHeader + qint64{r} * m_recordSize;
            values.clear();
            bool readable = true;
            for (const ParadoxField& f : m_fields) {
                if (isBlob(f.code)) {
                    values << blob(f, at + f.offset, record, fault);
                    continue;
                }
                QVariant v;
                QString why;
                if (!decodeFixed(f, QByteArrayView(at + f.offset, f.size), m_text, &v, &why)) {
                    fault({fileName(), record, f.name, why});
                    readable = false;
                }
                values << v;
            }
            if (readable)
                row(record, values);
        }
        block = next;
    }
    if (record != m_recordCount)
        fault({fileName(),
               0,
               {},
               QStringLiteral("the header counts %1 records, the data blocks hold %2").arg(m_recordCount).arg(record)});
}

} // namespace pevo::paradox
