/*
 * Keeps a small component registry in INI files and creates objects from it. Registration writes a
 * class's entries into the per-user file. Lookups search the per-user file first and then the
 * installed one. Creation resolves a class id to a library path, opens that library once and asks
 * its exported class factory for the object. Named message types are stored as properties of the
 * application object, so every caller in the process gets the same event type for a name.
 */
#include "browsercontrol/ComRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace brightel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Ids name groups without their braces, which the INI format would escape.
QString bareId(const QString& id) { return id.toLower().remove(u'{').remove(u'}'); }
// Lowercasing and dropping braces turns "{ABC-1}" into the group "CLSID/abc-1", so an id matches
// however its letters were cased when it was written.
QString classGroup(Guid clsid) { return QStringLiteral("CLSID/") + bareId(QString::fromLatin1(clsid)); }

// The files to search, the per-user one first.
std::vector<QString> searchFiles() { return {UserRegistryFile(), InstalledRegistryFile()}; }

// Returns nothing for a missing file or an absent key, so callers go on to the next file. A key
// that is present but empty yields an empty string, which every caller also treats as not found.
std::optional<QString> readValue(const QString& file, const QString& key)
{
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    QSettings settings(file, QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// Libraries loaded for creation stay loaded, as their objects and Qt's
// registrations may outlive any one object.
struct LoadedLibraries {
    std::mutex mutex;
    std::map<std::string, void*> handles;
};

// A function-local static is built on first use, and its initialisation is thread-safe.
LoadedLibraries& loaded()
{
    static LoadedLibraries libraries;
    return libraries;
}

// A path opened before gets its cached handle back, so each distinct path string is opened only
// once. A failed dlopen is not cached, so a later call tries again. The lock covers both the
// lookup and the insertion.
void* loadLibrary(const std::string& path)
{
    auto& libs = loaded();
    std::lock_guard lock(libs.mutex);
    if (auto it = libs.handles.find(path); it != libs.handles.end())
        return it->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        libs.handles.emplace(path, handle);
    return handle;
}

} // namespace

QString InstalledRegistryFile()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    // An executable in /opt/x/bin yields /opt/x/lib/components.ini. Without an application
    // directory the path is taken from the current directory.
    return QDir::cleanPath((appDir.isEmpty() ? QStringLiteral(".") : appDir) + QStringLiteral("/../lib/components.ini"));
}

QString UserRegistryFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quelltane"),
                     QStringLiteral("Components"))
        .fileName();
}

