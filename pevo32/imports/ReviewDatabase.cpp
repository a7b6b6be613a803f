/*
 * Reads the compliance-review database through the embedded Firebird C API. attachCopy copies the
 * user's file into an owned temp folder and attaches that copy, recording the source's size and
 * modification time. query re-attaches whenever those have changed, then runs each statement in
 * its own read-only transaction: prepare, describe the output, bind every input as text, execute,
 * and fetch rows converted by SQL type into QVariants. Engine error texts are rewritten to name
 * the user's file instead of the copy.
 */
#include "imports/ReviewDatabase.h"

#include "paths/OwnedTempFolder.h"
#include "paths/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>
#include <ibase.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace pevo {

namespace {

// Passed to every prepare, describe, execute and fetch, so the SQL is parsed and described in one
// dialect throughout.
constexpr unsigned short kDialect = 1;

// The embedded engine keeps its lock and temporary files where these say; the defaults
// (/tmp/firebird) may belong to another user. The user's own runtime folder (made private by
// Qt) is set once, before the engine first loads, and stays for the run.
QString privateEngineFolder()
{
    // The static is initialised once per run. attachCopy calls this before its first engine call,
    // and variables the user has already set are left as they are.
    static const QString folder = [] {
        const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                .filePath(QStringLiteral("pevo-firebird"));
        QDir().mkpath(dir);
        for (const char* name : {"FIREBIRD_LOCK", "FIREBIRD_TMP"})
            if (qEnvironmentVariableIsEmpty(name))
                qputenv(name, QFile::encodeName(dir));
        return dir;
    }();
    return folder;
}

// fb_interpret advances `vector` through the status vector, writing one message per call into the
// 512-byte buffer; the messages are joined with "; ".
QString statusText(const ISC_STATUS* status)
{
    QStringList parts;
    const ISC_STATUS* vector = status;
    char buffer[512];
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts << QString::fromLocal8Bit(buffer);
    return parts.join(QStringLiteral("; "));
}

// For example, {isc_arg_gds, code, isc_arg_cstring, length, text, isc_arg_end} visits i = 0, 2 and
// 5. The bound ISC_STATUS_LENGTH - 1 keeps status[i + 1] inside the array.
bool hasCode(const ISC_STATUS* status, ISC_STATUS code)
{
    // Arguments of a type and one value each, a counted string taking two, up to isc_arg_end.
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && status[i] != isc_arg_end;) {
        if (status[i] == isc_arg_gds && status[i + 1] == code)
            return true;
        i += status[i] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// Review texts are stored in any character set; what is not UTF-8 is taken as Latin-1.
QString decodeText(const char* data, int size)
{
    // Latin-1 bytes that are not valid UTF-8, such as a lone 0xE9, decode with a replacement
    // character and are then read again as Latin-1.
    const QByteArray bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    return text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : text;
}

// What made a database file of another on-disk structure, from the version in its header.
QString formatMaker(const QString& file)
{
    // Reads two little-endian bytes at offset 18 and clears the top bit. An unreadable or short
    // file leaves 0, and so does the last answer. For example, bytes 0x0C 0x00 give 12, which
    // matches neither test.
    QFile f(file);
    quint16 ods = 0;
    if (f.open(QIODevice::ReadOnly) && f.seek(18)) {
        const QByteArray two = f.read(2);
        if (two.size() == 2)
            ods = quint16(quint8(two[0]) | (quint8(two[1]) << 8)) & 0x7fff; // less the Firebird mark
    }
    if (ods == 11)
        return QStringLiteral("Firebird 2");
    if (ods >= 13)
        return QStringLiteral("a newer Firebird (on-disk structure %1)").arg(ods);
    return QStringLiteral("InterBase 6 or Firebird 1");
}

// Each item is its tag, one length byte, then the value. Because the length fits one byte, values
// longer than 255 bytes keep only their first 255.
void addDpbText(std::vector<char>& dpb, char item, const QByteArray& value)
{
    dpb.push_back(item);
    dpb.push_back(char(std::min<qsizetype>(value.size(), 255)));
    dpb.insert(dpb.end(), value.begin(), value.begin() + std::min<qsizetype>(value.size(), 255));
}

// Owns a byte buffer sized by XSQLDA_LENGTH for n variables. At least one slot is allocated so a
// zero-value descriptor is still valid; the engine fills sqld with the count it actually needs.
struct Sqlda {
    explicit Sqlda(int n) : bytes(XSQLDA_LENGTH(std::max(n, 1)))
    {
        da()->version = SQLDA_VERSION1;
        da()->sqln = short(std::max(n, 1));
    }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(bytes.data()); }
    std::vector<char> bytes;
};

} // namespace

