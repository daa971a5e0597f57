// Small COM helpers for the shell and its test stand-in: an owning interface reference, and
// handler objects made from lambdas for the WebView2 callback interfaces.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <functional>
#include <utility>

namespace tidewisp::windows {

// Holds one reference; releases it when it goes.
template <class T> class ComRef {
public:
    ComRef() = default;
    ComRef(std::nullptr_t) {}
    static ComRef adopt(T* raw) {
        ComRef ref;
        ref.raw_ = raw;
        return ref;
    }
    static ComRef share(T* raw) {
        if (raw)
            raw->AddRef();
        return adopt(raw);
    }
    ComRef(const ComRef& other) : raw_(other.raw_) {
        if (raw_)
            raw_->AddRef();
    }
    ComRef(ComRef&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComRef() {
        if (raw_)
            raw_->Release();
    }

    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    T& operator*() const { return *raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For out-parameters: drops the current reference and hands out the slot.
    T** put() {
        *this = nullptr;
        return &raw_;
    }

private:
    T* raw_ = nullptr;
};

// A reference-counted object implementing exactly one interface besides IUnknown.
template <class Interface> class ComObject : public Interface {
public:
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::iid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

private:
    LONG references_ = 1;
};

namespace detail {
template <class Method> struct InvokeSignature;
template <class C, class... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE C::*)(Args...)> {
    using Function = std::function<HRESULT(Args...)>;
    template <class Interface> struct Handler final : ComObject<Interface> {
        explicit Handler(Function f) : function(std::move(f)) {}
        HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function(args...); }
        Function function;
    };
};
} // namespace detail

// `object` as interface T, or nothing when it does not have it (an older runtime, say).
template <class T, class From> ComRef<T> queryAs(From* object) {
    ComRef<T> result;
    if (object)
        object->QueryInterface(T::iid, reinterpret_cast<void**>(result.put()));
    return result;
}

// A handler object for a WebView2 callback interface whose Invoke runs `function`.
template <class Interface, class Function> ComRef<Interface> makeHandler(Function function) {
    using Signature = detail::InvokeSignature<decltype(&Interface::Invoke)>;
    using Handler = typename Signature::template Handler<Interface>;
    return ComRef<Interface>::adopt(new Handler(typename Signature::Function(std::move(function))));
}

} // namespace tidewisp::windows
