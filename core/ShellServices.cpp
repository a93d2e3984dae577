#include "core/ShellServices.h"

#include "core/InputSettings.h"
#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/Win1252.h"

#include <QDir>

#include <array>
#include <filesystem>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <unistd.h>

namespace tarnwick {

namespace {

// Process-wide shell state: the folder settings, the number and date
// settings, the postal format and the work database's connection string.
struct ShellState {
    std::mutex mutex;
    // Slot i holds the folder of id kFolderInput + i; isFolderId keeps ids inside this range.
    std::array<std::string, 6> folders; // indexed by id - 4430
    NumberDateSettings numberDate;
    // When set, LoadNumberDateSettings calls it in place of ReloadInputSettings.
    std::function<void()> inputReloader;
    std::string workDbConnection;
    // Null until InstallShellUi sets it or GetShellUi fills in a NullShellUi.
    std::shared_ptr<IShellUi> ui;
};

ShellState& state()
{
    // A function-local static, built on first use even if several threads arrive at once.
    static ShellState s;
    return s;
}

// Mirrors numberDate.decimal so GetDecimalChar needs no lock; it is written only by
// SetNumberDateSettings.
std::atomic<char> g_decimal{'.'};
// Counts changes of the number and date settings (changed under the state's
// lock), so a thread can tell whether its copy is still current.
std::atomic<std::uint64_t> g_numberDateVersion{1};
std::atomic<int> g_postalFormat{0};
std::atomic<int> g_extractionPage{0};
// Not owned here; whoever sets it keeps it alive.
std::atomic<IFindProgress*> g_findProgress{nullptr};

// The page count's progress handle, replaced only by the GUI thread.
struct LoadProgressSlot {
    std::mutex mutex;
    // Null while no dialog shows the page count.
    std::shared_ptr<CLoadProgressHandle> handle;
};

LoadProgressSlot& loadProgressSlot()
{
    static LoadProgressSlot slot;
    return slot;
}

bool isFolderId(unsigned id) { return id >= kFolderInput && id <= kFolderStylesheet; }

// Turns backslashes into '/' and ends a non-empty path with '/'. "C:\data" becomes "C:/data/", and
// an empty path stays empty, so an unset folder stays unset.
std::string withSlash(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

bool isWritableFolder(const std::string& path)
{
    // The folder must be named, exist and be writable by this process.
    return !path.empty() && QDir(QString::fromStdString(path)).exists() && ::access(path.c_str(), W_OK) == 0;
}

class NullProgressDialog final : public IProgressDialog {
public:
    void Start(int, std::string_view, bool, bool) override {}
    void SetRecordCount(int) override {}
    void UpdatePageProgress() override {}
    void UpdateRecordProgress(int, bool) override {}
    // Keeps the range that was set, 100 until then, so a caller reading it back gets its own
    // value.
    int GetRangeUpper() const override { return m_upper; }
    void SetRangeUpper(int upper) override { m_upper = upper; }
    bool IsCancelled() const override { return false; }

private:
    int m_upper = 100;
};

class NullBrowser final : public IBrowserWrapper {
public:
    bool Show(std::string_view, std::string_view, bool) override { return false; }
    void Close() override {}
};

class NullShellUi final : public IShellUi {
public:
    std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view) override
    {
        return MakeQuietProgressDialog();
    }
    // Without a user to ask, an existing file is never replaced.
    int ConfirmOverwrite(std::string_view) override { return kOverwriteNo; }
    IBrowserWrapper& Browser() override { return NoBrowser(); }
};

} // namespace

std::unique_ptr<IProgressDialog> MakeQuietProgressDialog()
{
    return std::make_unique<NullProgressDialog>();
}

IBrowserWrapper& NoBrowser()
{
    static NullBrowser browser;
    return browser;
}

// Returns a copy taken under the lock; an id outside the folder range gives an empty text.
std::string GetFolderSetting(unsigned id)
{
    if (!isFolderId(id))
        return {};
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.folders[id - kFolderInput];
}

// A relative path is joined to the current folder and normalized; an absolute one is returned
// unchanged, and the path as given is returned if that fails. With the current folder /home/u,
// "data/./x/" gives "/home/u/data/x/" and "data" gives "/home/u/data".
std::string AbsoluteFolder(std::string_view path)
{
    if (path.empty())
        return {};
    const std::filesystem::path folder(path);
    if (folder.is_absolute())
        return std::string(path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error)
        return std::string(path);
    std::string text = absolute.lexically_normal().string();
    // The trailing "/" stays as given.
    const bool slash = path.back() == '/';
    // Strips every trailing '/' but leaves a lone root "/", so one '/' is added back only when the
    // input ended in one.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (slash && text != "/")
        text += '/';
    return text;
}

bool SetFolderSetting(unsigned id, std::string_view path)
{
    if (!isFolderId(id))
        return false;
    // A folder relative to the current folder would change its meaning with
    // it, and the preview's files need absolute paths.
    std::string folder = AbsoluteFolder(path);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.folders[id - kFolderInput] = std::move(folder);
    return true;
}

// Names match without regard to case, and "Input" is taken for InputPath. Any other name,
// including the XML export and stylesheet folders, gives an empty text.
std::string GetFolderSettingByName(std::string_view name)
{
    if (cp1252::equalsNoCase(name, "InputPath") || cp1252::equalsNoCase(name, "Input"))
        return GetFolderSetting(kFolderInput);
    if (cp1252::equalsNoCase(name, "WorkPath"))
        return GetFolderSetting(kFolderWork);
    if (cp1252::equalsNoCase(name, "ProfilePath"))
        return GetFolderSetting(kFolderProfile);
    if (cp1252::equalsNoCase(name, "DtdPath"))
        return GetFolderSetting(kFolderDtd);
    return {};
}

void LoadFolderSettings()
{
    // Each folder's key is the text of its string id, and the stored path is given a trailing '/'.
    for (unsigned id : {kFolderInput, kFolderProfile, kFolderDtd, kFolderXmlExport})
        SetFolderSetting(id, withSlash(settings::readPath(keys::kSettings, LoadResString(id))));

    // A configured folder that is missing (an unplugged drive, say) stays
    // configured: the temporary folder stands in for this run only.
    std::string work = settings::readPath(keys::kSettings, keys::kWorkPath);
    if (!isWritableFolder(work)) {
        const std::string temp = QDir::tempPath().toStdString();
        // When even the temporary folder is unknown, the configured value is kept.
        if (!temp.empty())
            work = temp;
    }
    SetFolderSetting(kFolderWork, work);

    SetFolderSetting(kFolderStylesheet,
                     withSlash(settings::readPath(keys::kSettings, LoadResString(kFolderStylesheet))));
}

// Each output changes only when its stored value is acceptable; otherwise it keeps what the caller
// passed in. Defaults follow the UI language, so English uses "." and "M/D/Y".
void ReadNumberDateSettings(char& decimal, std::string& datePattern, int& startYearOffset,
                            std::string& extractionPattern)
{
    const bool english = IsUiLanguage("English");

    const std::string delimiter = settings::readText(keys::kSettings, keys::kDecimalDelimiter, english ? "." : ",");
    // Only a one-character delimiter is taken.
    if (delimiter.size() == 1)
        decimal = delimiter[0];

    const std::string pattern =
        cp1252::toUpper(settings::readText(keys::kSettings, keys::kInputDatePattern, english ? "M/D/Y" : "D/M/Y"));
    // A pattern that does not fit its place is refused rather than cut.
    if (pattern.size() <= kMaxDatePatternLength)
        datePattern = pattern;

    const int year = settings::readInt(keys::kSettings, keys::kStartYear, 1950);
    // Kept as an offset from 1900, so 1950 becomes 50; 2005 or 1899 leaves the offset unchanged.
    if (year >= 1900 && year < 2000)
        startYearOffset = year - 1900;

    const std::string list = settings::readText(keys::kSettings, keys::kDateTimeExtractionPattern, "D,DT,T");
    if (list.size() <= kMaxExtractionPatternLength)
        extractionPattern = list;
}

void LoadNumberDateSettings()
{
    // Starting from the current values keeps any setting whose stored value was refused.
    NumberDateSettings values = GetNumberDateSettings();
    ReadNumberDateSettings(values.decimal, values.datePattern, values.startYearOffset, values.extractionPattern);
    SetNumberDateSettings(values);
    std::function<void()> reload;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // The reloader is copied under the lock and called after it is released. It may read the
        // number and date settings, which takes the same non-recursive mutex.
        reload = s.inputReloader;
    }
    if (reload)
        reload();
    else
        tarnwick::ReloadInputSettings();
}

