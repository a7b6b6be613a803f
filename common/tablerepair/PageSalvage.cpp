#include "tablerepair/PageSalvage.h"

#include <QMap>
#include <QSet>

#include <cstring>

// The layout read here is the documented SQLite database file format: a 100-byte header on page 1,
// b-tree pages (types 2, 5, 10, 13), overflow chains and the free list.
namespace pevo {

namespace {

const QByteArray kMagic("SQLite format 3\0", 16);
constexpr uchar kInteriorTable = 5;
constexpr uchar kLeafTable = 13;
constexpr uchar kInteriorIndex = 2;
constexpr uchar kLeafIndex = 10;
constexpr int kMaxDepth = 40; // far deeper than any b-tree of a file this size

quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
int be16(const uchar* p) { return p[0] << 8 | p[1]; }

// A varint of at most 9 bytes that must end before `end`; 0 bytes read when it does not.
int varint(const uchar* p, const uchar* end, qint64* out)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return 0;
        if (i == 8) {
            v = (v << 8) | p[i];
            *out = qint64(v);
            return 9;
        }
        v = (v << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) {
            *out = qint64(v);
            return i + 1;
        }
    }
    return 0;
}

class File {
public:
    File(const QByteArray& bytes, const std::function<bool()>& cancel) : m_cancel(cancel)
    {
        const bool magic = bytes.startsWith(kMagic);
        m_pageSize = chosenPageSize(bytes, magic);
        if (m_pageSize == 0)
            return;
        m_reserved = magic ? uchar(bytes.at(20)) : 0;
        if (m_pageSize - m_reserved < 480)
            m_reserved = 0;
        // A file cut inside its last page reads as if the rest were zeros.
        m_data = bytes;
        const qint64 rest = m_data.size() % m_pageSize;
        if (rest)
            m_data.append(QByteArray(m_pageSize - rest, '\0'));
        m_pages = m_data.size() / m_pageSize;
        if (magic && bytes.size() >= 100) {
            const int encoding = int(be32(reinterpret_cast<const uchar*>(bytes.constData()) + 56));
            m_utf16 = encoding == 2 || encoding == 3 ? encoding : 0;
            freeList(be32(reinterpret_cast<const uchar*>(bytes.constData()) + 32));
        }
    }

    int pageSize() const { return m_pageSize; }

