#pragma once
// The browser window control's public face, shared by libbrightel.so and the
// program: result codes, the class and interface ids, the small component
// interfaces, IBtBrowserWnd, and the two messages the control sends its owner.
// Only plain values and these interfaces cross between the two.

#include <QByteArray>
#include <QEvent>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>

class QWidget;

namespace brightel {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);

inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

// A class, interface or type-library id in its text form with braces, as the
// component registry stores it.
using Guid = const char*;

inline bool IsEqualGuid(Guid a, Guid b)
{
    return a && b && QByteArray(a).compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}

inline constexpr char CLSID_BtBrowserWnd[] = "{1314f38d-5a0a-4d71-ac30-8faff99ea740}";
inline constexpr char IID_IBtBrowserWnd[] = "{68e126da-286f-49f5-b9c9-0c33407bc2d6}";
inline constexpr char LIBID_BRIGHTELLib[] = "{092dac5f-8ef6-4fbb-942d-751f5dfe4803}";
inline constexpr char IID_IBtPageTrust[] = "{2b2f05fa-4ffe-440d-86a2-e6cebbbe7152}";
inline constexpr char IID_IBtWindowPlacement[] = "{b763b9ad-cb8d-4430-9bc2-78e0a0c98258}";
inline constexpr char IID_IBtWindowCaption[] = "{5d0c7e1a-93b4-4f62-a8e1-2c6f0b9d4e37}";
inline constexpr char IID_IBtUnknown[] = "{00000000-0000-0000-c000-000000000046}";
inline constexpr char IID_IBtClassFactory[] = "{00000001-0000-0000-c000-000000000046}";

inline constexpr char kProgId[] = "Brightel.BtBrowserWnd.1";
inline constexpr char kVersionIndependentProgId[] = "Brightel.BtBrowserWnd";
inline constexpr char kClassName[] = "BtBrowserWnd Class";

// Dispatch ids of the two operations that pages may call.
inline constexpr int DISPID_DISMISS = 1000;
inline constexpr int DISPID_HYPERLINK = 1001;

// Codes of WM_BROWSER_HYPERLINK: select an output element by path, a template by name.
inline constexpr int kHyperlinkElement = 175;
inline constexpr int kHyperlinkTemplate = 176;

// Reference-counted base of every interface; QueryInterface answers by id.
class IBtUnknown {
public:
    virtual HRESULT QueryInterface(Guid iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IBtUnknown() = default;
};

class IBtClassFactory : public IBtUnknown {
public:
    virtual HRESULT CreateInstance(IBtUnknown* outer, Guid iid, void** object) = 0;
    virtual HRESULT LockServer(std::int32_t lock) = 0;

protected:
    ~IBtClassFactory() = default;
};

// The browser window control. The owner ("hParent") is the owner's widget or
// null; the caption is Windows-1252 text; URLs are UTF-8 (local paths are
// native). Operations in the order of the control's interface.
class IBtBrowserWnd : public IBtUnknown {
public:
    virtual HRESULT Activate(QWidget* hParent, const char* lpszCaption, const char* lpszUrl, int nPct,
                             std::int32_t bDestroy) = 0;
    virtual HRESULT DoModal(QWidget* hParent, const char* lpszCaption, const char* lpszUrl, int nPct) = 0;
    virtual HRESULT SetPct(int nPct) = 0;
    virtual HRESULT SetScrollBars(std::int32_t bFlag) = 0;
    virtual HRESULT Destroy() = 0;
    virtual HRESULT GetResult(std::uint32_t* pdwResult) = 0;
    virtual HRESULT Append(const QString& bstrText) = 0;
    virtual HRESULT Dismiss() = 0;
    virtual HRESULT Navigate(const char* lpszUrl) = 0;
    virtual HRESULT Hyperlink(const QVariant& varCode, const QString& bstrMsg) = 0;

protected:
    ~IBtBrowserWnd() = default;
};

// Which pages the program made: besides its res:// pages, those inside this
// folder (its private work folder). Only those pages get window.external.
class IBtPageTrust : public IBtUnknown {
public:
    virtual HRESULT SetTrustedFolder(const char* folder) = 0;

protected:
    ~IBtPageTrust() = default;
};

// Where the window stands when a dialog is up: help asked from a modal dialog
// opens above that dialog, active.
class IBtWindowPlacement : public IBtUnknown {
public:
    // Until the dialog closes, Activate and Navigate show the window above it
    // and active (transient for it, so the dialog's modality does not block it
    // and window managers stack it above the dialog); a window already shown
    // goes above it now. Null, or once the dialog has gone: the window is its
    // owner's again.
    virtual HRESULT KeepAbove(QWidget* dialog) = 0;

protected:
    ~IBtWindowPlacement() = default;
};

// The caption of the window shown: a window that shows another page of the
// program is titled for that page.
class IBtWindowCaption : public IBtUnknown {
public:
    // Windows-1252 text; no window yet: nothing changes.
    virtual HRESULT SetCaption(const char* lpszCaption) = 0;

protected:
    ~IBtWindowCaption() = default;
};

// ---- Messages to the owner ----

inline constexpr int kWmUser = 0x0400;
inline constexpr int WM_BROWSER_HYPERLINK = kWmUser + 21; // 1045

// The name under which the close message is registered.
inline constexpr char kBrowserWndMessageName[] = "BtBrowserWndMessage";

// WM_BROWSER_HYPERLINK, posted to the owner; carries its own copy of the text.
class CBrowserHyperlinkEvent : public QEvent {
public:
    CBrowserHyperlinkEvent(int code, std::string text)
        : QEvent(static_cast<QEvent::Type>(WM_BROWSER_HYPERLINK)), m_code(code), m_text(std::move(text))
    {
    }
    int Code() const { return m_code; }             // wParam: 175 or 176
    const std::string& Text() const { return m_text; } // lParam: Windows-1252

private:
    int m_code;
    std::string m_text;
};

// "BtBrowserWndMessage", posted to the owner when the control's window is destroyed.
class CBrowserWndMessageEvent : public QEvent {
public:
    CBrowserWndMessageEvent(QEvent::Type type, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(type), m_wParam(wParam), m_lParam(lParam)
    {
    }
    std::uintptr_t WParam() const { return m_wParam; }
    std::intptr_t LParam() const { return m_lParam; }

private:
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// ---- Exports of libbrightel.so (C linkage) ----

extern "C" {
using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(Guid clsid, Guid iid, void** object);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

} // namespace brightel
