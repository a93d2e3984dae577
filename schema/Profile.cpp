#include "schema/Profile.h"

#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "schema/ElementTree.h"
#include "schema/ProfileMapping.h"
#include "schema/ProfileReader.h"
#include "schema/ProfileWriter.h"

#include <QSaveFile>
#include <cerrno>
#include <QString>

namespace tarnwick {

namespace {

constexpr unsigned kCannotOpenProfile = 1407;
constexpr unsigned kProfileNotWritten = 1405;
constexpr unsigned kInsufficientRoom = 1212;
constexpr int kInvalidValue = 4053;
// Fewer free blocks than this on the profile's file system refuse a save.
constexpr unsigned kMinimumFreeBlocks = 4;

} // namespace

void ProfileOutputOptions::SetStylesheet(std::string_view path, std::string_view type)
{
    stylesheet.assign(path);
    stylesheetIsCss = cp1252::equalsNoCase(type, "css");
}

CProfile::CProfile(const ProfileTargets& targets) : m_targets(targets) {}

CProfile::~CProfile() = default;

int CProfile::Open(std::string_view path)
{
    m_reader = std::make_unique<CProfileReader>();
    if (!m_reader->OpenFile(path)) {
        ShowMessagePath(MB_OK | MB_ICONSTOP, kCannotOpenProfile, path);
        return kProfileCannotOpen;
    }
    if (m_reader->PeekFirstNonBlank() != '<')
        return kProfileNotAProfile;
    if (!m_reader->NextTag() || m_reader->TagKind() != kTagStart)
        return kProfileNotAProfile;
    return m_reader->TagName() == "profile" ? kProfileOpenOk : kProfileWrongRoot;
}

int CProfile::OpenText(std::string_view text, const char* expectedRoot)
{
    m_reader = std::make_unique<CProfileReader>();
    m_reader->OpenText(text);
    if (!m_reader->NextTag() || m_reader->TagKind() != kTagStart)
        return kProfileNotAProfile;
    if (expectedRoot && m_reader->TagName() != expectedRoot)
        return kProfileUnexpectedRoot;
    return kProfileOpenOk;
}

bool CProfile::Load()
{
    m_errorMessage.clear();
    m_errorId = 0;
    m_errorLine = 0;
    if (!m_reader || !m_reader->HasInput() || !m_targets.fields)
        return false;
    // The fresh objects are large (50 template records); they live on the heap.
    auto mapping = std::make_unique<ProfileMapping>(m_targets);
    const bool ok = m_reader->ReadProfile(*mapping);
    m_version = m_reader->GetVersion();
    if (!ok) {
        m_errorId = m_reader->GetErrorId();
        m_errorMessage = m_reader->BuildErrorMessage();
        m_errorLine = m_reader->ErrorLine();
        return false;
    }
    mapping->Commit(m_targets);
    return true;
}

bool CProfile::ReadElementNode(CElementTree& tree, CElementTreeItem* parent)
{
    m_errorMessage.clear();
    m_errorId = 0;
    if (!m_reader || !m_reader->HasInput())
        return false;
    // Read apart first, so that a damaged text inserts nothing.
    CElementTree fresh;
    if (!m_reader->ReadElementNode(fresh, nullptr) || m_reader->HasError()) {
        if (!m_reader->HasError())
            m_reader->SetError(4302, {});
        m_errorId = m_reader->GetErrorId();
        m_errorMessage = m_reader->BuildErrorMessage();
        return false;
    }
    if (parent && !tree.Contains(parent))
        return false;
    // Nested below the parent the subtree must still be readable as a profile.
    for (const auto& root : fresh.GetRootItems()) {
        if (!tree.CanHoldSubtree(parent, CElementTree::GetSubtreeHeight(*root))) {
            m_reader->SetError(kInvalidValue, "element_node", 0);
            m_errorId = m_reader->GetErrorId();
            m_errorMessage = m_reader->BuildErrorMessage();
            return false;
        }
    }
    for (const auto& root : fresh.GetRootItems())
        CopySubtree(tree, *root, parent);
    return true;
}

bool CProfile::Save(std::string_view path)
{
    const std::string target(TrimWhitespace(path));
    if (IsFolderReadOnly(target) || IsDiskSpaceLow(kMinimumFreeBlocks, target))
        return false;

    std::string text;
    CProfileWriter writer(text);
    writer.WriteProfile(m_targets);
    const std::string bytes = ToFileLineEnds(text);

    // A temporary file in the same folder takes the place of the old profile
    // only when every byte was written and the file closed without error.
    // Unbuffered, so that a short write (a full disk) shows in the count
    // written: a buffered device may take a short flush for success.
    // A write that fails is told with the system's reason: the folder gone
    // since the name was chosen, a file or a folder in the way.
    QSaveFile file(QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        ShowMessagePathWithReason(MB_OK | MB_ICONSTOP, kProfileNotWritten, target, file.errorString().toStdString());
        return false;
    }
    errno = 0;
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size()) || !file.commit()) {
        const bool full = errno == ENOSPC || errno == EFBIG || errno == EDQUOT ||
                          file.error() == QFileDevice::ResourceError;
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        if (full)
            ShowMessage(MB_OK | MB_ICONSTOP, kInsufficientRoom);
        else
            ShowMessagePathWithReason(MB_OK | MB_ICONSTOP, kProfileNotWritten, target, reason);
        return false;
    }
    return true;
}

void CProfile::OpenStringStream() { m_stream = std::make_unique<std::string>(); }

std::string CProfile::GetStreamText() const { return m_stream ? *m_stream : std::string(); }

void CProfile::WriteElementNode(int depth, const CElementTreeItem& item)
{
    if (!m_stream)
        return;
    CProfileWriter writer(*m_stream);
    writer.WriteElementNode(depth, item);
}

const std::string& CProfile::GetErrorMessage() const { return m_errorMessage; }

int CProfile::GetErrorId() const { return m_errorId; }

const std::string& CProfile::GetVersion() const { return m_version; }

} // namespace tarnwick
