#pragma once

#include <string>

// An XDR schema document around the given declarations.
inline std::string Xdr(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n"
           "<Schema name=\"s\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
           "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">\n" +
           body + "\n</Schema>\n";
}
