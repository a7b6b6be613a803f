/*
 * Reads an inspection XML file as a stream with libxml2's push parser, checking it against the
 * dravik-load.xsd schema built into the library while it is read. The schema is plugged in front
 * of the SAX callbacks, which fill a Reading. Each element at depth 2 starts a group of rows, and
 * its elements at depth 3 add rows carrying its REVKEY. Elements at depth 4 become memo values of
 * the last row. At the end of each depth-2 element, the group goes to the caller's handler unless
 * a schema fault has been seen. The file is fed in 64 KiB chunks, and the first DOCTYPE, parse
 * fault, schema fault or handler exception stops reading and is reported as PevoError.
 */
#include "DravikXml.h"

#include "errors/PevoError.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <exception>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

namespace pevo::kesto {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// The place and text of the first error reported; later errors leave it as it is.
struct FirstError {
    int line = 0;
    QString message;
};

// Serves both as the schema's error callback and as libxml2's error handler for parsing; only the
// first error with a non-null pointer is kept, and a missing message becomes "unknown error".
void keepFirst(void* data, xmlErrorPtr error)
{
    auto* first = static_cast<FirstError*>(data);
    if (!error || !first->message.isEmpty())
        return;
    first->line = error->line;
    first->message = QString::fromUtf8(error->message ? error->message : "unknown error").trimmed();
}

// Trailing full stops are cut so the template's own ": %4." ends with one: "Premature end of
// data." becomes "...: Premature end of data. Nothing was loaded...".
PevoError fileError(const QString& path, const QString& what, int line, QString detail)
{
    // libxml2's own texts end in a full stop already.
    while (detail.endsWith(QLatin1Char('.')))
        detail.chop(1);
    return PevoError(QStringLiteral("The inspection file %1 %2 at line %3: %4. Nothing was loaded; correct the file "
                                    "and load it again.")
                         .arg(QDir::toNativeSeparators(path), what)
                         .arg(line)
                         .arg(detail));
}

// A null string gives a null QString.
QString xmlText(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// The schema text comes from the library's Qt resources and is compiled anew on each call; the
// parser context is freed whether or not compiling worked, and the caller frees the schema.
xmlSchemaPtr compiledSchema()
{
    QFile xsd(QStringLiteral(":/commonkesto/dravik-load.xsd"));
    if (!xsd.open(QIODevice::ReadOnly))
        throw PevoError(QStringLiteral("The inspection schema is missing from libCommonKesto.so; reinstall Pevo."));
    const QByteArray text = xsd.readAll();
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewMemParserCtxt(text.constData(), int(text.size()));
    xmlSchemaPtr schema = pc ? xmlSchemaParse(pc) : nullptr;
    xmlSchemaFreeParserCtxt(pc);
    if (!schema)
        throw PevoError(QStringLiteral("The inspection schema of libCommonKesto.so cannot be read; reinstall Pevo."));
    return schema;
}

// What the parser's callbacks build: the rows of the element being read, handed on whole at its
// end, so that no more than one review is held at a time.
struct Reading {
    xmlParserCtxtPtr ctxt = nullptr;
    const RowsHandler* handler = nullptr;
    // Points at the schema's FirstError, so endElement can hold rows back once the schema has
    // found a fault.
    const FirstError* invalid = nullptr;
    QList<XmlRow> rows;
    QString key;
    // The parser keeps each name once in its dictionary, so a name is converted once by its address.
    QHash<const xmlChar*, QString> names;
    // Depth of the element being read; the root is 1, each review is 2, its table rows are 3 and
    // memo fields are 4.
    int depth = 0;
    QString memo;
    // Memo text is gathered as raw UTF-8 bytes over any number of character events and converted
    // once at the element's end.
    QByteArray memoText;
    int doctypeLine = 0;
    // An exception from the handler, kept here and rethrown after parsing has stopped.
    std::exception_ptr failed;

    void stop() { xmlStopParser(ctxt); }

    // Converts each name once, looked up by its address in the parser's dictionary.
    const QString& name(const xmlChar* s)
    {
        auto it = names.constFind(s);
        if (it == names.cend())
            it = names.insert(s, xmlText(s));
        return *it;
    }
};

// ctx is the Reading given to the parser as user data, which the schema plug passes on to the
// callbacks.
Reading& reading(void* ctx) { return *static_cast<Reading*>(ctx); }

// Where the schema's faults are: the line the parser has reached.
int locate(void* ctx, const char** file, unsigned long* line)
{
    Reading& r = reading(ctx);
    if (file)
        *file = nullptr;
    // Until r.ctxt is set, the line is given as 0.
    if (line)
        *line = r.ctxt ? (unsigned long)xmlSAX2GetLineNumber(r.ctxt) : 0;
    return 0;
}

// Without entity substitution the parser keeps a '&' of an attribute as "&#38;"; no other entity
// can occur, since a DOCTYPE stops the file.
QString attributeValue(const xmlChar* from, const xmlChar* to)
{
    // The value runs from from to to and is not zero-terminated, so its length is the pointer
    // difference. An attribute written as "A &amp; B" arrives as "A &#38; B" and is returned as "A
    // & B".
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(from), int(to - from));
    value.replace(QLatin1String("&#38;"), QLatin1String("&"));
    return value;
}

// libxml2 gives five pointers per attribute: local name, prefix, URI, value start and value end.
// So name i is at i*5, and its value runs from i*5+3 to i*5+4.
void startElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                  int nbAttributes, int, const xmlChar** attributes)
{
    Reading& r = reading(ctx);
    // Depth is raised before any early return, so endElement's decrease stays balanced for the
    // root and after a failure.
    ++r.depth;
    if (r.depth == 1 || r.failed)
        return;
    // A depth-4 element adds no row; it only names the memo whose text characters collects.
    if (r.depth == 4) {
        r.memo = r.name(localname);
        r.memoText.clear();
        return;
    }
    XmlRow row{r.name(localname), {}};
    // One more place is reserved for the revkey value or memo value appended later.
    row.values.reserve(nbAttributes + 1);
    for (int i = 0; i < nbAttributes; ++i)
        row.values.append({r.name(attributes[i * 5]), attributeValue(attributes[i * 5 + 3], attributes[i * 5 + 4])});
    // A depth-2 element starts a new group: earlier rows are dropped, and its REVKEY attribute, or
    // empty text if it has none, becomes the key for its children.
    if (r.depth == 2) {
        r.rows.clear();
        r.key = row.value("REVKEY");
    } else {
        // Child rows carry the key under "Revkey" for vehicle_data and "revkey" for every other
        // table.
        row.values.append(
            {row.table == QLatin1String("vehicle_data") ? QStringLiteral("Revkey") : QStringLiteral("revkey"), r.key});
    }
    // The depth-2 element is itself the first row of its group.
    r.rows << row;
}

