// Arbitrary schema documents and a file through the check of xs:ID values
// taken twice: the reading of the schema's ID types on its own (lookups the
// input picks, which answer the same in any order once the schema compiles),
// the set the IDs are kept in (against std::set), and the streamed check as
// the check helper runs it, which never tells an ID error where libxml2's
// whole-file check of the same schema and file finds the file valid.
//
// The input is up to four parts, each after "\n====\n" but the first: the
// schema documents a.xsd (the main one), b.xsd and c.xsd, then the file. With
// one part only, that part is the schema and the file is empty.

#include "buildengine/IdValueSet.h"
#include "buildengine/XsdIdTypes.h"
#include "core/XmlParse.h"
#include "xmlcheck/SchemaCheckRun.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr std::string_view kSeparator = "\n====\n";
constexpr std::size_t kMaxInput = 8192;
constexpr const char* kLocations[] = {"/schemas/a.xsd", "/schemas/b.xsd", "/schemas/c.xsd"};

struct Input {
    std::map<std::string, std::string> resources;
    std::string document;
};

Input Split(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(kSeparator);
        if (at == std::string_view::npos || parts.size() == 3) {
            parts.push_back(text);
            break;
        }
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + kSeparator.size());
    }
    Input input;
    if (parts.size() > 1) {
        input.document = std::string(parts.back());
        parts.pop_back();
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
        input.resources[kLocations[i]] = std::string(parts[i]);
    return input;
}

// libxml2's compile of content models with large counts takes long: that is
// its own matter (the helper bounds it by processor time), not this check's.
bool LargeCounts(const Input& input)
{
    for (const auto& [location, bytes] : input.resources)
        for (std::size_t at = bytes.find("Occurs"); at != std::string::npos; at = bytes.find("Occurs", at + 1)) {
            std::size_t digit = bytes.find_first_of("0123456789", at);
            const std::size_t end = bytes.find_first_of("/>", at);
            if (digit == std::string::npos || digit > end)
                continue;
            int digits = 0;
            while (digit < bytes.size() && bytes[digit] >= '0' && bytes[digit] <= '9' && digits <= 2) {
                ++digit;
                ++digits;
            }
            if (digits > 2)
                return true;
        }
    return false;
}

// The values of the attributes named in the schema documents (names and
// namespaces), as the lookups' names.
void Collect(const std::string& bytes, const char* attribute, std::set<std::string>& out)
{
    const std::string head = std::string(attribute) + "=";
    for (std::size_t at = bytes.find(head); at != std::string::npos && out.size() < 64;
         at = bytes.find(head, at + 1)) {
        const std::size_t open = at + head.size();
        if (open >= bytes.size() || (bytes[open] != '"' && bytes[open] != '\''))
            continue;
        const std::size_t close = bytes.find(bytes[open], open + 1);
        if (close == std::string::npos)
            continue;
        std::string value = bytes.substr(open + 1, close - open - 1);
        // A QName's local part stands for the name too.
        if (const std::size_t colon = value.find(':'); colon != std::string::npos && std::string(attribute) != "targetNamespace")
            out.insert(value.substr(colon + 1));
        out.insert(std::move(value));
    }
}

// One lookup's answer, for comparing two readings of the same schema.
struct Answer {
    int kind;
    int type;
    std::string words;
    bool operator==(const Answer&) const = default;
};