void SetInputSettingsReloader(std::function<void()> reload)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.inputReloader = std::move(reload);
}

const NumberDateSettings& ThreadNumberDateSettings()
{
    // Each thread keeps a copy and takes the lock only when the settings
    // changed since it last copied them, while the user-interface thread may
    // change them at any time.
    thread_local NumberDateSettings copy;
    // Starts at 0 while the global count starts at 1, so each thread copies on its first call.
    thread_local std::uint64_t copyVersion = 0;
    // This acquire pairs with the release in SetNumberDateSettings, so a changed count is seen
    // together with the new settings.
    if (g_numberDateVersion.load(std::memory_order_acquire) != copyVersion) {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        copy = s.numberDate;
        // Read while the lock is held, and SetNumberDateSettings increments under that same lock,
        // so the version matches the copy just taken.
        copyVersion = g_numberDateVersion.load(std::memory_order_relaxed);
    }
    // The reference stays valid for the thread's life, but its contents are replaced on the first
    // call after a change.
    return copy;
}

NumberDateSettings GetNumberDateSettings()
{
    return ThreadNumberDateSettings();
}

void SetNumberDateSettings(const NumberDateSettings& settings)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.numberDate = settings;
    g_numberDateVersion.fetch_add(1, std::memory_order_release);
    g_decimal.store(settings.decimal);
}

