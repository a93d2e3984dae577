#pragma once
// The program's own small component registry: INI files that map a ProgID to a
// class id and a class id to the library serving it. One file is installed
// beside the libraries; one per user is written by a library's register
// function and is read first. Creation loads the library and asks its
// exported class-object function for the class.

#include "browsercontrol/BtBrowserWnd.h"

#include <QEvent>
#include <QString>

#include <string>

namespace brightel {

// <program folder>/../lib/components.ini, as the build and the installation lay it out.
QString InstalledRegistryFile();
// The per-user file in the configuration folder ("Quelltane/Components.ini").
QString UserRegistryFile();

// What a library registers for one class.
struct ClassRegistration {
    std::string clsid;
    std::string className;         // default value of the ProgID and class keys
    std::string progId;            // version-dependent ProgID
    std::string versionIndependentProgId;
    std::string libraryPath;       // absolute path of the serving library
    std::string threadingModel;
    std::string typeLibId;
    std::string typeLibVersion;    // "1.0"
    std::string typeLibHelp;       // help string of the type library
};

// Writes the class, its two ProgIDs and its type library into the per-user file.
HRESULT RegisterClassEntries(const ClassRegistration& entry);
// Removes them again; the "CLSID" group itself stays.
HRESULT UnregisterClassEntries(const ClassRegistration& entry);

// The class id a ProgID names (the per-user file first); CO_E_CLASSSTRING when
// no file knows the ProgID.
HRESULT CLSIDFromProgID(const char* progId, std::string* clsid);
// The library registered for a class id, as an absolute path; empty when none.
std::string InprocServerPath(Guid clsid);

// Loads the class's library (kept loaded for the life of the process) and
// creates one object through its class object. No aggregation.
HRESULT CoCreateInstance(Guid clsid, IBtUnknown* outer, Guid iid, void** object);

// The event type registered for a message name in this process: the same name
// gives the same type in the program and in every library it loads; 0 before
// the application object exists.
QEvent::Type RegisterWindowMessage(const char* name);

} // namespace brightel
