// Owners of the system's handles: each closes what it holds when it goes, so that no return, throw
// or early exit leaks one.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

// Holds one resource of the system and frees it when it goes. Traits gives its type, the value that
// stands for "none", whether a value holds something, and how to free it.
template <class Traits>
class Owned {
public:
    using Type = typename Traits::Type;

    Owned() = default;
    explicit Owned(Type value) : value_(value) {}
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : value_(other.Release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Type Get() const { return value_; }
    Type operator->() const { return value_; }
    bool Valid() const { return Traits::Holds(value_); }
    explicit operator bool() const { return Valid(); }
    Type Release() { return std::exchange(value_, Traits::None()); }
    void Reset(Type value = Traits::None()) {
        if (Valid()) Traits::Free(value_);
        value_ = value;
    }
    // The address that a function with an out-parameter fills; what was held before is freed first.
    Type* Put() {
        Reset();
        return &value_;
    }

private:
    Type value_ = Traits::None();
};

// A kernel handle (file, event, thread) closed with CloseHandle. Both null and INVALID_HANDLE_VALUE
// stand for "none", as the functions that open them return one or the other.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool Holds(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Free(Type h) { CloseHandle(h); }
};
using UniqueHandle = Owned<KernelHandleTraits>;

// A search handle of FindFirstFileW, closed with FindClose.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool Holds(Type h) { return h != INVALID_HANDLE_VALUE; }
    static void Free(Type h) { FindClose(h); }
};
using UniqueFindHandle = Owned<FindHandleTraits>;

// A COM interface pointer, released when it goes.
template <class T>
struct ComTraits {
    using Type = T*;
    static Type None() { return nullptr; }
    static bool Holds(Type p) { return p != nullptr; }
    static void Free(Type p) { p->Release(); }
};
template <class T>
using ComPtr = Owned<ComTraits<T>>;

// Memory that the shell or COM allocated for the caller (texts, item ID lists), freed with
// CoTaskMemFree. T is the pointer type (wchar_t*, PIDLIST_ABSOLUTE).
template <class T>
struct CoTaskMemTraits {
    using Type = T;
    static Type None() { return nullptr; }
    static bool Holds(Type p) { return p != nullptr; }
    static void Free(Type p) { CoTaskMemFree(const_cast<void*>(static_cast<const void*>(p))); }
};
template <class T>
using CoTaskMem = Owned<CoTaskMemTraits<T>>;

// A GDI object that the program made (CreateFont, CreateCompatibleBitmap), deleted when it goes.
// Declare it before the SelectedObject that selects it, so that it is deselected first.
struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type None() { return nullptr; }
    static bool Holds(Type o) { return o != nullptr; }
    static void Free(Type o) { DeleteObject(o); }
};
using GdiObject = Owned<GdiObjectTraits>;

// A GDI object (font, pen, brush, bitmap) selected into a device context for a scope: the object
// that was selected before comes back when it goes.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};
