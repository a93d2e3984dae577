#pragma once
// A schema that includes one large document many times, each time through
// another spelling of its absolute path ("x/../", "x/../x/../", ...; "./",
// "././", ...; "/", "//", ...), which the system resolves to the one file.

#include "core/Url.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

// The i-th spelling (from 1) of folder/name: step written i times before the
// name ("x/../" through its subfolder x, "./", or "/").
inline std::string SpelledPath(const std::string& folder, const std::string& name, int i,
                               std::string_view step = "x/../")
{
    std::string path = folder + "/";
    for (int k = 0; k < i; ++k)
        path += step;
    return path + name;
}

// The i-th spelling as a schema names it: the path itself where it reads as
// a URI path, else its file: URL (a folder named with a blank, "&", "%" or
// "#"), whose "x/.." segments stay as written.
inline std::string SpelledLocation(const std::string& folder, const std::string& name, int i,
                                   std::string_view step = "x/../")
{
    const std::string path = SpelledPath(folder, name, i, step);
    const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-._~/").find(c) != std::string_view::npos;
    });
    return plain ? path : tarnwick::FileUrlFromPath(path);
}

// Writes big.xsd (about size bytes: annotations only, so that its copies
// declare nothing twice) and m.xsd including it under count spellings;
// returns the path of m.xsd.
inline std::string WriteSpelledIncludes(const TempDir& dir, int count, std::size_t size = 4u << 20,
                                       std::string_view step = "x/../")
{
    const std::string xs = "xmlns:xs='http://www.w3.org/2001/XMLSchema'";
    std::string big = "<xs:schema " + xs + ">\n";
    const std::string note = "<xs:annotation><xs:documentation>" + std::string(400, 'n') +
                             "</xs:documentation></xs:annotation>\n";
    big.reserve(size + note.size() + 64);
    while (big.size() < size)
        big += note;
    big += "</xs:schema>\n";
    dir.write("big.xsd", big);
    std::filesystem::create_directories(dir.file("x"));
    std::string main = "<xs:schema " + xs + ">\n";
    for (int i = 1; i <= count; ++i)
        main += "<xs:include schemaLocation='" + SpelledLocation(dir.path().string(), "big.xsd", i, step) + "'/>\n";
    main += "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:string'/>"
            "</xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n";
    return dir.write("m.xsd", main).string();
}

} // namespace testsupport
