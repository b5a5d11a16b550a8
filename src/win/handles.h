// Owners of the system's handles: each closes what it holds when it goes, so that no return, throw
// or early exit leaks one.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

// A kernel handle (file, event, thread) closed with CloseHandle. Both null and INVALID_HANDLE_VALUE
// stand for "none", as the functions that open them return one or the other.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return Valid(); }
    HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (Valid()) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A search handle of FindFirstFileW, closed with FindClose.
class UniqueFindHandle {
public:
    UniqueFindHandle() = default;
    explicit UniqueFindHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueFindHandle() {
        if (Valid()) FindClose(handle_);
    }
    UniqueFindHandle(UniqueFindHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    UniqueFindHandle& operator=(UniqueFindHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    UniqueFindHandle(const UniqueFindHandle&) = delete;
    UniqueFindHandle& operator=(const UniqueFindHandle&) = delete;

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A COM interface pointer, released when it goes. Put() gives the address that a function taking
// an out-parameter fills (the pointer held before is released first).
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* pointer) : pointer_(pointer) {}
    ~ComPtr() { Reset(); }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    T** Put() {
        Reset();
        return &pointer_;
    }
    void Reset() {
        if (pointer_) pointer_->Release();
        pointer_ = nullptr;
    }

private:
    T* pointer_ = nullptr;
};

// Memory that the shell or COM allocated for the caller (texts, item ID lists), freed with CoTaskMemFree.
template <class T>
class CoTaskMem {
public:
    CoTaskMem() = default;
    explicit CoTaskMem(T pointer) : pointer_(pointer) {}
    ~CoTaskMem() { CoTaskMemFree(const_cast<void*>(static_cast<const void*>(pointer_))); }
    CoTaskMem(CoTaskMem&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    CoTaskMem& operator=(CoTaskMem&& other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    CoTaskMem(const CoTaskMem&) = delete;
    CoTaskMem& operator=(const CoTaskMem&) = delete;

    T Get() const { return pointer_; }
    T* Put() {
        CoTaskMemFree(const_cast<void*>(static_cast<const void*>(pointer_)));
        pointer_ = nullptr;
        return &pointer_;
    }
    T Release() { return std::exchange(pointer_, nullptr); }

private:
    T pointer_ = nullptr;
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
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(HGDIOBJ object) : object_(object) {}
    ~GdiObject() {
        if (object_) DeleteObject(object_);
    }
    GdiObject(GdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    HGDIOBJ Get() const { return object_; }

private:
    HGDIOBJ object_ = nullptr;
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
class UniqueDc {
public:
    UniqueDc() = default;
    explicit UniqueDc(HDC dc) : dc_(dc) {}
    ~UniqueDc() {
        if (dc_) DeleteDC(dc_);
    }
    UniqueDc(UniqueDc&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
    UniqueDc& operator=(UniqueDc&& other) noexcept {
        std::swap(dc_, other.dc_);
        return *this;
    }
    UniqueDc(const UniqueDc&) = delete;
    UniqueDc& operator=(const UniqueDc&) = delete;

    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HDC dc_ = nullptr;
};
