// Creation through the component registry: by ProgID and class id, the
// library's own registration in the per-user file, and clean failures.

#include "browsercontrol/BtBrowserWnd.h"
#include "browsercontrol/ComRegistry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <dlfcn.h>

using namespace brightel;

namespace {

// The library is taken from the build's library directory, so every test here loads the same file
// whose full path registration writes into the per-user entries.
std::string LibraryPath() { return (testsupport::buildLibraryDir() / "libbrightel.so").string(); }

// Export opens the library with RTLD_NOW, so all its symbols are bound at once, and gives null
// when either the library or the named symbol cannot be found; Fn must be the function pointer
// type of that export, and callers assert against null before calling it.
template <typename Fn>
Fn Export(const char* name)
{
    void* module = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
}

TEST(ComponentRegistryTest, UnknownProgIdOrClassFailsCleanly)
{
    // clsid starts non-empty so that the check below shows a failed lookup clears the out value
    // instead of leaving the old text.
    std::string clsid = "left over";
    EXPECT_EQ(CLSIDFromProgID("Nobody.Nothing", &clsid), CO_E_CLASSSTRING);
    EXPECT_TRUE(clsid.empty());
    EXPECT_EQ(CLSIDFromProgID("", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID("CLSID/1314f38d-5a0a-4d71-ac30-8faff99ea740", &clsid), CO_E_CLASSSTRING);

    // object starts as a non-null pointer so that the check below shows a failed creation writes
    // null into it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance("{00000000-1111-2222-3333-444444444444}", nullptr, IID_IBtBrowserWnd, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST(ComponentRegistryTest, InstalledProgIdCreatesTheControl)
{
    std::string clsid;
    ASSERT_EQ(CLSIDFromProgID(kVersionIndependentProgId, &clsid), S_OK);
    EXPECT_TRUE(IsEqualGuid(clsid.c_str(), CLSID_BtBrowserWnd));
    ASSERT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
    EXPECT_TRUE(IsEqualGuid(clsid.c_str(), CLSID_BtBrowserWnd));

    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid.c_str(), nullptr, IID_IBtBrowserWnd, &object), S_OK);
    auto* control = static_cast<IBtBrowserWnd*>(object);
    void* other = nullptr;
    // The control answers only for its own interface: asking it for the class factory interface
    // fails and sets the out pointer to null.
    EXPECT_EQ(control->QueryInterface(IID_IBtClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // The library stays while an object lives.
    auto canUnload = Export<DllCanUnloadNowFn>("DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    // While control holds a reference the library reports S_FALSE; after the last Release it
    // reports S_OK.
    EXPECT_EQ(canUnload(), S_FALSE);
    control->Release();
    EXPECT_EQ(canUnload(), S_OK);

    auto getClassObject = Export<DllGetClassObjectFn>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    // Passing the control's interface id where the class id belongs must fail with
    // CLASS_E_CLASSNOTAVAILABLE.
    EXPECT_EQ(getClassObject(IID_IBtBrowserWnd, IID_IBtClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
}

TEST(ComponentRegistryTest, RegistrationWritesAndRemovesTheUserEntries)
{
    auto registerServer = Export<DllRegisterServerFn>("DllRegisterServer");
    auto unregisterServer = Export<DllUnregisterServerFn>("DllUnregisterServer");
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);

    // Registration writes its keys into the INI file named by UserRegistryFile, and each '/' in
    // the keys read below is a QSettings group separator.
    ASSERT_EQ(registerServer(), S_OK);
    {
        QSettings user(UserRegistryFile(), QSettings::IniFormat);
        EXPECT_EQ(user.value("Brightel.BtBrowserWnd/CurVer").toString(), QLatin1String(kProgId));
        EXPECT_TRUE(IsEqualGuid(user.value("Brightel.BtBrowserWnd.1/CLSID").toString().toLatin1(), CLSID_BtBrowserWnd));
        EXPECT_EQ(user.value("CLSID/1314f38d-5a0a-4d71-ac30-8faff99ea740/ThreadingModel").toString(), "Apartment");
    }
    // The per-user entry names the library by its full path.
    EXPECT_EQ(InprocServerPath(CLSID_BtBrowserWnd), QFileInfo(QString::fromStdString(LibraryPath())).absoluteFilePath().toStdString());

    // After unregistration neither ProgID nor the class's server entry is left; the TypeLib check
    // accepts either no such group or an empty value.
    ASSERT_EQ(unregisterServer(), S_OK);
    QSettings user(UserRegistryFile(), QSettings::IniFormat);
    EXPECT_FALSE(user.contains("Brightel.BtBrowserWnd/CLSID"));
    EXPECT_FALSE(user.contains("Brightel.BtBrowserWnd.1/CLSID"));
    EXPECT_FALSE(user.contains("CLSID/1314f38d-5a0a-4d71-ac30-8faff99ea740/InprocServer32"));
    EXPECT_TRUE(user.childGroups().filter("TypeLib").isEmpty() || user.value("TypeLib").isNull());
}

TEST(ComponentRegistryTest, AClassWhoseLibraryIsMissingIsNotCreated)
{
    const char* clsid = "{0badc0de-0000-4000-8000-000000000001}";
    {
        QSettings user(UserRegistryFile(), QSettings::IniFormat);
        // The entry names a library file that does not exist, so creation must fail while loading
        // with CO_E_DLLNOTFOUND rather than with REGDB_E_CLASSNOTREG.
        user.setValue("CLSID/0badc0de-0000-4000-8000-000000000001/InprocServer32", "no-such-library.so");
    }
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, IID_IBtBrowserWnd, &object), CO_E_DLLNOTFOUND);
    EXPECT_EQ(object, nullptr);
    // The file is removed so that the made-up class is not still registered in later tests.
    QFile::remove(UserRegistryFile());
}

TEST(ComponentRegistryTest, TheCloseMessageHasOneTypePerProcess)
{
    // The same name must give the same event type on a second call, and another name must give a
    // different one.
    const QEvent::Type type = RegisterWindowMessage(kBrowserWndMessageName);
    EXPECT_NE(type, QEvent::None);
    EXPECT_EQ(RegisterWindowMessage(kBrowserWndMessageName), type);
    EXPECT_NE(RegisterWindowMessage("SomeOtherMessage"), type);
}

} // namespace
