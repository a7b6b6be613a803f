#pragma once

#include "paradox/BlobFile.h"
#include "paradox/ParadoxField.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariantList>
#include <functional>
#include <memory>

namespace pevo::paradox {

// One Paradox table (.DB), read only: its header, field descriptors and data blocks, with the
// memo file of the same base name when there is one. A header that cannot be read throws a
// PevoError naming the file and what is wrong.
class ParadoxTable {
public:
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    QString fileName() const; // as found, e.g. "PEVO.DB"
    const QList<ParadoxField>& fields() const { return m_fields; }
    int codePage() const { return m_codePage; }
    qint64 recordCount() const { return m_recordCount; } // as the header says
    qint64 nextAutoIncrement() const { return m_autoIncrement; }
    bool hasBlobFields() const;
    QString blobFileName() const; // empty when the table has no memo file

    using Row = std::function<void(qint64 record, const QVariantList& values)>;
    using Fault = std::function<void(const ParadoxFault&)>;
    // Every record in the order of the block chain, numbered from 1. A record whose fields cannot
    // all be read is a fault and not passed on; a blob that cannot be read is a fault and comes as
    // null in a record passed on. Blobs of Memo and Formatted Memo fields come as text, others as
    // bytes.
    void read(const Row& row, const Fault& fault) const;

private:
    void readHeader();
    QVariant blob(const ParadoxField& f, const uchar* at, qint64 record, const Fault& fault) const;

    QFile m_file;
    const uchar* m_data = nullptr;
    qint64 m_size = 0;
    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_firstBlock = 0;
    int m_fileBlocks = 0;
    qint64 m_recordCount = 0;
    qint64 m_autoIncrement = 0;
    int m_codePage = 0;
    QList<ParadoxField> m_fields;
    mutable QStringDecoder m_text;
    std::unique_ptr<BlobFile> m_blobs;
};

} // namespace pevo::paradox
