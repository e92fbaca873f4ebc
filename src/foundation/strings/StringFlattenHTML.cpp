#include "foundation/strings/StringFlattenHTML.h"

#include "platform/Log.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlmemory.h>

#include <cstring>

namespace lumora {

namespace {

void appendCharacters(void* context, const xmlChar* characters, int length)
{
    auto* text = static_cast<QString*>(context);
    text->append(QString::fromUtf8(reinterpret_cast<const char*>(characters), length));
}

void ignoreStructuredError(void*, const xmlError*) {}

} // namespace

QString flattenHTML(const QString& html)
{
    xmlInitParser();
    const int blocksBefore = xmlMemBlocks();
    QString text(QLatin1String(""));
    const QByteArray bytes = html.toUtf8();
    if (bytes.isEmpty()) {
        return text;
    }

    htmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.characters = appendCharacters;
    // The quiet error handler belongs to this parse only: a process-wide one would silence
    // every other libxml2 user too.
    handler.initialized = XML_SAX2_MAGIC;
    handler.serror = reinterpret_cast<xmlStructuredErrorFunc>(ignoreStructuredError);

    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (context == nullptr) {
        return text;
    }
    // Swap our handler in, as the SAX entry points do; handed back before the context is freed.
    htmlSAXHandlerPtr ownHandler = context->sax;
    context->sax = &handler;
    context->userData = &text;
    htmlCtxtUseOptions(context, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    // The bytes are UTF-8 whatever a <meta> inside them claims.
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    if (context->input != nullptr && context->input->encoding == nullptr) {
        context->input->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("utf-8"));
    }
    htmlParseDocument(context);
    context->sax = ownHandler;
    context->userData = nullptr;
    htmlFreeParserCtxt(context);

    const int blocksAfter = xmlMemBlocks();
    if (blocksAfter != blocksBefore) {
        Log::line(QStringLiteral("Leak of %1 blocks found in htmlSAXParseDoc").arg(blocksAfter - blocksBefore));
    }
    return text;
}

} // namespace lumora
