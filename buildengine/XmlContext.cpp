/*
 * Sets up and runs an XML export. SetSchema and SetStylesheet record the DTD, XSD or XDR schema
 * and the stylesheet, and build the attributes the root element carries. WriteXml checks names and
 * the schema first, creates the folder, and then drives CXMLOutput through preparing, opening and
 * merging rowsets, and writing files. MakeFileName, ConfirmOverwrite, CheckFile and FileDone
 * handle each file: they name and count it, ask before overwriting and validate it. In preview the
 * files get unique names and their checks go to the file series, and m_cancelProbe is set only
 * while WriteXml runs.
 */
#include "buildengine/XmlContext.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/XmlEngine.h"
#include "buildengine/XmlFileSeries.h"
#include "buildengine/XmlOutput.h"
#include "buildengine/XmlValidation.h"
#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/ResourceLoader.h"
#include "core/ShellServices.h"
#include "core/Url.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "core/XmlText.h"
#include "schema/DtdParser.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"
#include "schema/XsdSchema.h"

#include <QString>

#include <filesystem>
#include <system_error>

namespace tarnwick {

namespace {

constexpr unsigned kStrWritingXml = 229;
constexpr unsigned kMsgCannotOpenFile = 1202;
constexpr unsigned kMsgSchemaFailed = 1400;
constexpr unsigned kMsgInvalidElementName = 1410;
constexpr unsigned kMsgInvalidAttributeName = 1411;
constexpr unsigned kMsgCannotParseUrl = 1417;
constexpr unsigned kMsgCannotCreateFolder = 1427;
constexpr unsigned kMsgValidationFailed = 1440;
constexpr unsigned kMsgInvalidInstructions = 1454;
constexpr unsigned kMsgNoSchemaAccess = 1467;

constexpr char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// A dot before the last slash belongs to a folder, so "a.b/c" has no extension. "S.XSD" gives
// ".xsd", lowered so it can be compared.
std::string ExtensionOf(std::string_view location)
{
    const size_t dot = location.find_last_of('.');
    const size_t slash = location.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return {};
    return cp1252::toLower(location.substr(dot));
}

// The result starts with a space, so several results can follow a tag name directly. The value is
// escaped but the name is not.
std::string Attribute(std::string_view name, std::string_view value)
{
    std::string text = " ";
    text += name;
    text += "=\"";
    AppendEscapedXmlText(text, value);
    text += "\"";
    return text;
}

// A literal in the quotes that the text does not hold (never both).
std::string QuotedLiteral(std::string_view text)
{
    // For the text a"b the result is 'a"b'; only a double quote in the text switches to single
    // quotes.
    const char quote = text.find('"') == std::string_view::npos ? '"' : '\'';
    return quote + std::string(text) + quote;
}

// Relative DTD, schema and stylesheet names are taken against the XML export folder.
std::string ExportFolder()
{
    // A non-empty folder gets a trailing slash so that names can be appended; an empty setting
    // stays empty.
    std::string folder = GetFolderSetting(kFolderXmlExport);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool HoldsBothQuotes(std::string_view text)
{
    return text.find('"') != std::string_view::npos && text.find('\'') != std::string_view::npos;
}

// Walks the tree depth first. It shows a message for the first element or attribute name that is
// not a valid QName and stops there.
bool CheckNodeNames(CVirtualTreeNode* node)
{
    if (!node || !node->GetElement())
        return true;
    const CElementNode* element = node->GetElement();
    // A leaf is checked even when unmapped; only an unmapped element with children returns before
    // its name and its children are checked.
    const bool leaf = !node->GetChildren() || node->GetChildren()->GetCount() == 0;
    if (!leaf && element->GetTriggerMode() == kTriggerUnmapped)
        return true; // never written
    if (!IsValidQName(element->GetName())) {
        ShowMessage(MB_ICONSTOP, kMsgInvalidElementName, element->GetName().c_str());
        return false;
    }
    // Only the names of attribute datums are checked.
    for (const auto& datum : element->GetDatums()) {
        if (datum->IsAttribute() && !IsValidQName(datum->GetName())) {
            ShowMessage(MB_ICONSTOP, kMsgInvalidAttributeName, datum->GetName().c_str());
            return false;
        }
    }
    if (node->GetChildren())
        for (CVirtualTreeNode* child = node->GetChildren()->GetHead(); child; child = child->GetNextSibling())
            if (!CheckNodeNames(child))
                return false;
    return true;
}

// One entry per line, with no trailing newline.
std::string JoinLines(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& entry : list) {
        if (!text.empty())
            text += "\n";
        text += entry;
    }
    return text;
}

} // namespace

// Rebuilds the schema state from scratch. The extension picks the kind: ".xdr" is XDR, ".xsd" is
// XSD, and anything else, including no extension, is DTD. add decides whether the root gets schema
// attributes and whether files are validated.
void CXMLContext::SetSchema(std::string_view location, bool add)
{
    m_rootAttributes.clear();
    m_schemaLocation = std::string(location);
    m_schemaUri = LocationAsUri(location, ExportFolder());
    m_validate = false;
    if (location.empty()) {
        m_schemaKind = kSchemaNone;
        return;
    }
    const std::string extension = ExtensionOf(location);
    if (extension == ".xdr") {
        m_schemaKind = kSchemaXdr;
        if (add)
            m_rootAttributes = Attribute("xmlns", "x-schema:" + m_schemaUri);
        m_validate = add;
        return;
    }
    if (extension != ".xsd") {
        m_schemaKind = kSchemaDtd;
        m_validate = add;
        return;
    }
    m_schemaKind = kSchemaXsd;
    if (add)
        m_rootAttributes = Attribute("xmlns:xsi", kXsiNamespace);
    std::string resolved;
    std::string targetNamespace;
    std::vector<std::string> prefixes;
    std::vector<std::string> namespaces;
    // The schema's target namespace and prefix declarations are read so that the root can declare
    // them. In preview a schema that cannot be located is reported, and the export goes on without
    // schema attributes or validation.
    if (LocateFileOrUrl(ExportFolder(), location, resolved, nullptr, false)) {
        ReadXsdSchemaNamespaces(resolved, targetNamespace, prefixes, namespaces);
    } else if (add && m_preview) {
        ShowMessage(MB_ICONSTOP, kMsgNoSchemaAccess);
        add = false;
    }
    // Prefixes and namespaces are paired by index, and the surplus of the longer list is dropped.
    for (size_t i = 0; i < prefixes.size() && i < namespaces.size(); ++i) {
        // A prefix that is no XML name would make the root tag unreadable.
        if (IsXmlName(prefixes[i]) && prefixes[i].find(':') == std::string::npos)
            m_rootAttributes += Attribute("xmlns:" + prefixes[i], namespaces[i]);
        else
            WriteDebugLog("Namespace prefix left out of the root element: " + prefixes[i]);
    }
    if (add) {
        // With a target namespace "urn:x" and the URI "a.xsd", the root gets xmlns="urn:x" and
        // xsi:schemaLocation="urn:x a.xsd". Without one, only xsi:noNamespaceSchemaLocation names
        // the URI.
        if (!targetNamespace.empty()) {
            m_rootAttributes += Attribute("xmlns", targetNamespace);
            m_rootAttributes += Attribute("xsi:schemaLocation", targetNamespace + " " + m_schemaUri);
        } else {
            m_rootAttributes += Attribute("xsi:noNamespaceSchemaLocation", m_schemaUri);
        }
    }
    m_validate = add;
}

void CXMLContext::SetStylesheet(std::string_view location, std::string_view typeText)
{
    m_stylesheetLocation = std::string(location);
    m_stylesheetUri = LocationAsUri(location, ExportFolder());
    // Any type other than "css", compared without case, is taken as XSL.
    if (location.empty())
        m_stylesheetType = kStylesheetNone;
    else
        m_stylesheetType = cp1252::equalsNoCase(typeText, "css") ? kStylesheetCss : kStylesheetXsl;
}

// In preview the name is a unique one in m_folder, or empty when none can be made. Otherwise it is
// the base name plus the next file number padded to m_counterWidth digits. For example, base
// "Out", width 3 and 4 files written give "Out005.XML".
std::string CXMLContext::MakeFileName() const
{
    if (m_preview) {
        std::string path;
        return MakeUniqueFileName(path, "XML", m_folder, true) ? path : std::string();
    }
    std::string path = m_folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + m_baseName + FormatZeroPadded(m_fileCount + 1, m_counterWidth) + ".XML";
}

bool CXMLContext::ConfirmOverwrite(const std::string& path)
{
    std::error_code error;
    // No prompt in preview, after "yes to all", or when the file is absent; an error from exists
    // counts as absent.
    if (m_preview || m_overwriteAll || !std::filesystem::exists(path, error))
        return true;
    std::shared_ptr<IShellUi> ui = GetShellUi();
    // Without a shell UI the answer is No, so an existing file is not overwritten.
    const int answer = ui ? ui->ConfirmOverwrite(path) : kOverwriteNo;
    if (answer == kOverwriteYesToAll)
        m_overwriteAll = true;
    return answer == kOverwriteYes || answer == kOverwriteYesToAll;
}

// Checks a finished file against its DTD or schema, sharing schema verdicts with the export's
// other checks through m_schemaVerdicts. Only the Cancelled and Invalid outcomes fail the file;
// any other outcome lets it pass.
bool CXMLContext::CheckFile(const std::string& path, const std::string& written)
{
    if (m_preview || !m_validate)
        return true;
    CXmlValidator validator;
    validator.SetCancelProbe(m_cancelProbe);
    validator.ShareSchemaVerdicts(m_schemaVerdicts);
    const bool valid = validator.ValidateFile(path, written);
    if (!valid && validator.LastOutcome() == CXmlValidator::Outcome::Cancelled) {
        // The user knows why; the earlier file of that name stays.
        WriteDebugLog("Validation of " + path + " was cancelled");
        return false;
    }
    if (!valid && validator.LastOutcome() == CXmlValidator::Outcome::Invalid) {
        WriteDebugLog("Validation of " + path + " failed: " + validator.GetParseError().reason);
        ShowMessagePath(MB_ICONSTOP, kMsgValidationFailed, path);
        return false;
    }
    return true;
}

bool CXMLContext::FileDone(const std::string& path)
{
    // The preview's files are checked here, once per build and off the
    // window's thread (a DTD or schema may have to be fetched); the series
    // keeps what failed for the view to show.
    if (m_preview && m_series)
        m_series->AddFile(path, m_validate ? CheckXmlFile(path, m_cancelProbe) : std::nullopt);
    // The count also gives the next file number in MakeFileName.
    ++m_fileCount;
    return true;
}

bool CXMLContext::CheckValidationFile() const
{
    if (!m_validate || m_schemaLocation.empty())
        return true;
    // Found as the check finds it: the location the files name, relative to
    // the exported files' folder. A schema inside the file itself and a
    // remote one are left to the check.
    if (m_schemaKind == kSchemaXdr && m_schemaLocation.front() == '#')
        return true;
    // The schema URI is resolved against the export folder with a trailing slash, just as the
    // written files will resolve it.
    std::string folder = m_folder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    ResolvedResource resolved;
    std::string error;
    if (!ResolveResource(folder, m_schemaUri, resolved, error)) {
        ShowMessagePath(MB_ICONSTOP, kMsgCannotOpenFile, m_schemaLocation);
        return false;
    }
    // A local schema must be readable, and the message names the resolved path.
    if (resolved.local && !CanReadLocalFile(resolved.location)) {
        ShowMessagePath(MB_ICONSTOP, kMsgCannotOpenFile, resolved.location);
        return false;
    }
    // A remote schema is read by the check of the first file: reading it
    // here as well would make every export wait for it twice.
    return !resolved.local || CheckValidationSchema();
}

bool CXMLContext::CheckValidationSchema() const
{
    // The smallest file the export writes that names the schema: its prolog
    // and its root element with the schema's attributes, read by the
    // validator's own loading, parts and all.
    const CElementNode* root = m_tree && m_tree->GetRoot() ? m_tree->GetRoot()->GetElement() : nullptr;
    if (root == nullptr)
        return true;
    // The probe has the same prolog as a real file. A DTD export adds the DOCTYPE and names the
    // root after m_doctypeRoot.
    std::string probe = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n";
    if (m_schemaKind == kSchemaDtd)
        probe += GetDoctype() + "\r\n";
    probe += "<" + (m_schemaKind == kSchemaDtd ? m_doctypeRoot : root->GetName()) + m_rootAttributes + "/>\r\n";
    std::string folder = m_folder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    CXmlValidator validator;
    validator.SetCancelProbe(m_cancelProbe);
    validator.ShareSchemaVerdicts(m_schemaVerdicts);
    // The probe is named as a file in the export folder so that relative references resolve as
    // they will for real files. The Unavailable outcome counts as usable, so an unreachable schema
    // does not stop the export here.
    if (validator.LoadSchemaOf(folder + m_baseName + ".XML", cp1252::toUtf8(probe)) ||
        validator.LastOutcome() == CXmlValidator::Outcome::Unavailable)
        return true;
    if (validator.LastOutcome() == CXmlValidator::Outcome::Cancelled)
        return false;
    WriteDebugLog("The schema " + m_schemaLocation + " cannot be used: " + validator.GetParseError().reason);
    ShowMessagePathWithReason(MB_ICONSTOP, kMsgSchemaFailed, m_schemaLocation, validator.GetParseError().reason);
    return false;
}

std::string CXMLContext::GetDoctype() const
{
    // For example, root "r" and URI "a.dtd" give <!DOCTYPE r SYSTEM "a.dtd">.
    return "<!DOCTYPE " + m_doctypeRoot + " SYSTEM " + QuotedLiteral(m_schemaUri) + ">";
}

std::string CXMLContext::GetStylesheetInstruction() const
{
    const char* type = m_stylesheetType == kStylesheetXsl ? "text/xsl"
                       : m_stylesheetType == kStylesheetCss ? "text/css"
                                                             : "";
    // A pseudo-attribute holds "&" only as a reference.
    std::string href;
    for (char c : m_stylesheetUri)
        href += c == '&' ? std::string("&amp;") : std::string(1, c);
    return std::string("<?xml-stylesheet type=\"") + type + "\" href=" + QuotedLiteral(href) + "?>";
}

// Refuses an export whose text would not be well-formed: bad element or attribute names, a bad
// DOCTYPE root, URIs that cannot be quoted, and invalid extra processing instructions. Each
// refusal shows its own message and returns false at once.
bool CXMLContext::CheckOutputNames() const
{
    if (m_tree && !CheckNodeNames(m_tree->GetRoot()))
        return false;
    if (m_schemaKind == kSchemaDtd) {
        if (!IsValidQName(m_doctypeRoot)) {
            ShowMessage(MB_ICONSTOP, kMsgInvalidElementName, m_doctypeRoot.c_str());
            return false;
        }
        if (HoldsBothQuotes(m_schemaUri)) {
            ShowMessagePath(MB_ICONSTOP, kMsgCannotParseUrl, m_schemaLocation);
            return false;
        }
    }
    // "?>" would end the stylesheet instruction inside its own location.
    if (m_stylesheetType != kStylesheetNone &&
        (HoldsBothQuotes(m_stylesheetUri) || m_stylesheetUri.find("?>") != std::string::npos)) {
        ShowMessagePath(MB_ICONSTOP, kMsgCannotParseUrl, m_stylesheetLocation);
        return false;
    }
    if (!m_processingInstructions.empty() && !CParser::CheckProcessingInstructions(m_processingInstructions)) {
        ShowMessage(MB_ICONSTOP, kMsgInvalidInstructions);
        return false;
    }
    return true;
}

void CXMLContext::ShowProblems(const CXmlProblemLists& problems)
{
    // Each list is shown in one message, one entry per line, and empty lists show nothing.
    auto show = [](unsigned id, const std::vector<std::string>& list) {
        if (!list.empty())
            ShowMessage(0, id, JoinLines(list).c_str());
    };
    show(1432, problems.moreRepetitions);
    show(1436, problems.zeroRecordTemplates);
    show(1441, problems.sharedOccurrences);
    show(1450, problems.sharedKeyFields);
    show(1443, problems.templatesNotMapped);
    show(1442, problems.fieldsNotMapped);
    if (problems.noRepetition)
        ShowMessage(0, 1444);
    show(1446, problems.manyToOne);
}

// The order matters. Names and the schema are checked before the folder is created or any file is
// written. Then come clearing the preview series, Prepare, CreateRowsets, OpenRowsetsAndMerge and
// WriteFiles. m_errorId is left for the caller to report, and stays 0 when no step set one.
bool CXMLContext::WriteXml(IBuildStepHost& host, CReportDB* fields)
{
    m_errorId = 0;
    if (!m_tree || !m_tree->GetRoot() || m_folder.empty())
        return false;
    // The checks of the finished files stop when the job is cancelled.
    m_cancelProbe = [&host] { return host.IsCancelRequested(); };
    // ProbeReset clears m_cancelProbe on every return, because the probe captures host by
    // reference and must not outlive this call.
    struct ProbeReset {
        std::function<bool()>& probe;
        ~ProbeReset() { probe = nullptr; }
    } probeReset{m_cancelProbe};
    // The engine shows it as the job's status; another host as progress text.
    if (auto* engine = dynamic_cast<CXmlEngine*>(&host))
        engine->PostStatusText(LoadResString(kStrWritingXml), 0);
    else
        host.PostProgressText(LoadResString(kStrWritingXml));
    host.PostProgressRange(1);
    host.PostProgressPos(0);

    // A DTD export with no DOCTYPE root chosen takes the tree root's element name.
    if (m_schemaKind == kSchemaDtd && m_doctypeRoot.empty() && m_tree->GetRoot()->GetElement())
        m_doctypeRoot = m_tree->GetRoot()->GetElement()->GetName();
    if (!CheckOutputNames())
        return false;
    // Before any file is asked about or written: a check that cannot read
    // its DTD or schema would fail every file.
    if (!m_preview && !CheckValidationFile())
        return false;
    if (!CreateFolderPath(m_folder)) {
        m_errorId = kMsgCannotCreateFolder;
        return false;
    }
    if (m_preview && m_series)
        m_series->Clear(true);

    CXMLOutput output(*this, *m_tree, fields, &host, true);
    CXmlProblemLists problems;
    bool ok = output.Prepare(problems);
    if (ok) {
        ok = output.CreateRowsets() && output.OpenRowsetsAndMerge();
        if (ok) {
            // The counter width comes from the number of root records, so 120 records give three
            // digits and the names sort in order.
            m_counterWidth = CountDigits(output.CountRootRecords());
            ok = output.WriteFiles();
        }
    }
    // Problems are shown after both failure and success. The output's error id replaces m_errorId
    // only when it is nonzero.
    if (!ok) {
        if (output.GetErrorId() != 0)
            m_errorId = output.GetErrorId();
        ShowProblems(problems);
        return false;
    }
    ShowProblems(problems);
    WriteDebugLog("Phase 3 - " + std::to_string(m_fileCount) + " records processed.");
    return true;
}

} // namespace tarnwick
