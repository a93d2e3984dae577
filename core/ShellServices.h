#pragma once
// The services of the application shell that the engine calls. Settings-backed
// ones work here; those that need widgets (progress dialog, find progress,
// overwrite question, browser) are interfaces the application installs at
// start-up, with harmless defaults until then (tests install their own).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tarnwick {

// ---- Folder settings (ids are string ids; their texts are the settings names) ----

inline constexpr unsigned kFolderInput = 4430;
inline constexpr unsigned kFolderProfile = 4431;
inline constexpr unsigned kFolderDtd = 4432;
inline constexpr unsigned kFolderXmlExport = 4433;
inline constexpr unsigned kFolderWork = 4434;
inline constexpr unsigned kFolderStylesheet = 4435;

// The folder held for ids 4430-4435; empty for other ids.
std::string GetFolderSetting(unsigned id);
// Replaces the in-memory folder for ids 4430-4435 (the settings file is not
// written); a relative folder is taken from the current folder and kept absolute.
bool SetFolderSetting(unsigned id, std::string_view path);
// The folder made absolute against the current folder (normalised, its
// trailing "/" as given); empty stays empty.
std::string AbsoluteFolder(std::string_view path);
// "InputPath"/"Input", "WorkPath", "ProfilePath", "DtdPath" in any case; empty otherwise.
std::string GetFolderSettingByName(std::string_view name);
// Reads the six folders from section "Settings": "/" appended to the non-empty
// ones except the work folder, which becomes the system's temporary folder for
// this run when it is empty or not writable (the setting itself is kept).
void LoadFolderSettings();

// ---- Number and date settings of input text ----

struct NumberDateSettings {
    char decimal = '.';                    // decimal character of input numbers
    std::string datePattern = "M/D/Y";     // input date pattern, upper case, at most 7 characters
    int startYearOffset = 50;              // two-digit years below it are 20xx
    std::string extractionPattern = "D,DT,T"; // date-time extraction pattern list, at most 15 characters
};

inline constexpr std::size_t kMaxDatePatternLength = 7;
inline constexpr std::size_t kMaxExtractionPatternLength = 15;

// Reads "DecimalDelimiter", "InputDatePattern", "StartYear" and
// "DateTimeExtractionPattern" with their language-dependent defaults into the
// given places; a value that breaks its rule leaves its place unchanged.
void ReadNumberDateSettings(char& decimal, std::string& datePattern, int& startYearOffset,
                            std::string& extractionPattern);
// ReadNumberDateSettings into the process-wide settings, then ReloadInputSettings.
void LoadNumberDateSettings();
// Replaces the input settings reload that LoadNumberDateSettings runs (tests);
// null restores ReloadInputSettings.
void SetInputSettingsReloader(std::function<void()> reload);

NumberDateSettings GetNumberDateSettings();
// The calling thread's own copy of the settings, brought up to date when they
// changed since this thread last asked, without copying them again otherwise
// (every date a build parses reads them). The copy changes only in a later call
// of this function on the same thread, never under another thread's change: a
// conversion takes the reference once and may use it to its end, but must not
// keep it across a call that may ask for the settings again.
const NumberDateSettings& ThreadNumberDateSettings();
void SetNumberDateSettings(const NumberDateSettings& settings);
char GetDecimalChar();   // cheap: read on every number parse

// ';' whenever the decimal character is not '.'; else "ArgumentSeparator" when it
// is exactly "," or ";"; else ','.
char GetArgumentSeparator();

// "ExtendedPostalRecognition": 0 plain, 1 leading postal codes, 2 four-digit codes.
int GetPostalFormat();
void SetPostalFormat(int format);

// LoadNumberDateSettings, the postal format and LoadFolderSettings, in that order.
void LoadStartupSettings();

// ---- Work database ----

std::string GetWorkDbConnectionString();
void SetWorkDbConnectionString(std::string_view text);

// The page the extraction is at (written by the extraction, read by progress).
int GetCurrentExtractionPage();
void SetCurrentExtractionPage(int page);

// ---- User-interface services ----

