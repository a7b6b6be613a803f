#include "DravikXml.h"

#include "errors/PevoError.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

namespace pevo::kesto {

namespace {

struct FirstError {
    int line = 0;
    QString message;
};

void keepFirst(void* data, xmlErrorPtr error)
{
    auto* first = static_cast<FirstError*>(data);
    if (!error || !first->message.isEmpty())
        return;
    first->line = error->line;
    first->message = QString::fromUtf8(error->message ? error->message : "unknown error").trimmed();
}

// Line of the DOCTYPE of the file being read on this thread; 0 when it has none.
thread_local int doctypeLine = 0;

// A DOCTYPE stops the parser where it stands: no entity of it is declared, fetched or expanded.
void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    doctypeLine = std::max(1, xmlSAX2GetLineNumber(ctxt));
    xmlStopParser(ctxt);
}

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

QString xmlText(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

QString name(xmlNodePtr n) { return xmlText(n->name); }

QVariantMap attributes(xmlNodePtr n)
{
    QVariantMap values;
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        values.insert(xmlText(a->name), xmlText(v));
        xmlFree(v);
    }
    return values;
}

QList<xmlNodePtr> elements(xmlNodePtr parent)
{
    QList<xmlNodePtr> list;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            list << c;
    return list;
}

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

InspectionFile rowsOf(xmlNodePtr root)
{
    InspectionFile file;
    for (xmlNodePtr e : elements(root)) {
        XmlRow row{name(e), attributes(e)};
        file.rows << row;
        if (row.table != QLatin1String("review"))
            continue;
        const QVariant key = row.values.value(QStringLiteral("REVKEY"));
        for (xmlNodePtr child : elements(e)) {
            XmlRow part{name(child), attributes(child)};
            part.values.insert(
                part.table == QLatin1String("vehicle_data") ? QStringLiteral("Revkey") : QStringLiteral("revkey"), key);
            for (xmlNodePtr memo : elements(child)) {
                xmlChar* v = xmlNodeGetContent(memo);
                part.values.insert(name(memo), xmlText(v));
                xmlFree(v);
            }
            file.rows << part;
        }
    }
    return file;
}

} // namespace

InspectionFile readInspectionXml(const QString& path)
{
    if (!QFile::exists(path))
        throw PevoError(QStringLiteral("The inspection file %1 does not exist. Choose an existing file.")
                            .arg(QDir::toNativeSeparators(path)));
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw PevoError(QStringLiteral("The inspection file %1 cannot be read (%2). Check that you may read it.")
                            .arg(QDir::toNativeSeparators(path), in.errorString()));
    const QByteArray text = in.readAll();
    if (text.isEmpty())
        throw PevoError(QStringLiteral("The inspection file %1 is empty. Nothing was loaded; choose a file the "
                                       "inspection system wrote.")
                            .arg(QDir::toNativeSeparators(path)));
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text.constData(), int(text.size()));
    if (!ctxt)
        throw PevoError(QStringLiteral("Out of memory reading %1.").arg(QDir::toNativeSeparators(path)));
    const Finally freeCtxt{[&] { xmlFreeParserCtxt(ctxt); }};
    // No network, no DTD loading, and entities stay unexpanded (XML_PARSE_NOENT is never set).
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    doctypeLine = 0;
    ctxt->sax->internalSubset = refuseDoctype;
    // The parser goes on after a fault; the first one is where the file went wrong.
    FirstError parseError;
    xmlSetStructuredErrorFunc(&parseError, keepFirst);
    xmlParseDocument(ctxt);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    const Finally freeDoc{[&] { xmlFreeDoc(doc); }};
    if (doctypeLine > 0 || (doc && (doc->intSubset || doc->extSubset)))
        throw fileError(path, QStringLiteral("has a DOCTYPE"), doctypeLine,
                        QStringLiteral("document type declarations and entities are not accepted in inspection "
                                       "files"));
    if (!doc || !ctxt->wellFormed) {
        if (const xmlError* e = xmlCtxtGetLastError(ctxt); parseError.message.isEmpty() && e)
            keepFirst(&parseError, const_cast<xmlErrorPtr>(e));
        throw fileError(path, QStringLiteral("is not well-formed XML"), parseError.line,
                        parseError.message.isEmpty() ? QStringLiteral("unreadable") : parseError.message);
    }

    xmlSchemaPtr schema = compiledSchema();
    const Finally freeSchema{[&] { xmlSchemaFree(schema); }};
    FirstError first;
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    const Finally freeValid{[&] { xmlSchemaFreeValidCtxt(vc); }};
    xmlSchemaSetValidStructuredErrors(vc, keepFirst, &first);
    if (xmlSchemaValidateDoc(vc, doc) != 0)
        throw fileError(path, QStringLiteral("does not follow the inspection file form (dravik-load.xsd)"), first.line,
                        first.message.isEmpty() ? QStringLiteral("invalid") : first.message);
    return rowsOf(xmlDocGetRootElement(doc));
}

} // namespace pevo::kesto