    PageScan scan(const QString& table)
    {
        PageScan out;
        out.pageSize = m_pageSize;
        if (!m_pageSize)
            return out;
        // The schema: the tree under page 1, and any page elsewhere holding only schema records.
        QList<QVariantList> schema;
        walk(1, m_schemaPages, nullptr);
        for (qint64 no = 1; no <= m_pages; ++no) {
            if (m_free.contains(no) || pageType(no) != kLeafTable)
                continue;
            QList<PageRow> rows;
            decodeLeaf(no, &rows, nullptr);
            bool allSchema = !rows.isEmpty();
            for (const PageRow& r : rows)
                allSchema = allSchema && isSchemaRecord(r.values);
            if (allSchema || m_schemaPages.contains(no)) {
                m_schemaPages.insert(no);
                for (const PageRow& r : rows)
                    if (isSchemaRecord(r.values))
                        schema << r.values;
            }
        }
        qint64 root = 0;
        QSet<QString> tableNames{table.toLower()};
        for (const QVariantList& s : schema) {
            const QString type = s[0].toString(), name = s[1].toString(), owner = s[2].toString();
            if (type == QLatin1String("table"))
                tableNames.insert(name.toLower());
            if (type == QLatin1String("table") && name.compare(table, Qt::CaseInsensitive) == 0 && !root) {
                root = s[3].toLongLong();
                out.createSql = s[4].toString();
            } else if (type == QLatin1String("table") && name == QLatin1String("sqlite_sequence")) {
                QSet<qint64> pages;
                walk(s[3].toLongLong(), pages, nullptr);
                for (qint64 no : pages) {
                    QList<PageRow> seq;
                    if (pageType(no) == kLeafTable)
                        decodeLeaf(no, &seq, nullptr);
                    for (const PageRow& r : seq)
                        if (r.values.size() == 2 && r.values[0].toString().compare(table, Qt::CaseInsensitive) == 0)
                            out.sequence = qMax(out.sequence, r.values[1].toLongLong());
                }
                m_otherPages.unite(pages);
            } else if (type == QLatin1String("index") && owner.compare(table, Qt::CaseInsensitive) == 0
                       && !s[4].toString().isEmpty() && !out.indexSql.contains(s[4].toString())) {
                out.indexSql << s[4].toString();
            }
        }
        QSet<qint64> tree;
        if (root > 1)
            walk(root, tree, nullptr);

        // Every table-leaf page that is nobody else's; rows of the table's own tree win.
        QMap<qint64, PageRow> rows;
        qint64 leaves = 0, cells = 0;
        QSet<qint64> unreadChildren, read;
        for (qint64 no = 1; no <= m_pages; ++no) {
            if ((no & 255) == 0 && m_cancel && m_cancel()) {
                out.cancelled = true;
                return out;
            }
            if (m_free.contains(no) || m_schemaPages.contains(no) || m_otherPages.contains(no))
                continue;
            const uchar type = pageType(no);
            const bool leafByItsFirstByte = type == 0 && page(no)[headerOffset(no)] == kLeafTable;
            if (type == kInteriorTable) {
                for (qint64 child : children(no))
                    if (child < 1 || child > m_pages
                        || (pageType(child) != kLeafTable && pageType(child) != kInteriorTable))
                        unreadChildren.insert(child);
                continue;
            }
            if (type != kLeafTable && !leafByItsFirstByte)
                continue;
            QList<PageRow> found;
            // Cells of a page whose header is damaged are not counted as lost: its count is not to be trusted.
            decodeLeaf(no, &found, leafByItsFirstByte ? nullptr : &out.undecodable);
            ++leaves;
            cells += found.size();
            if (!found.isEmpty())
                read.insert(no);
            const bool inTree = tree.contains(no);
            for (PageRow& r : found) {
                if (!inTree && r.values.size() == 2 && r.values[0].typeId() == QMetaType::QString
                    && tableNames.contains(r.values[0].toString().toLower()))
                    continue; // a stray record of the sequence table
                r.inTree = inTree;
                auto it = rows.find(r.rowid);
                if (it == rows.end()) {
                    rows.insert(r.rowid, r);
                    continue;
                }
                ++out.duplicates;
                if (r.inTree && !it->inTree)
                    *it = r;
            }
        }
        out.rows = rows.values();
        const qint64 perLeaf = leaves ? (cells + leaves - 1) / leaves : 1;
        unreadChildren.subtract(read);
        out.lostEstimate = qint64(unreadChildren.size()) * perLeaf + out.undecodable;
        return out;
    }

private:
    static bool isSchemaRecord(const QVariantList& v)
    {
        static const QStringList kinds{QStringLiteral("table"), QStringLiteral("index"), QStringLiteral("view"),
                                       QStringLiteral("trigger")};
        return v.size() == 5 && v[0].typeId() == QMetaType::QString && kinds.contains(v[0].toString())
            && v[1].typeId() == QMetaType::QString && v[2].typeId() == QMetaType::QString
            && (v[3].typeId() == QMetaType::LongLong || v[3].isNull())
            && (v[4].typeId() == QMetaType::QString || v[4].isNull());
    }

    // Of the sizes the format allows, the one under which most pages read as b-tree pages; the
    // header's own size wins a tie.
    int chosenPageSize(const QByteArray& bytes, bool magic)
    {
        int stated = 0;
        if (magic && bytes.size() >= 100) {
            const int v = be16(reinterpret_cast<const uchar*>(bytes.constData()) + 16);
            stated = v == 1 ? 65536 : v;
        }
        int best = 0;
        qint64 bestScore = 0;
        for (int size = 512; size <= 65536; size *= 2) {
            m_pageSize = size;
            m_data = QByteArray::fromRawData(bytes.constData(), bytes.size() - bytes.size() % size);
            m_pages = m_data.size() / size;
            qint64 score = 0;
            for (qint64 no = 2; no <= m_pages; ++no)
                score += pageType(no) != 0 ? 1 : 0;
            if (score > bestScore || (score == bestScore && score > 0 && size == stated)) {
                best = size;
                bestScore = score;
            }
        }
        m_data.clear();
        m_pages = 0;
        if (bytes.size() < 512)
            return 0;
        if (bestScore == 0 && stated >= 512 && (stated & (stated - 1)) == 0)
            return stated;
        return best;
    }

