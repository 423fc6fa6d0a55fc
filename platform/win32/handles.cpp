// The tables of window classes, windows, device contexts and rendering
// contexts, and the end of a window.
#include "platform/win32/handles.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>
#include <utility>

// Integer class names are atoms in this range, as Win32 gives them.
static const ATOM firstClassAtom = 0xC000;

static struct {
    std::vector<WindowClass> classes;
    std::vector<std::unique_ptr<HWND__>> windows;  // kept for the process, so a stale handle never dangles
    std::vector<std::pair<uintptr_t, std::unique_ptr<DeviceContext>>> dcs;  // by handle, in the order given out
    std::vector<std::pair<uintptr_t, std::unique_ptr<RenderingContext>>> contexts;
    uintptr_t lastHandle;  // of either kind, so no two handles are alike
} handles;

ATOM AddWindowClass(const char* name, WNDPROC proc)
{
    if (FindWindowClass(name))
        return 0;
    ATOM atom = static_cast<ATOM>(firstClassAtom + handles.classes.size());
    handles.classes.push_back({name, atom, proc});
    return atom;
}

const WindowClass* FindWindowClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    for (const WindowClass& windowClass : handles.classes) {
        if (value <= 0xFFFF ? windowClass.atom == value : strcasecmp(windowClass.name.c_str(), name) == 0)
            return &windowClass;
    }
    return nullptr;
}

HWND AddWindow(std::unique_ptr<HWND__> window)
{
    handles.windows.push_back(std::move(window));
    return handles.windows.back().get();
}

HWND LiveWindow(HWND window)
{
    if (!window)
        return nullptr;
    for (const auto& known : handles.windows) {
        if (known.get() == window)
            return known->destroyed ? nullptr : known.get();
    }
    return nullptr;
}

const std::vector<std::unique_ptr<HWND__>>& EveryWindow()
{
    return handles.windows;
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND live = LiveWindow(window);
    if (!live || !live->proc)
        return 0;
    return live->proc(live, message, wParam, lParam);
}

void EndWindow(HWND live, const std::function<void(HWND)>& release)
{
    live->destroying = true;
    SendToWindow(live, WM_DESTROY, 0, 0);
    release(live);
    live->mapped = false;
    live->needsPaint = false;
    live->pixelFormat = 0;
    live->destroyed = true;
}

// A DC or context table: each record with its handle, a number counted up
// from the last one given out, which 64 bits never run out of.
template <typename Record>
using Table = std::vector<std::pair<uintptr_t, std::unique_ptr<Record>>>;

template <typename Handle, typename Record>
static Handle Add(Table<Record>& table, Record record)
{
    uintptr_t handle = ++handles.lastHandle;
    table.emplace_back(handle, std::make_unique<Record>(std::move(record)));
    return reinterpret_cast<Handle>(handle);
}

template <typename Record, typename Handle>
static typename Table<Record>::iterator Find(Table<Record>& table, Handle handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    return std::find_if(table.begin(), table.end(), [value](const auto& known) { return known.first == value; });
}

template <typename Record, typename Handle>
static Record* Lookup(Table<Record>& table, Handle handle)
{
    auto found = handle ? Find(table, handle) : table.end();
    return found != table.end() ? found->second.get() : nullptr;
}

template <typename Record, typename Handle>
static void Remove(Table<Record>& table, Handle handle)
{
    auto found = Find(table, handle);
    if (found != table.end())
        table.erase(found);
}

HDC AddDc(HWND window, int pixelFormat)
{
    return Add<HDC>(handles.dcs, DeviceContext{window, pixelFormat});
}

DeviceContext* FindDc(HDC dc)
{
    return Lookup(handles.dcs, dc);
}

bool IsLiveDc(HDC dc)
{
    return FindDc(dc) != nullptr;
}

void RemoveDc(HDC dc)
{
    Remove(handles.dcs, dc);
}

void RefreshWindowDcs(HWND window)
{
    for (const auto& entry : handles.dcs) {
        DeviceContext* dc = entry.second.get();
        if (dc->window == window)
            dc->pixelFormat = window->pixelFormat;
    }
}

HGLRC AddContext(BackendPart<ContextBackend> backend, int format)
{
    return Add<HGLRC>(handles.contexts, RenderingContext{std::move(backend), format});
}

RenderingContext* FindContext(HGLRC context)
{
    return Lookup(handles.contexts, context);
}

void RemoveContext(HGLRC context)
{
    Remove(handles.contexts, context);
}