// Lookups the file's bytes pick, two bytes a step: what, and which name.
std::vector<Answer> Walk(XsdIdTypes& types, const std::vector<std::string>& namespaces,
                         const std::vector<std::string>& names, std::string_view steps)
{
    std::vector<Answer> answers;
    std::vector<XsdIdTypes::TypeId> open;
    for (std::size_t i = 0; i + 1 < steps.size() && answers.size() < 64; i += 2) {
        const auto what = static_cast<unsigned char>(steps[i]);
        const auto which = static_cast<unsigned char>(steps[i + 1]);
        const std::string& ns = namespaces[(which >> 6) % namespaces.size()];
        const std::string& local = names[(which & 0x3F) % names.size()];
        const XsdIdTypes::TypeId current = open.empty() ? XsdIdTypes::kUntyped : open.back();
        Answer answer{what % 5, XsdIdTypes::kUntyped, {}};
        switch (answer.kind) {
        case 0:
            answer.type = types.RootType(ns, local);
            open.assign(1, answer.type);
            break;
        case 1:
            answer.type = types.ChildType(current, ns, local);
            if (open.size() < 32)
                open.push_back(answer.type);
            break;
        case 2:
            answer.type = types.NamedType(ns, local);
            if (!open.empty())
                open.back() = answer.type;
            break;
        case 3:
            if (const std::string* words = types.IdAttribute(current, ns, local)) {
                check(types.HasIdAttributes() && current >= 0);
                check(words->rfind("the ", 0) == 0);
                answer.words = *words;
                answer.type = 1;
            }
            break;
        default:
            if (!open.empty())
                open.pop_back();
            break;
        }
        check(answer.type >= XsdIdTypes::kUntyped);
        // Asked again, the same answer.
        if (answer.kind == 1)
            check(types.ChildType(current, ns, local) == answer.type);
        answers.push_back(std::move(answer));
    }
    // A type's number is a handle, given as the types are first met: two
    // readings asked in other orders number the same types otherwise. Each
    // type is named here by its first answer, so that the answers compare
    // which steps met one type, not the handles.
    std::map<int, int> firstMet;
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (answers[i].kind != 3 && answers[i].type != XsdIdTypes::kUntyped)
            answers[i].type = firstMet.emplace(answers[i].type, static_cast<int>(i)).first->second;
    return answers;
}

// (a) The schema's ID types alone.
void ReadIdTypes(const Input& input, bool compiles)
{
    std::set<std::string> nameSet = {"id", "r", "e"}, nsSet = {"", "http://www.w3.org/2001/XMLSchema"};
    for (const auto& [location, bytes] : input.resources) {
        Collect(bytes, "name", nameSet);
        Collect(bytes, "ref", nameSet);
        Collect(bytes, "type", nameSet);
        Collect(bytes, "base", nameSet);
        Collect(bytes, "targetNamespace", nsSet);
    }
    const std::vector<std::string> names(nameSet.begin(), nameSet.end());
    const std::vector<std::string> namespaces(nsSet.begin(), nsSet.end());
    const SharedDocuments shared = ShareDocuments(input.resources);
    XsdIdTypes types(shared, kLocations[0]);
    const std::vector<Answer> first = Walk(types, namespaces, names, input.document);
    if (!compiles)
        return;
    // A schema libxml2 takes is read the same whatever is asked first: the
    // same steps on a fresh reading, after the steps in the reverse order.
    XsdIdTypes fresh(shared, kLocations[0]);
    check(fresh.HasIdAttributes() == types.HasIdAttributes());
    std::string reversed;
    for (std::size_t i = 0; i + 1 < input.document.size(); i += 2)
        reversed.insert(0, input.document.substr(i, 2));
    Walk(fresh, namespaces, names, reversed);
    check(Walk(fresh, namespaces, names, input.document) == first);
}

// (b) The set of IDs against std::set. The file's words are the values; a
// word "#n..." adds up to 1000 numbered values (the table grows), a word
// "*n..." one value of up to 260 times 4099 bytes (past a block of values).
// The set's key is a fixed one, so that what is found here is found again.
void KeepIds(std::string_view text)
{
    IdValueSet ids(IdValueSet::Key{0x243f6a8885a308d3ull, 0x13198a2e03707344ull});
    std::set<std::string> reference;
    auto insert = [&](std::string value) {
        const bool added = reference.insert(value).second;
        check(ids.Insert(value) == added);
        check(ids.Size() == reference.size());
    };
    constexpr std::string_view breaks = " \t\r\n<>/='\"";
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of(breaks, at), text.size());
        if (end > at || at == 0)
            words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    bool large = false;
    for (const std::string& word : words) {
        const int count = word.size() > 1 ? std::atoi(word.c_str() + 1) : 0;
        if (word.size() > 1 && word[0] == '#' && count > 0) {
            for (int i = 0; i < std::min(count, 1000); ++i)
                insert(word.substr(0, 2) + std::to_string(i));
        } else if (word.size() > 1 && word[0] == '*' && count > 0 && !large) {
            large = true;
            insert(std::string(static_cast<std::size_t>(std::min(count, 260)) * 4099, word.back()));
        } else {
            insert(word);
        }
    }
    // Every value is found again.
    for (const std::string& value : reference)
        check(!ids.Insert(value));
    check(ids.Size() == reference.size());
}