    const uchar* page(qint64 no) const
    {
        return reinterpret_cast<const uchar*>(m_data.constData()) + (no - 1) * qint64(m_pageSize);
    }
    int usable() const { return m_pageSize - m_reserved; }
    static int headerOffset(qint64 no) { return no == 1 ? 100 : 0; }

    // The page's b-tree type when its header and cell pointers make sense, else 0.
    uchar pageType(qint64 no) const
    {
        if (no < 1 || no > m_pages)
            return 0;
        const uchar* p = page(no) + headerOffset(no);
        const uchar type = p[0];
        if (type != kInteriorTable && type != kLeafTable && type != kInteriorIndex && type != kLeafIndex)
            return 0;
        const int header = type == kInteriorTable || type == kInteriorIndex ? 12 : 8;
        const int cells = be16(p + 3);
        const int first = headerOffset(no) + header + 2 * cells;
        if (first > usable())
            return 0;
        int content = be16(p + 5);
        if (content == 0)
            content = 65536;
        if (cells > 0 && (content < first || content > usable()))
            return 0;
        for (int i = 0; i < cells; ++i) {
            const int at = be16(p + header + 2 * i);
            if (at < first || at >= usable())
                return 0;
        }
        return type;
    }

    QList<qint64> children(qint64 no) const
    {
        QList<qint64> out;
        const uchar* p = page(no) + headerOffset(no);
        const int cells = be16(p + 3);
        for (int i = 0; i < cells; ++i)
            if (const int at = be16(p + 12 + 2 * i); at + 4 <= usable())
                out << be32(page(no) + at);
        out << be32(p + 8);
        return out;
    }

    // The table tree under `root`, bounded by depth and by never visiting a page twice.
    void walk(qint64 root, QSet<qint64>& pages, QSet<qint64>* unread)
    {
        QList<std::pair<qint64, int>> todo{{root, 0}};
        while (!todo.isEmpty()) {
            const auto [no, depth] = todo.takeLast();
            if (pages.contains(no) || depth > kMaxDepth)
                continue;
            const uchar type = pageType(no);
            if (type != kLeafTable && type != kInteriorTable) {
                if (unread)
                    unread->insert(no);
                continue;
            }
            pages.insert(no);
            if (type == kInteriorTable)
                for (qint64 child : children(no))
                    todo.append({child, depth + 1});
        }
    }

    void freeList(qint64 trunk)
    {
        for (int guard = 0; trunk >= 2 && trunk <= m_pages && guard < m_pages && !m_free.contains(trunk); ++guard) {
            m_free.insert(trunk);
            const uchar* p = page(trunk);
            const qint64 count = be32(p + 4);
            for (qint64 i = 0; i < count && 8 + 4 * i + 4 <= usable(); ++i) {
                const qint64 leaf = be32(p + 8 + 4 * i);
                if (leaf >= 2 && leaf <= m_pages)
                    m_free.insert(leaf);
            }
            trunk = be32(p);
        }
    }

    void decodeLeaf(qint64 no, QList<PageRow>* rows, qint64* undecodable) const
    {
        const uchar* base = page(no);
        const uchar* p = base + headerOffset(no);
        // A damaged count or pointer loses its cells alone, not the page: the pointers end where
        // the cells begin.
        const int first = headerOffset(no) + 8;
        const int content = be16(p + 5) == 0 ? 65536 : be16(p + 5);
        const int room = (content > first && content <= usable() ? content - first : usable() - first) / 2;
        const int cells = qMin(be16(p + 3), room);
        for (int i = 0; i < cells; ++i) {
            PageRow row;
            const int at = be16(p + 8 + 2 * i);
            if (at < first + 2 || at >= usable())
                continue;
            if (decodeCell(base, at, &row))
                rows->append(row);
            else if (undecodable)
                ++*undecodable;
        }
    }

