#pragma once
// libxml2 tells what it raises without a parse's context (a decoder's
// failure) to the thread's handler: while an XmlSilentErrors lives, it is
// told nowhere, for readers that tell their own result instead, or only to
// the handler it is given.

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace tarnwick {

class XmlSilentErrors {
public:
    XmlSilentErrors() : XmlSilentErrors(nullptr, [](void*, xmlErrorPtr) {}) {}
    XmlSilentErrors(void* context, xmlStructuredErrorFunc handler)
        : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(context, handler);
    }
    ~XmlSilentErrors() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    XmlSilentErrors(const XmlSilentErrors&) = delete;
    XmlSilentErrors& operator=(const XmlSilentErrors&) = delete;

private:
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

} // namespace tarnwick
