#pragma once
// libxml2 tells what it raises without a parse's context (a decoder's
// failure) to the thread's handler: while an XmlSilentErrors lives, it is
// told nowhere, for readers that tell their own result instead.

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace tarnwick {

class XmlSilentErrors {
public:
    XmlSilentErrors() : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    }
    ~XmlSilentErrors() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    XmlSilentErrors(const XmlSilentErrors&) = delete;
    XmlSilentErrors& operator=(const XmlSilentErrors&) = delete;

private:
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

} // namespace tarnwick