    bool decodeCell(const uchar* base, int at, PageRow* row) const
    {
        const uchar* end = base + usable();
        const uchar* c = base + at;
        qint64 payload = 0;
        int n = varint(c, end, &payload);
        if (!n || payload < 0 || payload > m_pages * qint64(m_pageSize))
            return false;
        c += n;
        n = varint(c, end, &row->rowid);
        if (!n)
            return false;
        c += n;
        const qint64 u = usable(), x = u - 35;
        qint64 local = payload;
        if (payload > x) {
            const qint64 m = ((u - 12) * 32 / 255) - 23;
            const qint64 k = m + ((payload - m) % (u - 4));
            local = k <= x ? k : m;
        }
        if (c + local + (payload > local ? 4 : 0) > end)
            return false;
        QByteArray bytes(reinterpret_cast<const char*>(c), int(local));
        if (payload > local) {
            qint64 next = be32(c + local);
            QSet<qint64> seen;
            while (bytes.size() < payload) {
                if (next < 2 || next > m_pages || seen.contains(next))
                    return false;
                seen.insert(next);
                const uchar* o = page(next);
                const qint64 take = qMin<qint64>(u - 4, payload - bytes.size());
                bytes.append(reinterpret_cast<const char*>(o + 4), int(take));
                next = be32(o);
            }
        }
        return decodeRecord(bytes, &row->values);
    }

    bool decodeRecord(const QByteArray& bytes, QVariantList* values) const
    {
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
        const uchar* end = p + bytes.size();
        qint64 headerSize = 0;
        int n = varint(p, end, &headerSize);
        if (!n || headerSize < n || headerSize > bytes.size())
            return false;
        const uchar* h = p + n;
        const uchar* body = p + headerSize;
        while (h < p + headerSize) {
            qint64 type = 0;
            n = varint(h, p + headerSize, &type);
            if (!n || type == 10 || type == 11 || type < 0)
                return false;
            h += n;
            static const int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
            qint64 len = type <= 6 ? kIntBytes[type] : type == 7 ? 8 : type < 12 ? 0 : (type - 12) / 2;
            if (len > end - body)
                return false;
            if (type == 0) {
                values->append(QVariant(QMetaType(QMetaType::LongLong)));
            } else if (type <= 6) {
                quint64 u = 0;
                for (qint64 i = 0; i < len; ++i)
                    u = (u << 8) | body[i];
                const int unused = int(64 - 8 * len); // big-endian two's complement of len bytes
                values->append(QVariant(qint64(u << unused) >> unused));
            } else if (type == 7) {
                quint64 bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = (bits << 8) | body[i];
                double d;
                std::memcpy(&d, &bits, sizeof d);
                values->append(QVariant(d));
            } else if (type == 8 || type == 9) {
                values->append(QVariant(qint64(type - 8)));
            } else if (type % 2 == 0) {
                values->append(QVariant(QByteArray(reinterpret_cast<const char*>(body), int(len))));
            } else {
                const char* t = reinterpret_cast<const char*>(body);
                values->append(QVariant(
                    m_utf16 == 0 ? QString::fromUtf8(t, int(len))
                        : m_utf16 == 2
                        ? QString::fromUtf16(reinterpret_cast<const char16_t*>(QByteArray(t, int(len)).constData()),
                                             int(len / 2))
                        : QString::fromUtf16(reinterpret_cast<const char16_t*>(swapped(t, len).constData()),
                                             int(len / 2))));
            }
            body += len;
        }
        return h == p + headerSize && body == end;
    }

    static QByteArray swapped(const char* t, qint64 len)
    {
        QByteArray b(t, int(len));
        for (qint64 i = 0; i + 1 < len; i += 2)
            std::swap(b[i], b[i + 1]);
        return b;
    }

    std::function<bool()> m_cancel;
    QByteArray m_data;
    int m_pageSize = 0;
    int m_reserved = 0;
    int m_utf16 = 0; // 2 little-endian, 3 big-endian, 0 UTF-8
    qint64 m_pages = 0;
    QSet<qint64> m_free, m_schemaPages, m_otherPages;
};

} // namespace

PageScan scanTablePages(const QByteArray& file, const QString& table, const std::function<bool()>& cancel)
{
    File f(file, cancel);
    return f.scan(table);
}

bool looksLikeTablePages(const QByteArray& file) { return File(file, {}).pageSize() != 0; }

} // namespace pevo
