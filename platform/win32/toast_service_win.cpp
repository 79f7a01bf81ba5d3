/*
 * Shows toasts through hand-declared Windows Runtime interfaces and passes clicks to a callback.
 * ToastService::initialize loads the entry points, enters an apartment, writes the registry keys,
 * registers the activator class and then makes the notifier and the toast factory, which show
 * needs. For each toast, show fills an XML document, turns it into a notification, tags it and
 * hands it to the notifier. Ref and Impl::String release what they hold at the end of their scope,
 * so the many early returns need no cleanup of their own.
 */
#include "platform/win32/toast_service.h"

#include "platform/win32/toast_xml.h"

#include <windows.h>

#include <inspectable.h>
#include <objbase.h>
#include <winstring.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace orvik::win32 {
namespace {

// The few Windows Runtime interfaces the toasts need, declared by their ABI (MinGW has no
// headers for Windows.UI.Notifications or Windows.Data.Xml.Dom).

// {50AC103F-D235-4598-BBEF-98FE4D1A3AD4}
constexpr GUID IID_ToastManagerStatics = {0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
// {04124B20-82C6-4229-B109-FD9ED4662B53}
constexpr GUID IID_ToastFactory = {0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
// {9DFB9FD1-143A-490E-90BF-B9FBA7132DE7}
constexpr GUID IID_Toast2 = {0x9dfb9fd1, 0x143a, 0x490e, {0x90, 0xbf, 0xb9, 0xfb, 0xa7, 0x13, 0x2d, 0xe7}};
// {F7F3A506-1E87-42D6-BCFB-B8C809FA5494}
constexpr GUID IID_XmlDocument = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
// {6CD0E74E-EE65-4489-9EBF-CA43E87BA637}
constexpr GUID IID_XmlDocumentIO = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
// {53E31837-6600-4A81-9395-75CFFE746F94}
constexpr GUID IID_ActivationCallback = {0x53e31837, 0x6600, 0x4a81, {0x93, 0x95, 0x75, 0xcf, 0xfe, 0x74, 0x6f, 0x94}};

struct IXmlDocumentAbi : IInspectable {}; // used only as a pointer type

// Calls go by position in the vtable, so the order and signatures of these methods must match the
// system's interface. LoadXml comes right after the six methods inherited from IInspectable; the
// other two are declared but not called.
struct IXmlDocumentIOAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING xml, void* settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToFileAsync(void* file, void** operation) = 0;
};

// Declares no methods because the pointer is only passed to Show, queried for another interface
// and released.
struct IToastNotificationAbi : IInspectable {};

// Only put_Tag is called. The rest keep the interface's shape, and nothing may be inserted before
// put_Tag.
struct IToastNotification2Abi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Tag(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Tag(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Group(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Group(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SuppressPopup(boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SuppressPopup(boolean* value) = 0;
};

// Only Show is called, so parameter types the program does not otherwise need are plain void
// pointers.
struct IToastNotifierAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Show(IToastNotificationAbi* notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotificationAbi* notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Setting(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSchedule(void* scheduled) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSchedule(void* scheduled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(void** list) = 0;
};

// CreateToastNotifierWithId is the one used, and it must stay second: moving it would make the
// call land on another method.
struct IToastNotificationManagerStaticsAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifierAbi** notifier) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId, IToastNotifierAbi** notifier) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTemplateContent(int type, IXmlDocumentAbi** content) = 0;
};

struct IToastNotificationFactoryAbi : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocumentAbi* content,
                                                              IToastNotificationAbi** notification) = 0;
};

struct NotificationUserInputData {
    LPCWSTR Key;
    LPCWSTR Value;
};

// Derives from IUnknown, not IInspectable, so Activate is the fourth entry of the vtable, directly
// after Release.
struct INotificationActivationCallbackAbi : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate(LPCWSTR appUserModelId, LPCWSTR invokedArgs,
                                               const NotificationUserInputData* data, ULONG count) = 0;
};

using RoInitializeFn = HRESULT(WINAPI*)(int);
using RoGetActivationFactoryFn = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
using RoActivateInstanceFn = HRESULT(WINAPI*)(HSTRING, IInspectable**);
using WindowsCreateStringFn = HRESULT(WINAPI*)(LPCWSTR, UINT32, HSTRING*);
using WindowsDeleteStringFn = HRESULT(WINAPI*)(HSTRING);
using SetAppIdFn = HRESULT(WINAPI*)(PCWSTR);

// GetProcAddress gives a generic pointer; the signatures above are the DLLs' own.
template <typename F>
F entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <typename T>
struct Ref {
    // The one reference this holder owns, or null. Code that fills it through out() must store a
    // pointer that already carries a reference.
    T* p = nullptr;
    ~Ref() { reset(); }
    void reset() {
        if (p)
            p->Release();
        p = nullptr;
    }
    T** out() {
        // The callee overwrites the slot without looking at it, so a pointer held from before has
        // to be released first.
        reset();
        return &p;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
};

using Activation = std::function<void(const std::wstring&)>;

// The activator class object: Windows calls Activate on a COM thread when a toast is clicked.
class Activator final : public INotificationActivationCallbackAbi, public IClassFactory {
public:
    // Shares ownership of the callback, so an activator that COM still references after the
    // service is destroyed does not point at freed memory.
    explicit Activator(std::shared_ptr<Activation> onActivated) : _onActivated(std::move(onActivated)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        // The class has two IUnknown bases. IUnknown is answered through the same one each time,
        // because COM compares those pointers to tell whether two interfaces belong to one object.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ActivationCallback))
            *out = static_cast<INotificationActivationCallbackAbi*>(this);
        else if (IsEqualIID(riid, IID_IClassFactory))
            *out = static_cast<IClassFactory*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // This reference belongs to the caller, who must release it.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Decides on the value the atomic decrement returned. Reading _refs again could let two
        // threads both see zero, and after the delete the member no longer exists.
        const ULONG left = --_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // An empty callback is skipped and a null argument string becomes an empty one. The callback
    // runs directly on the calling thread, so work meant for the UI thread has to be passed on by
    // the callback.
    HRESULT STDMETHODCALLTYPE Activate(LPCWSTR, LPCWSTR invokedArgs, const NotificationUserInputData*, ULONG) override {
        if (const auto& callback = *_onActivated)
            callback(invokedArgs ? std::wstring(invokedArgs) : std::wstring());
        return S_OK;
    }

    // Hands out this same object instead of a new one: the activator is its own class factory, so
    // all activations share one callback.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return QueryInterface(riid, out);
    }
    // Locks are not counted; the object lives for as long as it has references.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    // Starts at one for the creator, which initialize gives up after registering the class.
    std::atomic<ULONG> _refs{1};
    std::shared_ptr<Activation> _onActivated;
};

std::string hresultText(const char* step, HRESULT hr) {
    char buffer[96];
    // Step "Show" with code 0x80070005 gives "Show failed (0x80070005)". Text longer than the
    // buffer is cut, not overrun.
    std::snprintf(buffer, sizeof buffer, "%s failed (0x%08lX)", step, static_cast<unsigned long>(hr));
    return buffer;
}

// HKCU\Software\Classes\<path>: value name → text (an empty name is the default value).
bool writeUserClassesKey(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    const std::wstring full = L"Software\\Classes\\" + path;
    // Opens the key or creates it together with missing parents, asking only for the right to set
    // values.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, full.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // In bytes, with the terminating NUL that REG_SZ data should include.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

std::wstring exePath() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means the path was cut, so the buffer doubles (260,
        // 520, 1040) until the path fits with room to spare.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

// Holds what outlives a single call: the combase.dll functions, the class registration, the
// callback and the two objects used for each toast.
struct ToastService::Impl {
    HMODULE combase = nullptr;
    RoGetActivationFactoryFn roGetActivationFactory = nullptr;
    RoActivateInstanceFn roActivateInstance = nullptr;
    WindowsCreateStringFn createString = nullptr;
    WindowsDeleteStringFn deleteString = nullptr;
    // Zero means no class is registered, and the destructor then has nothing to revoke.
    DWORD classCookie = 0;
    std::shared_ptr<Activation> onActivated = std::make_shared<Activation>();
    // A non-null notifier also marks the service as initialised, which is why the later failure
    // paths in initialize reset it.
    Ref<IToastNotifierAbi> notifier;
    Ref<IToastNotificationFactoryAbi> toastFactory;

    // A Windows Runtime string for one scope. It needs createString and deleteString to be set
    // already. Empty text also yields a null handle and so reads as a failure; the callers here
    // pass fixed non-empty names or the toast document.
    struct String {
        Impl& impl;
        HSTRING h = nullptr;
        String(Impl& i, const std::wstring& text) : impl(i) {
            if (FAILED(impl.createString(text.c_str(), static_cast<UINT32>(text.size()), &h)))
                h = nullptr;
        }
        ~String() {
            if (h)
                impl.deleteString(h);
        }
        explicit operator bool() const { return h != nullptr; }
    };

    ~Impl() {
        notifier.reset();
        toastFactory.reset();
        // Revoking makes COM drop its reference to the activator.
        if (classCookie)
            CoRevokeClassObject(classCookie);
        // The thread stays in its apartment and combase.dll stays loaded: other COM users
        // on the UI thread (the toolkit's own) outlive this service.
    }
};

ToastService::ToastService() : _impl(new Impl) {}
ToastService::~ToastService() { delete _impl; }

bool ToastService::initialize(const std::wstring& appName, std::function<void(const std::wstring&)> onActivated) {
    Impl& m = *_impl;
    _ready = false;
    if (m.notifier.p) {
        _lastError = "already initialised";
        return false;
    }
    *m.onActivated = std::move(onActivated);

    m.combase = LoadLibraryW(L"combase.dll");
    if (!m.combase) {
        _lastError = "combase.dll is missing";
        return false;
    }
    auto roInitialize = entry<RoInitializeFn>(m.combase, "RoInitialize");
    m.roGetActivationFactory =
        entry<RoGetActivationFactoryFn>(m.combase, "RoGetActivationFactory");
    m.roActivateInstance = entry<RoActivateInstanceFn>(m.combase, "RoActivateInstance");
    m.createString = entry<WindowsCreateStringFn>(m.combase, "WindowsCreateString");
    m.deleteString = entry<WindowsDeleteStringFn>(m.combase, "WindowsDeleteString");
    // Checked together before any of them is called, since both String and show use these pointers
    // without testing them.
    if (!roInitialize || !m.roGetActivationFactory || !m.roActivateInstance || !m.createString ||
        !m.deleteString) {
        _lastError = "combase.dll lacks the Windows Runtime entry points";
        return false;
    }
    // Single-threaded: the UI thread's apartment. A thread already in COM keeps its mode.
    const HRESULT init = roInitialize(0 /* RO_INIT_SINGLETHREADED */);
    // RPC_E_CHANGED_MODE means the thread already has COM running in another apartment mode, so it
    // is not treated as a failure.
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) {
        _lastError = hresultText("RoInitialize", init);
        return false;
    }

    // Optional: a missing DLL or function is passed over, and the result of the call is not used.
    if (HMODULE shell = LoadLibraryW(L"shell32.dll")) {
        if (auto setAppId = entry<SetAppIdFn>(shell, "SetCurrentProcessExplicitAppUserModelID"))
            setAppId(kToastAumid);
    }
    // Toasts of an unpackaged program need the id registered for the user: its name in the
    // action centre and the class to activate. Without these keys only the Start-menu
    // shortcut's properties can serve.
    const std::wstring aumidKey = std::wstring(L"AppUserModelId\\") + kToastAumid;
    // The results of these writes are not used, so initialisation carries on after one that fails.
    writeUserClassesKey(aumidKey, L"DisplayName", appName);
    writeUserClassesKey(aumidKey, L"CustomActivator", kToastActivatorClsid);
    // LocalServer32 names the program COM starts when no running process has registered the class.
    // The quotes keep a path with spaces in one piece, and the empty value name writes the key's
    // default value.
    const std::wstring exe = exePath();
    if (!exe.empty())
        writeUserClassesKey(std::wstring(L"CLSID\\") + kToastActivatorClsid + L"\\LocalServer32", L"",
                            L"\"" + exe + L"\"");

    CLSID clsid{};
    if (FAILED(CLSIDFromString(kToastActivatorClsid, &clsid))) {
        _lastError = "activator id does not parse";
        return false;
    }
    auto* activator = new Activator(m.onActivated);
    // The cast picks one of the two IUnknown bases, as a plain conversion would be ambiguous.
    // REGCLS_MULTIPLEUSE lets one registration serve repeated activations.
    const HRESULT reg = CoRegisterClassObject(clsid, static_cast<IClassFactory*>(activator), CLSCTX_LOCAL_SERVER,
                                              REGCLS_MULTIPLEUSE, &m.classCookie);
    // COM took its own reference if the registration succeeded. If it failed, this was the last
    // one and the activator deletes itself.
    activator->Release();
    if (FAILED(reg)) {
        m.classCookie = 0;
        _lastError = hresultText("CoRegisterClassObject", reg);
        return false;
    }

    // Needed only to create the notifier, so it is released when this function returns.
    Ref<IToastNotificationManagerStaticsAbi> statics;
    {
        Impl::String name(m, L"Windows.UI.Notifications.ToastNotificationManager");
        const HRESULT hr = name ? m.roGetActivationFactory(name.h, IID_ToastManagerStatics, statics.outVoid())
                                : E_OUTOFMEMORY;
        // Success with a null pointer is treated as failure too; the message then shows the code
        // 0x00000000.
        if (FAILED(hr) || !statics.p) {
            _lastError = hresultText("ToastNotificationManager", hr);
            return false;
        }
    }
    {
        // The same id as in the registry key and the process setting above, which is how Windows
        // ties the toasts to the registered name and activator.
        Impl::String id(m, kToastAumid);
        const HRESULT hr = id ? statics.p->CreateToastNotifierWithId(id.h, m.notifier.out()) : E_OUTOFMEMORY;
        if (FAILED(hr) || !m.notifier.p) {
            m.notifier.reset();
            _lastError = hresultText("CreateToastNotifierWithId", hr);
            return false;
        }
    }
    {
        Impl::String name(m, L"Windows.UI.Notifications.ToastNotification");
        const HRESULT hr =
            name ? m.roGetActivationFactory(name.h, IID_ToastFactory, m.toastFactory.outVoid()) : E_OUTOFMEMORY;
        if (FAILED(hr) || !m.toastFactory.p) {
            // Without this reset, a later initialize would stop at "already initialised" although
            // there is no toast factory.
            m.notifier.reset();
            _lastError = hresultText("ToastNotification factory", hr);
            return false;
        }
    }
    _lastError.clear();
    // Set last, so show can use the notifier and the factory without checking them.
    _ready = true;
    return true;
}

// A failed call leaves the service ready, so the next toast can still be tried. Success does not
// clear lastError, so its text means something only after a false result.
bool ToastService::show(const std::wstring& title, const std::wstring& body) {
    if (!_ready) {
        _lastError = "not initialised";
        return false;
    }
    Impl& m = *_impl;
    Ref<IInspectable> instance;
    {
        Impl::String name(m, L"Windows.Data.Xml.Dom.XmlDocument");
        const HRESULT hr = name ? m.roActivateInstance(name.h, instance.out()) : E_OUTOFMEMORY;
        if (FAILED(hr) || !instance.p) {
            _lastError = hresultText("XmlDocument", hr);
            return false;
        }
    }
    // Two views of one document: io loads the text into it, and the other is the type the toast
    // factory accepts.
    Ref<IXmlDocumentIOAbi> io;
    Ref<IXmlDocumentAbi> document;
    if (FAILED(instance.p->QueryInterface(IID_XmlDocumentIO, io.outVoid())) ||
        FAILED(instance.p->QueryInterface(IID_XmlDocument, document.outVoid()))) {
        _lastError = "XmlDocument lacks its interfaces";
        return false;
    }
    {
        Impl::String xml(m, toastXml(title, body));
        // Parses the text, so markup that is not well formed is reported here and no toast is
        // made.
        const HRESULT hr = xml ? io.p->LoadXml(xml.h) : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            _lastError = hresultText("LoadXml", hr);
            return false;
        }
    }
    Ref<IToastNotificationAbi> toast;
    HRESULT hr = m.toastFactory.p->CreateToastNotification(document.p, toast.out());
    if (FAILED(hr) || !toast.p) {
        _lastError = hresultText("CreateToastNotification", hr);
        return false;
    }
    Ref<IToastNotification2Abi> tagged;
    // The tag is optional: if the interface or the string is unavailable, the toast is shown
    // without one. It has to be set before Show to take part in replacing the earlier toast.
    if (SUCCEEDED(toast.p->QueryInterface(IID_Toast2, tagged.outVoid())) && tagged.p) {
        Impl::String tag(m, kToastTag);
        if (tag)
            tagged.p->put_Tag(tag.h);
    }
    hr = m.notifier.p->Show(toast.p);
    if (FAILED(hr)) {
        _lastError = hresultText("Show", hr);
        return false;
    }
    return true;
}

} // namespace orvik::win32