// Answers of the overwrite question.
inline constexpr int kOverwriteYes = 6;
inline constexpr int kOverwriteYesToAll = 1068;
inline constexpr int kOverwriteNo = 7;
inline constexpr int kOverwriteCancel = 2;

class IProgressDialog {
public:
    virtual ~IProgressDialog() = default;
    // Shows the text, resets the cancel flag and the position; a total above 0
    // gives a range of 0 to 100 over that total.
    virtual void Start(int total, std::string_view text, bool keepPosition, bool countRecords) = 0;
    virtual void SetRecordCount(int count) = 0;
    virtual void UpdatePageProgress() = 0;
    virtual void UpdateRecordProgress(int done, bool byRecords) = 0;
    virtual int GetRangeUpper() const = 0;
    virtual void SetRangeUpper(int upper) = 0;
    virtual bool IsCancelled() const = 0;
};

class IFindProgress {
public:
    virtual ~IFindProgress() = default;
    virtual bool IsCancelled() const = 0;
    virtual void PumpMessages() = 0;
};

class IBrowserWrapper {
public:
    virtual ~IBrowserWrapper() = default;
    virtual bool Show(std::string_view caption, std::string_view urlOrPath, bool isTemporary) = 0;
    virtual void Close() = 0;
};

class IShellUi {
public:
    virtual ~IShellUi() = default;
    virtual std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view templateName) = 0;
    // "Do you want to replace the existing \"%s\"?": kOverwriteYes, kOverwriteYesToAll,
    // kOverwriteNo or kOverwriteCancel.
    virtual int ConfirmOverwrite(std::string_view fileName) = 0;
    virtual IBrowserWrapper& Browser() = 0;
};

// Installs the shell's services (null restores the defaults: progress that is
// never cancelled, "No" to every overwrite question, no browser). Returns the previous.
std::shared_ptr<IShellUi> InstallShellUi(std::shared_ptr<IShellUi> ui);
std::shared_ptr<IShellUi> GetShellUi();

// The find progress dialog while a search dialog is shown, else null.
IFindProgress* GetFindProgress();
void SetFindProgress(IFindProgress* progress);

// Progress that shows nothing and never cancels, for work with no window to show it.
std::unique_ptr<IProgressDialog> MakeQuietProgressDialog();
// A browser that shows nothing, where no browser window can be had.
IBrowserWrapper& NoBrowser();

// The progress dialog of a running page count as another thread (a build's
// worker) reaches it. The GUI thread owns and destroys the dialog; the handle
// owns nothing, so whichever thread lets it go last frees only the handle.
// While the dialog is shown, calls pass through to it under the handle's lock;
// once SetLoadProgress has taken the dialog away they do nothing (IsCancelled
// false, GetRangeUpper 0). The dialog's own methods, called under that lock,
// must not wait for the GUI thread (the program's dialog queues a worker's
// calls to it instead).
class CLoadProgressHandle final : public IProgressDialog {
public:
    explicit CLoadProgressHandle(IProgressDialog* dialog) : m_dialog(dialog) {}

    void Start(int total, std::string_view text, bool keepPosition, bool countRecords) override;
    void SetRecordCount(int count) override;
    void UpdatePageProgress() override;
    void UpdateRecordProgress(int done, bool byRecords) override;
    int GetRangeUpper() const override;
    void SetRangeUpper(int upper) override;
    bool IsCancelled() const override;

    // False once the dialog has been taken away.
    bool IsShown() const;
    // Waits for a call under way to end, then lets no further call through.
    void Detach();

private:
    mutable std::mutex m_mutex;
    IProgressDialog* m_dialog;
};

// The handle of the page count's progress dialog while one is shown, else null.
std::shared_ptr<CLoadProgressHandle> GetLoadProgress();
// The GUI thread shows (a dialog) or takes away (null) the page count's
// progress. Taking it away returns once no other thread is inside the dialog,
// and none gets in afterwards: the dialog may be destroyed then.
void SetLoadProgress(IProgressDialog* progress);

} // namespace tarnwick