HRESULT RegisterClassEntries(const ClassRegistration& entry)
{
    QSettings settings(UserRegistryFile(), QSettings::IniFormat);
    const QString cls = classGroup(entry.clsid.c_str());
    // Removing the group first drops any keys left by an earlier registration that this one no
    // longer writes.
    settings.remove(cls); // the class key is replaced whole
    settings.setValue(cls + "/Default", q(entry.className));
    settings.setValue(cls + "/ProgID", q(entry.progId));
    settings.setValue(cls + "/VersionIndependentProgID", q(entry.versionIndependentProgId));
    // Only the key's presence matters, so its value is empty.
    settings.setValue(cls + "/Programmable", QString());
    settings.setValue(cls + "/InprocServer32", q(entry.libraryPath));
    settings.setValue(cls + "/ThreadingModel", q(entry.threadingModel));
    settings.setValue(cls + "/TypeLib", q(entry.typeLibId));

    for (const std::string& progId : {entry.progId, entry.versionIndependentProgId}) {
        const QString group = q(progId);
        settings.remove(group);
        settings.setValue(group + "/Default", q(entry.className));
        settings.setValue(group + "/CLSID", q(entry.clsid));
    }
    // This is written after the loop because the loop removes the version-independent group, which
    // would erase CurVer if it were set earlier.
    settings.setValue(q(entry.versionIndependentProgId) + "/CurVer", q(entry.progId));

    const QString lib = QStringLiteral("TypeLib/") + bareId(q(entry.typeLibId)) + "/" + q(entry.typeLibVersion);
    settings.setValue(lib + "/Default", q(entry.typeLibHelp));
    settings.setValue(lib + "/Path", q(entry.libraryPath));
    settings.sync();
    // sync flushes to disk so that status() reports write errors as well. Any error becomes
    // REGDB_E_WRITEREGDB.
    return settings.status() == QSettings::NoError ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterClassEntries(const ClassRegistration& entry)
{
    QSettings settings(UserRegistryFile(), QSettings::IniFormat);
    settings.remove(q(entry.progId));
    settings.remove(q(entry.versionIndependentProgId));
    settings.remove(classGroup(entry.clsid.c_str()));
    // Removes the type library's whole group, every version under it.
    settings.remove(QStringLiteral("TypeLib/") + bareId(q(entry.typeLibId)));
    settings.sync();
    return settings.status() == QSettings::NoError ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT CLSIDFromProgID(const char* progId, std::string* clsid)
{
    if (!clsid)
        return E_POINTER;
    // The output is cleared before any check, so every failure leaves it empty.
    clsid->clear();
    if (!progId || !*progId)
        return CO_E_CLASSSTRING;
    // A ProgID is a group name: nothing that could reach into another group.
    const QString name = QString::fromUtf8(progId);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return CO_E_CLASSSTRING;
    for (const QString& file : searchFiles()) {
        // The first file with a non-empty value wins, so a per-user entry overrides the installed
        // one.
        if (auto value = readValue(file, name + "/CLSID"); value && !value->isEmpty()) {
            *clsid = value->toStdString();
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

std::string InprocServerPath(Guid clsid)
{
    if (!clsid || QByteArray(clsid).contains('/') || QByteArray(clsid).contains('\\'))
        return {};
    for (const QString& file : searchFiles()) {
        auto value = readValue(file, classGroup(clsid) + "/InprocServer32");
        if (!value || value->isEmpty())
            continue;
        // A relative path is relative to the file that names it; the library
        // search path is never asked for a bare name.
        QString path = *value;
        // "libbrightel.so" named in /opt/x/lib/components.ini resolves to
        // /opt/x/lib/libbrightel.so.
        if (QFileInfo(path).isRelative())
            path = QFileInfo(file).absolutePath() + "/" + path;
        return QDir::cleanPath(path).toStdString();
    }
    return {};
}

HRESULT CoCreateInstance(Guid clsid, IBtUnknown* outer, Guid iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    const std::string path = InprocServerPath(clsid);
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    // Checking that the file exists first separates a missing file from a file that dlopen
    // rejects, although both report CO_E_DLLNOTFOUND.
    if (!QFileInfo(QString::fromStdString(path)).isFile())
        return CO_E_DLLNOTFOUND;
    void* module = loadLibrary(path);
    if (!module)
        return CO_E_DLLNOTFOUND;
    // On this and later failures the library stays open in the cache.
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    IBtClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IBtClassFactory, reinterpret_cast<void**>(&factory));
    if (Failed(hr))
        return hr;
    if (!factory)
        return E_FAIL;
    hr = factory->CreateInstance(nullptr, iid, object);
    // The factory is released whether or not creation succeeded, and CreateInstance's result is
    // returned unchanged.
    factory->Release();
    return hr;
}

QEvent::Type RegisterWindowMessage(const char* name)
{
    auto* app = QCoreApplication::instance();
    if (!app || !name || !*name)
        return QEvent::None;
    // The application object is the one place the program and its libraries share.
    const QByteArray property = QByteArray("tarnwick.message.") + name;
    // The first caller for a name registers a new event type and stores it on the application.
    // Later callers find the property and get that same type back.
    const QVariant known = app->property(property.constData());
    if (known.isValid())
        return static_cast<QEvent::Type>(known.toInt());
    const int type = QEvent::registerEventType();
    app->setProperty(property.constData(), type);
    return static_cast<QEvent::Type>(type);
}

} // namespace brightel