// The first column whose name matches in any letter case wins. `row` must be in range, while a row
// shorter than the column list gives null.
QVariant ReviewRows::value(int row, const QString& name) const
{
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return rows.at(row).value(c);
    return {};
}

// Holds the temp folder, the copy's path, the source's size and time when copied, and the engine
// handle. The destructor body detaches before the members, the folder among them, are destroyed.
struct ReviewDatabase::Attachment {
    OwnedTempFolder dir{QStringLiteral("review")};
    QString copy;
    QDateTime sourceTime;
    qint64 sourceSize = -1;
    isc_db_handle db = 0;

    ~Attachment()
    {
        if (db) {
            ISC_STATUS_ARRAY status;
            isc_detach_database(status, &db);
        }
    }
};

ReviewDatabase::ReviewDatabase() = default;
ReviewDatabase::~ReviewDatabase() = default;

QString ReviewDatabase::userName() { return userSetting(QStringLiteral("ReviewUser"), QStringLiteral("SYSDBA")); }

QString ReviewDatabase::password()
{
    return userSetting(QStringLiteral("ReviewPassword"), QStringLiteral("masterkey"));
}

// Only a different file drops the attachment; setting the same name keeps it.
void ReviewDatabase::setDatabaseName(const QString& file)
{
    if (file != m_file)
        close();
    m_file = file;
}

bool ReviewDatabase::isOpen() const { return m_at && m_at->db; }

void ReviewDatabase::open()
{
    if (!isOpen())
        attachCopy();
}

void ReviewDatabase::close() { m_at.reset(); }

// False when closed. Otherwise it compares the source's current size and time with those recorded
// when the copy was taken.
bool ReviewDatabase::copyIsCurrent() const
{
    const QFileInfo source(m_file);
    return isOpen() && source.size() == m_at->sourceSize && source.lastModified() == m_at->sourceTime;
}