// The helper is handed each schema document as the program's schema reader
// hands it on: without its DOCTYPE's entities, nor the defaults its
// attribute lists give (libxml2 reads some of those and crashes on wrong
// ones). A document the reader refuses is never handed on.
bool AsTheProgramHandsThemOn(Input& input)
{
    for (auto& [location, bytes] : input.resources) {
        XmlWithoutDtd handed = XmlBytesWithoutDtd(bytes);
        if (handed.kind == XmlWithoutDtd::Kind::Refused)
            return false;
        if (handed.kind == XmlWithoutDtd::Kind::Rewritten)
            bytes = std::move(handed.bytes);
    }
    return true;
}

// The streamed check as the helper runs it, the file read from a descriptor.
xmlcheck::Verdict StreamedCheck(const Input& input)
{
    const int fd = ::memfd_create("xsdids-fuzz", MFD_CLOEXEC);
    check(fd >= 0);
    check(::write(fd, input.document.data(), input.document.size()) == static_cast<ssize_t>(input.document.size()));
    check(::lseek(fd, 0, SEEK_SET) == 0);
    xmlcheck::Request request;
    request.candidates.push_back({ShareDocuments(input.resources), kLocations[0]});
    request.documentUrl = "/files/f.xml";
    xmlcheck::DocumentStream stream(fd);
    xmlcheck::Verdict verdict = xmlcheck::RunCheck(request, &stream);
    ::close(fd);
    return verdict;
}

// libxml2's whole-file check: the schema compiled as the helper compiles it,
// the file parsed into a tree, then validated. Null when the schema does not
// compile; else whether the file is valid.
std::optional<bool> WholeFileValid(const Input& input)
{
    xmlcheck::ErrorCatcher errors;
    const auto main = input.resources.find(kLocations[0]);
    XmlDocOwner mainDoc = ReadXmlBytes(main->second, main->first);
    if (!mainDoc)
        return std::nullopt;
    std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> parser(nullptr, &xmlSchemaFreeParserCtxt);
    std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)> schema(nullptr, &xmlSchemaFree);
    {
        XmlResourceGate gate(input.resources);
        parser.reset(xmlSchemaNewDocParserCtxt(mainDoc.get()));
        if (parser)
            schema.reset(xmlSchemaParse(parser.get()));
    }
    if (!schema || errors.Error().caught)
        return std::nullopt;
    xmlcheck::ErrorCatcher fileErrors;
    XmlDocOwner doc(xmlReadMemory(input.document.data(), static_cast<int>(input.document.size()), "/files/f.xml",
                                  nullptr, XmlParseOptions()));
    if (!doc)
        return false;
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> check(xmlSchemaNewValidCtxt(schema.get()),
                                                                               &xmlSchemaFreeValidCtxt);
    const int result = check ? xmlSchemaValidateDoc(check.get(), doc.get()) : -1;
    return result == 0 && !fileErrors.Error().caught;
}

void Silent(void*, const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Errors are caught by the checks, not printed by the thousand.
    xmlSetGenericErrorFunc(nullptr, &Silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    Input input = Split(std::string_view(reinterpret_cast<const char*>(data), size));
    KeepIds(input.document);
    if (LargeCounts(input) || !AsTheProgramHandsThemOn(input))
        return 0;
    // Nothing but the input is read: every other location is refused.
    XmlResourceGate nothingElse(SharedDocuments{});
    // (c) The streamed check, against the whole-file check.
    const xmlcheck::Verdict verdict = StreamedCheck(input);
    const bool compiles = verdict.status != xmlcheck::Status::NoSchema;
    ReadIdTypes(input, compiles);
    if (!compiles)
        return 0;
    check(verdict.status == xmlcheck::Status::Valid || verdict.status == xmlcheck::Status::Invalid ||
          verdict.status == xmlcheck::Status::NoMemory);
    check(verdict.status != xmlcheck::Status::Invalid || verdict.error.caught);
    if (verdict.status != xmlcheck::Status::Invalid ||
        verdict.error.reason.find("is not a valid value of the ") == std::string::npos)
        return 0;
    const std::optional<bool> wholeFileValid = WholeFileValid(input);
    if (wholeFileValid && *wholeFileValid) {
        std::fprintf(stderr, "The streamed check tells an error the whole-file check does not: line %ld: %s\n",
                     verdict.error.line, verdict.error.reason.c_str());
        std::abort();
    }
    return 0;
}
