// The library's entry points: the class object of BtBrowserWnd, whether the
// library may be unloaded, and its registration in the per-user component file.

#include "browsercontrol/BrowserWnd.h"
#include "browsercontrol/BtBrowserWnd.h"
#include "browsercontrol/ComRegistry.h"
#include "browsercontrol/ResScheme.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <atomic>

#define BRIGHTEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace brightel {

namespace {

// The one class object; it keeps the module locked while others hold it.
class CBrowserWndFactory final : public IBtClassFactory {
public:
    HRESULT QueryInterface(Guid iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualGuid(iid, IID_IBtClassFactory) && !IsEqualGuid(iid, IID_IBtUnknown))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IBtClassFactory*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override
    {
        if (m_refs.fetch_add(1) == 0)
            ModuleLock();
        return m_refs.load();
    }
    std::uint32_t Release() override
    {
        const std::uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            ModuleUnlock();
        return left;
    }
    HRESULT CreateInstance(IBtUnknown* outer, Guid iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* control = new CBtBrowserWnd();
        const HRESULT hr = control->QueryInterface(iid, object);
        if (Failed(hr))
            delete control;
        return hr;
    }
    HRESULT LockServer(std::int32_t lock) override
    {
        if (lock)
            ModuleLock();
        else
            ModuleUnlock();
        return S_OK;
    }

private:
    std::atomic<std::uint32_t> m_refs{0};
};

CBrowserWndFactory& factory()
{
    static CBrowserWndFactory f;
    return f;
}

ClassRegistration registration()
{
    Dl_info info{};
    std::string path;
    if (dladdr(reinterpret_cast<void*>(&factory), &info) && info.dli_fname)
        path = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath().toStdString();
    return {CLSID_BtBrowserWnd, kClassName, kProgId, kVersionIndependentProgId, path,
            "Apartment", LIBID_BRIGHTELLib, "1.0", "Brightel 1.0 Type Library"};
}

// Made when the library is loaded: the scheme of the program's pages must be
// known before the first web view of the process starts the engine.
struct CBrowserControlApp {
    CBrowserControlApp() { RegisterResScheme(); }
} g_app;

} // namespace

} // namespace brightel

using namespace brightel;

BRIGHTEL_EXPORT HRESULT DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

BRIGHTEL_EXPORT HRESULT DllGetClassObject(Guid clsid, Guid iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGuid(clsid, CLSID_BtBrowserWnd))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory().QueryInterface(iid, object);
}

BRIGHTEL_EXPORT HRESULT DllRegisterServer()
{
    const ClassRegistration entry = registration();
    if (entry.libraryPath.empty())
        return E_FAIL;
    return RegisterClassEntries(entry);
}

BRIGHTEL_EXPORT HRESULT DllUnregisterServer() { return UnregisterClassEntries(registration()); }
