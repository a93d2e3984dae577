#pragma once
// libxml2 reading on its own, as the judge of what the program should say:
// from a folder (the current one while this lives), every location read by
// libxml2's own loader without the network, any error of its noted. All is
// put back as it was on leaving.

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <filesystem>

namespace testsupport {

class Libxml2OwnReading {
public:
    explicit Libxml2OwnReading(const std::filesystem::path& folder)
        : m_before(std::filesystem::current_path()), m_loader(xmlGetExternalEntityLoader())
    {
        std::filesystem::current_path(folder);
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        xmlSetStructuredErrorFunc(&m_failed, [](void* context, xmlErrorPtr error) {
            if (error && error->level >= XML_ERR_ERROR)
                *static_cast<bool*>(context) = true;
        });
    }
    ~Libxml2OwnReading()
    {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetExternalEntityLoader(m_loader);
        std::error_code ignored;
        std::filesystem::current_path(m_before, ignored);
    }
    Libxml2OwnReading(const Libxml2OwnReading&) = delete;
    Libxml2OwnReading& operator=(const Libxml2OwnReading&) = delete;

    // Whether libxml2 told an error (not a warning) meanwhile.
    bool Failed() const { return m_failed; }

private:
    std::filesystem::path m_before;
    xmlExternalEntityLoader m_loader;
    bool m_failed = false;
};

} // namespace testsupport