void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Reading& r = reading(ctx);
    // depth is the depth of the element that is ending, taken before the decrease.
    const int depth = r.depth--;
    if (r.failed)
        return;
    // The memo is added to the last row, the depth-3 element that encloses it.
    if (depth == 4 && !r.rows.isEmpty()) {
        r.rows.last().values.append({r.memo, QString::fromUtf8(r.memoText)});
        r.memo.clear();
    } else if (depth == 2 && r.invalid->message.isEmpty()) {
        try {
            (*r.handler)(r.rows);
        } catch (...) {
            // The exception is kept and the parser stopped, so it never passes through libxml2's C
            // frames; readInspectionXml rethrows it after parsing.
            r.failed = std::current_exception();
            r.stop();
        }
        r.rows.clear();
    }
}

void characters(void* ctx, const xmlChar* text, int size)
{
    Reading& r = reading(ctx);
    // Text counts only inside a named depth-4 element; it may come in several pieces, including
    // CDATA blocks, and each is appended.
    if (r.depth == 4 && !r.memo.isEmpty())
        r.memoText.append(reinterpret_cast<const char*>(text), size);
}

// A DOCTYPE stops the parser where it stands: no entity of it is declared, fetched or expanded.
void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Reading& r = reading(ctx);
    r.doctypeLine = std::max(1, xmlSAX2GetLineNumber(r.ctxt));
    r.stop();
}

} // namespace

QString XmlRow::value(const char* field) const
{
    // Returns the value of the first field with this name, or an empty QString if none has it.
    for (const auto& [name, text] : values)
        if (name == QLatin1String(field))
            return text;
    return {};
}