// Closes first so a failure leaves the reader closed, because m_at is set only after a successful
// attach.
void ReviewDatabase::attachCopy()
{
    close();
    const QString shown = QDir::toNativeSeparators(m_file);
    const QFileInfo source(m_file);
    if (m_file.isEmpty() || !source.isFile())
        throw PevoError(QStringLiteral("The compliance-review database %1 was not found.").arg(shown));
    privateEngineFolder();
    auto at = std::make_unique<Attachment>();
    if (!at->dir.isValid())
        throw PevoError(QStringLiteral("No working copy of the compliance-review database can be made in %1: %2. "
                                       "Make room or fix the folder's permissions.")
                            .arg(QDir::toNativeSeparators(QDir::tempPath()), at->dir.errorString()));
    // Recorded before the copy, so a file changed while being copied differs later and is copied
    // again.
    at->sourceSize = source.size();
    at->sourceTime = source.lastModified();
    at->copy = at->dir.filePath(QStringLiteral("TolvoIbdata.gdb"));
    // Opening `in` is what yields an error text when the file cannot be read.
    if (QFile in(m_file); !in.open(QIODevice::ReadOnly) || !QFile::copy(m_file, at->copy))
        throw PevoError(QStringLiteral("The compliance-review database %1 cannot be read (%2). Check that you may "
                                       "read the file and that %3 has room for a copy of it.")
                            .arg(shown, in.errorString(), QDir::toNativeSeparators(QDir::tempPath())));
    // Limits the copy to its owner, who still needs write access because attaching writes to it.
    QFile::setPermissions(at->copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A version byte followed by tagged items: user, password, the UTF8 connection character set
    // and the provider.
    std::vector<char> dpb{char(isc_dpb_version1)};
    addDpbText(dpb, char(isc_dpb_user_name), userName().toUtf8());
    addDpbText(dpb, char(isc_dpb_password), password().toUtf8());
    addDpbText(dpb, char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    // The engine in this process, never a server.
    addDpbText(dpb, char(isc_dpb_config), QByteArrayLiteral("Providers = Engine12"));
    ISC_STATUS_ARRAY status;
    const QByteArray path = QFile::encodeName(at->copy);
    if (isc_attach_database(status, 0, path.constData(), &at->db, short(dpb.size()), dpb.data())) {
        // Cleared so the Attachment destructor does not detach a handle that was never attached.
        at->db = 0;
        if (hasCode(status, isc_wrong_ods))
            throw ReviewFormatError(
                QStringLiteral("The compliance-review database %1 was made by %2, which this program cannot read. "
                               "Convert it once: back it up with the gbak -b of %2, then restore the backup with "
                               "Firebird 3's gbak -c (see the README).")
                    .arg(shown, formatMaker(at->copy)));
        throw PevoError(QStringLiteral("The compliance-review database %1 cannot be opened: %2")
                            .arg(shown, statusText(status).replace(at->copy, shown)));
    }
    m_at = std::move(at);
}

ReviewRows ReviewDatabase::query(const QString& sql, const QVariantList& values)
{
    // Also attaches when closed, since copyIsCurrent is false then.
    if (!copyIsCurrent())
        attachCopy();
    ISC_STATUS_ARRAY status;
    const auto fail = [&](const char* what) {
        // The engine names the private copy; the user knows their own file.
        const QString shown = QDir::toNativeSeparators(m_file);
        return PevoError(QStringLiteral("Reading the compliance-review database %1 failed (%2): %3")
                             .arg(shown, QLatin1String(what), statusText(status).replace(m_at->copy, shown)));
    };

    isc_tr_handle tr = 0;
    // Read-only, concurrency (snapshot) and no-wait: a locked row fails at once instead of
    // blocking.
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
    if (isc_start_transaction(status, &tr, 1, &m_at->db, short(sizeof tpb), tpb))
        throw fail("transaction");
    isc_stmt_handle stmt = 0;
    // Only reads happen here, so the end is a rollback whatever happened.
    struct End {
        isc_tr_handle& tr;
        isc_stmt_handle& stmt;
        ~End()
        {
            ISC_STATUS_ARRAY s;
            if (stmt)
                isc_dsql_free_statement(s, &stmt, DSQL_drop);
            if (tr)
                isc_rollback_transaction(s, &tr);
        }
    } end{tr, stmt};

    if (isc_dsql_allocate_statement(status, &m_at->db, &stmt))
        throw fail("statement");
    // Prepare describes up to 20 columns. When sqld reports more, the descriptor is rebuilt at
    // that size and described again.
    Sqlda out(20);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(status, &tr, &stmt, 0, text.constData(), kDialect, out.da()))
        throw fail("prepare");
    if (out.da()->sqld > out.da()->sqln) {
        out = Sqlda(out.da()->sqld);
        if (isc_dsql_describe(status, &stmt, kDialect, out.da()))
            throw fail("describe");
    }

    // Every value goes in as text; the engine converts it to the column's type.
    Sqlda in(int(values.size()));
    if (isc_dsql_describe_bind(status, &stmt, kDialect, in.da()))
        throw fail("describe");
    // For example, "where a = ? and b = ?" with one value fails here before anything is executed.
    if (in.da()->sqld != values.size())
        throw PevoError(QStringLiteral("The review query takes %1 values, %2 given: %3")
                            .arg(in.da()->sqld)
                            .arg(values.size())
                            .arg(sql));
    QList<QByteArray> inData;
    inData.reserve(values.size());
    std::vector<short> inNull(std::max<size_t>(values.size(), 1));
    for (int i = 0; i < values.size(); ++i) {
        XSQLVAR& v = in.da()->sqlvar[i];
        inData << values[i].toString().toUtf8();
        inNull[i] = values[i].isNull() ? -1 : 0;
        // The +1 marks the value as nullable so the engine reads sqlind, which is -1 for a null
        // QVariant. For example, 42 binds as the text "42" with sqllen 2.
        v.sqltype = SQL_TEXT + 1;
        v.sqlsubtype = 0;
        v.sqlscale = 0;
        v.sqllen = short(inData.last().size());
        v.sqldata = inData.last().data();
        v.sqlind = &inNull[i];
    }
    // A statement without placeholders is executed without an input descriptor.
    if (isc_dsql_execute(status, &tr, &stmt, kDialect, values.isEmpty() ? nullptr : in.da()))
        throw fail("execute");

    XSQLDA* da = out.da();
    ReviewRows result;
    std::vector<std::vector<char>> buffers(da->sqld);
    std::vector<short> nulls(std::max<short>(da->sqld, 1));
    for (int c = 0; c < da->sqld; ++c) {
        XSQLVAR& v = da->sqlvar[c];
        result.columns << QString::fromUtf8(v.aliasname, v.aliasname_length);
        // Room for the value, the length short in front of VARYING text and eight more bytes.
        // nulls holds at least one element.
        buffers[c].resize(size_t(v.sqllen) + sizeof(short) + 8);
        v.sqldata = buffers[c].data();
        v.sqlind = &nulls[c];
    }
    long fetched = 0;
    // A fetch returns 0 for each row and 100 at the end; anything else is a failure, checked after
    // the loop.
    while ((fetched = isc_dsql_fetch(status, &stmt, kDialect, da)) == 0) {
        QVariantList row;
        for (int c = 0; c < da->sqld; ++c) {
            const XSQLVAR& v = da->sqlvar[c];
            // The low bit of sqltype marks a nullable column, whose null indicator is negative for
            // null.
            if ((v.sqltype & 1) && *v.sqlind < 0) {
                row << QVariant();
                continue;
            }
            const char* d = v.sqldata;
            // With scale -2, the value 12345 becomes 123.45; a scale of 0 or more returns the
            // integer unchanged.
            const auto scaled = [&](qint64 n) -> QVariant {
                if (v.sqlscale >= 0)
                    return n;
                return double(n) / std::pow(10.0, -v.sqlscale);
            };
            switch (v.sqltype & ~1) {
            case SQL_TEXT: {
                // A CHAR column is padded with blanks to its length; the padding is not data.
                QString s = decodeText(d, v.sqllen);
                while (s.endsWith(QLatin1Char(' ')))
                    s.chop(1);
                row << s;
                break;
            }
            case SQL_VARYING: {
                // VARYING data starts with its length as a short, followed by that many bytes.
                short n;
                std::memcpy(&n, d, sizeof n);
                row << decodeText(d + sizeof(short), n);
                break;
            }
            case SQL_SHORT: {
                short n;
                std::memcpy(&n, d, sizeof n);
                row << scaled(n);
                break;
            }
            case SQL_LONG: {
                ISC_LONG n;
                std::memcpy(&n, d, sizeof n);
                row << scaled(n);
                break;
            }
            case SQL_INT64: {
                ISC_INT64 n;
                std::memcpy(&n, d, sizeof n);
                row << scaled(n);
                break;
            }
            case SQL_FLOAT: {
                float n;
                std::memcpy(&n, d, sizeof n);
                row << double(n);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double n;
                std::memcpy(&n, d, sizeof n);
                // A negative scale rounds to that many decimals: 1.2345 at scale -2 becomes
                // round(123.45) / 100 = 1.23.
                row << (v.sqlscale < 0 ? std::round(n * std::pow(10.0, -v.sqlscale)) / std::pow(10.0, -v.sqlscale) : n);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, d, sizeof ts);
                struct tm t { };
                isc_decode_timestamp(&ts, &t);
                // The tm fields count years from 1900 and months from 0.
                row << QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                                 QTime(t.tm_hour, t.tm_min, t.tm_sec));
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE date;
                std::memcpy(&date, d, sizeof date);
                struct tm t { };
                isc_decode_sql_date(&date, &t);
                row << QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME time;
                std::memcpy(&time, d, sizeof time);
                struct tm t { };
                isc_decode_sql_time(&time, &t);
                row << QTime(t.tm_hour, t.tm_min, t.tm_sec);
                break;
            }
            case SQL_BOOLEAN:
                row << (*d != 0);
                break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, d, sizeof id);
                isc_blob_handle blob = 0;
                // The blob is opened in the same transaction. isc_segment means a partly read
                // segment, so reading goes on until isc_segstr_eof.
                if (isc_open_blob2(status, &m_at->db, &tr, &blob, &id, 0, nullptr))
                    throw fail("memo");
                QByteArray bytes;
                char segment[8192];
                unsigned short got = 0;
                ISC_STATUS rc;
                while ((rc = isc_get_segment(status, &blob, &got, sizeof segment, segment)) == 0 || rc == isc_segment)
                    bytes.append(segment, got);
                ISC_STATUS_ARRAY closing;
                // Closed with a status array of its own, so `status` still holds the read error
                // for fail.
                isc_close_blob(closing, &blob);
                if (rc != isc_segstr_eof)
                    throw fail("memo");
                row << decodeText(bytes.constData(), int(bytes.size()));
                break;
            }
            default:
                // Column types not handled above come back as null.
                row << QVariant();
            }
        }
        result.rows << row;
    }
    if (fetched != 100)
        throw fail("fetch");
    return result;
}

} // namespace pevo