char GetDecimalChar()
{
    return g_decimal.load(std::memory_order_relaxed);
}

// A comma decimal forces ';' so argument lists are not confused with numbers. Otherwise the stored
// "," or ";" is used, read anew on each call; any other stored text gives ','.
char GetArgumentSeparator()
{
    if (GetDecimalChar() != '.')
        return ';';
    const std::string text =
        settings::readText(keys::kSettings, keys::kArgumentSeparator, IsUiLanguage("English") ? "," : ";");
    if (text == "," || text == ";")
        return text[0];
    return ',';
}

int GetPostalFormat()
{
    return g_postalFormat.load();
}

void SetPostalFormat(int format)
{
    g_postalFormat.store(format);
}

void LoadStartupSettings()
{
    LoadNumberDateSettings();
    // Extended postal recognition defaults to off (0) in English and on (1) otherwise.
    SetPostalFormat(settings::readInt(keys::kSettings, keys::kExtendedPostalRecognition,
                                      IsUiLanguage("English") ? 0 : 1));
    LoadFolderSettings();
}

std::string GetWorkDbConnectionString()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.workDbConnection;
}

void SetWorkDbConnectionString(std::string_view text)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.workDbConnection = std::string(text);
}

int GetCurrentExtractionPage()
{
    return g_extractionPage.load();
}

void SetCurrentExtractionPage(int page)
{
    g_extractionPage.store(page);
}

// Swaps in the new UI and returns the previous one, possibly null, so a caller can put it back.
std::shared_ptr<IShellUi> InstallShellUi(std::shared_ptr<IShellUi> ui)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::swap(s.ui, ui);
    return ui;
}

std::shared_ptr<IShellUi> GetShellUi()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Filled lazily, so callers never get a null UI.
    if (!s.ui)
        s.ui = std::make_shared<NullShellUi>();
    return s.ui;
}

IFindProgress* GetFindProgress() { return g_findProgress.load(); }
void SetFindProgress(IFindProgress* progress) { g_findProgress.store(progress); }
// Each forwarding call holds m_mutex for the whole call into the dialog, and does nothing once
// Detach has cleared it.
void CLoadProgressHandle::Start(int total, std::string_view text, bool keepPosition, bool countRecords)
{
    std::lock_guard lock(m_mutex);
    if (m_dialog)
        m_dialog->Start(total, text, keepPosition, countRecords);
}

void CLoadProgressHandle::SetRecordCount(int count)
{
    std::lock_guard lock(m_mutex);
    if (m_dialog)
        m_dialog->SetRecordCount(count);
}

void CLoadProgressHandle::UpdatePageProgress()
{
    std::lock_guard lock(m_mutex);
    if (m_dialog)
        m_dialog->UpdatePageProgress();
}

void CLoadProgressHandle::UpdateRecordProgress(int done, bool byRecords)
{
    std::lock_guard lock(m_mutex);
    if (m_dialog)
        m_dialog->UpdateRecordProgress(done, byRecords);
}

int CLoadProgressHandle::GetRangeUpper() const
{
    std::lock_guard lock(m_mutex);
    // A detached handle reports 0 and never cancelled.
    return m_dialog ? m_dialog->GetRangeUpper() : 0;
}

void CLoadProgressHandle::SetRangeUpper(int upper)
{
    std::lock_guard lock(m_mutex);
    if (m_dialog)
        m_dialog->SetRangeUpper(upper);
}

bool CLoadProgressHandle::IsCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_dialog && m_dialog->IsCancelled();
}

bool CLoadProgressHandle::IsShown() const
{
    std::lock_guard lock(m_mutex);
    return m_dialog != nullptr;
}

void CLoadProgressHandle::Detach()
{
    std::lock_guard lock(m_mutex);
    // Because every forward holds this mutex, Detach waits for a call already inside the dialog.
    // After it returns, the old dialog is no longer reached through this handle.
    m_dialog = nullptr;
}

std::shared_ptr<CLoadProgressHandle> GetLoadProgress()
{
    LoadProgressSlot& slot = loadProgressSlot();
    std::lock_guard lock(slot.mutex);
    // A shared handle, so a worker keeps a valid handle even after the dialog is replaced; null
    // when none is set.
    return slot.handle;
}

void SetLoadProgress(IProgressDialog* progress)
{
    std::shared_ptr<CLoadProgressHandle> previous;
    {
        LoadProgressSlot& slot = loadProgressSlot();
        std::lock_guard lock(slot.mutex);
        // A null progress clears the slot; otherwise a new handle wraps the dialog.
        previous = std::exchange(slot.handle, progress ? std::make_shared<CLoadProgressHandle>(progress) : nullptr);
    }
    // Outside the slot's lock: a worker inside the old dialog may be asking
    // for the handle again before its call returns.
    if (previous)
        previous->Detach();
}

} // namespace tarnwick
