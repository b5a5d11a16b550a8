// Owners of the system's handles: each closes what it holds when it goes, so that no return, throw
// or early exit leaks one.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace handles_detail {

// What every owner below shares: it holds one value of a kind of handle, closes it (Traits::Close,
// which passes over "none") when it goes or is replaced, moves and never copies.
template <class T, class Traits>
class Owner {
public:
    Owner() = default;
    explicit Owner(T value) : value_(value) {}
    ~Owner() { Traits::Close(value_); }
    Owner(Owner&& other) noexcept : value_(std::exchange(other.value_, Traits::None())) {}
    Owner& operator=(Owner&& other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    T Get() const { return value_; }
    // Gives the value up without closing it.
    T Release() { return std::exchange(value_, Traits::None()); }
    // Closes the value held and holds another.
    void Reset(T value = Traits::None()) { Traits::Close(std::exchange(value_, value)); }
    // The address that a function taking an out-parameter fills; the value held before is closed first.
    T* Put() {
        Reset();
        return &value_;
    }

private:
    T value_ = Traits::None();
};

inline bool IsHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

struct KernelHandle {
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) {
        if (IsHandle(handle)) CloseHandle(handle);
    }
};

struct FindHandle {
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
};

template <class T>
struct ComInterface {
    static T* None() { return nullptr; }
    static void Close(T* pointer) {
        if (pointer) pointer->Release();
    }
};

template <class T>
struct TaskMemory {
    static T None() { return nullptr; }
    static void Close(T pointer) { CoTaskMemFree(const_cast<void*>(static_cast<const void*>(pointer))); }
};

struct CreatedGdiObject {
    static HGDIOBJ None() { return nullptr; }
    static void Close(HGDIOBJ object) {
        if (object) DeleteObject(object);
    }
};

struct CreatedDc {
    static HDC None() { return nullptr; }
    static void Close(HDC dc) {
        if (dc) DeleteDC(dc);
    }
};

}  // namespace handles_detail

// A kernel handle (file, event, thread) closed with CloseHandle. Both null and INVALID_HANDLE_VALUE
// stand for "none", as the functions that open them return one or the other.
class UniqueHandle : public handles_detail::Owner<HANDLE, handles_detail::KernelHandle> {
public:
    using Owner::Owner;
    bool Valid() const { return handles_detail::IsHandle(Get()); }
    explicit operator bool() const { return Valid(); }
};

// A search handle of FindFirstFileW, closed with FindClose.
class UniqueFindHandle : public handles_detail::Owner<HANDLE, handles_detail::FindHandle> {
public:
    using Owner::Owner;
    bool Valid() const { return Get() != INVALID_HANDLE_VALUE; }
};

// A COM interface pointer, released when it goes. Put() gives the address that a function taking
// an out-parameter fills (the pointer held before is released first).
template <class T>
class ComPtr : public handles_detail::Owner<T*, handles_detail::ComInterface<T>> {
public:
    using handles_detail::Owner<T*, handles_detail::ComInterface<T>>::Owner;
    T* operator->() const { return this->Get(); }
    explicit operator bool() const { return this->Get() != nullptr; }
};

// Memory that the shell or COM allocated for the caller (texts, item ID lists), freed with CoTaskMemFree.
template <class T>
class CoTaskMem : public handles_detail::Owner<T, handles_detail::TaskMemory<T>> {
public:
    using handles_detail::Owner<T, handles_detail::TaskMemory<T>>::Owner;
};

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

// A GDI object that the program made (CreateFont, CreateCompatibleBitmap), deleted when it goes.
// Declare it before the SelectedObject that selects it, so that it is deselected first.
class GdiObject : public handles_detail::Owner<HGDIOBJ, handles_detail::CreatedGdiObject> {
public:
    using Owner::Owner;
};

// A device context of a window (or of the screen, for a null window) taken with GetDC, given back
// with ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A device context that the program made (CreateCompatibleDC, CreateDC), deleted when it goes.
class UniqueDc : public handles_detail::Owner<HDC, handles_detail::CreatedDc> {
public:
    using Owner::Owner;
    explicit operator bool() const { return Get() != nullptr; }
};