void readInspectionXml(const QString& path, const RowsHandler& handler)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Existence is checked apart from opening, to give a message of its own.
    if (!QFile::exists(path))
        throw PevoError(QStringLiteral("The inspection file %1 does not exist. Choose an existing file.").arg(shown));
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw PevoError(QStringLiteral("The inspection file %1 cannot be read (%2). Check that you may read it.")
                            .arg(shown, in.errorString()));
    // The first chunk is read before the schema is compiled, so an empty file is reported without
    // that work.
    QByteArray chunk = in.read(kChunk);
    if (chunk.isEmpty())
        throw PevoError(QStringLiteral("The inspection file %1 is empty. Nothing was loaded; choose a file the "
                                       "inspection system wrote.")
                            .arg(shown));

    xmlSchemaPtr schema = compiledSchema();
    const Finally freeSchema{[&] { xmlSchemaFree(schema); }};
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    const Finally freeValid{[&] { xmlSchemaFreeValidCtxt(vc); }};
    FirstError invalid;
    // Schema faults are kept in invalid by keepFirst.
    xmlSchemaSetValidStructuredErrors(vc, keepFirst, &invalid);

    xmlSAXHandler sax{};
    // The magic value makes libxml2 call the namespace-aware startElementNs and endElementNs;
    // CDATA goes to characters too, and internalSubset catches a DOCTYPE.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = startElement;
    sax.endElementNs = endElement;
    sax.characters = characters;
    sax.cdataBlock = characters;
    sax.internalSubset = refuseDoctype;
    Reading r;
    r.handler = &handler;
    r.invalid = &invalid;
    xmlSAXHandlerPtr plugged = &sax;
    void* pluggedData = &r;
    // The schema checks each element as it is read; it passes the events on to the callbacks.
    xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(vc, &plugged, &pluggedData);
    if (!plug)
        throw PevoError(QStringLiteral("The inspection schema of libCommonKesto.so cannot be used; reinstall Pevo."));
    const Finally unplug{[&] { xmlSchemaSAXUnplug(plug); }};

    // Lets schema errors carry the line the parser has reached.
    xmlSchemaValidateSetLocator(vc, locate, &r);
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(plugged, pluggedData, nullptr, 0, nullptr);
    if (!ctxt)
        throw PevoError(QStringLiteral("No parser for the inspection file %1 could be made.").arg(shown));
    const Finally freeCtxt{[&] { xmlFreeParserCtxt(ctxt); }};
    r.ctxt = ctxt;
    // No network, no DTD loading, and entities stay unexpanded (XML_PARSE_NOENT is never set).
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    FirstError parseError;
    // This handler is set for libxml2 as a whole, not for ctxt, so it is reset to none on leaving.
    xmlSetStructuredErrorFunc(&parseError, keepFirst);
    const Finally errorsBack{[] { xmlSetStructuredErrorFunc(nullptr, nullptr); }};
    // The parser goes on after a fault; the first one is where the file went wrong, and reading
    // stops there.
    for (;;) {
        // The chunk is last when it is short and the file is at its end. For a file of exactly 64
        // KiB the first chunk is full, so the next read returns nothing with atEnd true, and an
        // empty last chunk ends the parse.
        const bool last = chunk.size() < kChunk && in.atEnd();
        xmlParseChunk(ctxt, chunk.constData(), int(chunk.size()), last ? 1 : 0);
        if (last || r.doctypeLine > 0 || r.failed || !ctxt->wellFormed || !invalid.message.isEmpty()
            || ctxt->disableSAX)
            break;
        chunk = in.read(kChunk);
        // An empty read before the end of the file is a read error.
        if (chunk.isEmpty() && !in.atEnd())
            throw PevoError(QStringLiteral("The inspection file %1 cannot be read (%2). Check that you may read it.")
                                .arg(shown, in.errorString()));
    }
    // The DOCTYPE is reported before any other fault, since stopping the parser there can leave
    // other faults behind.
    if (r.doctypeLine > 0)
        throw fileError(path, QStringLiteral("has a DOCTYPE"), r.doctypeLine,
                        QStringLiteral("document type declarations and entities are not accepted in inspection "
                                       "files"));
    if (r.failed)
        std::rethrow_exception(r.failed);
    if (!ctxt->wellFormed) {
        // When the error handler caught nothing, the context's last error is used; with neither,
        // the detail is "unreadable".
        if (const xmlError* e = xmlCtxtGetLastError(ctxt); parseError.message.isEmpty() && e)
            keepFirst(&parseError, const_cast<xmlErrorPtr>(e));
        throw fileError(path, QStringLiteral("is not well-formed XML"), parseError.line,
                        parseError.message.isEmpty() ? QStringLiteral("unreadable") : parseError.message);
    }
    if (!invalid.message.isEmpty() || xmlSchemaIsValid(vc) != 1)
        throw fileError(path, QStringLiteral("does not follow the inspection file form (dravik-load.xsd)"),
                        invalid.line, invalid.message.isEmpty() ? QStringLiteral("invalid") : invalid.message);
}

} // namespace pevo::kesto
