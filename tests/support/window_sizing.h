// Checks of a resizable window: its text area follows the window's size, every other control
// keeps its place, and the window never gets smaller than it was made.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "win/gdi.h"
#include "win/ui_pump.h"

// Where a control stands in its window's client area.
inline RECT PlaceInWindow(HWND window, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline bool SamePlace(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The window at 1.5 times its size, then maximised, then back; textTop is where the text area
// starts (unscaled pixels). The window must be shown.
inline void ExpectTextGrowsAndTheRestStays(HWND window, HWND text, int textTop, const std::vector<HWND>& fixed) {
    std::vector<RECT> places;
    for (HWND control : fixed) places.push_back(PlaceInWindow(window, control));
    RECT outer;
    GetWindowRect(window, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;

    MINMAXINFO limits{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, width);
    EXPECT_EQ(limits.ptMinTrackSize.y, height);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_MAXIMIZEBOX);

    const auto check = [&](const char* how) {
        SCOPED_TRACE(how);
        RECT client;
        GetClientRect(window, &client);
        const RECT shown = PlaceInWindow(window, text);
        EXPECT_EQ(shown.left, 0);
        EXPECT_EQ(shown.top, Scale(textTop));
        EXPECT_EQ(shown.right, client.right);
        EXPECT_EQ(shown.bottom, client.bottom);
        for (std::size_t i = 0; i < fixed.size(); ++i)
            EXPECT_TRUE(SamePlace(PlaceInWindow(window, fixed[i]), places[i])) << "control n° " << i;
    };
    SetWindowPos(window, nullptr, 0, 0, width * 3 / 2, height * 3 / 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RunPendingMessages();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_GT(client.right, width);
    check("1,5 fois");
    ShowWindow(window, SW_MAXIMIZE);
    RunPendingMessages();
    EXPECT_TRUE(IsZoomed(window));
    check("agrandie");
    ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RunPendingMessages();
    check("taille de départ");
}
