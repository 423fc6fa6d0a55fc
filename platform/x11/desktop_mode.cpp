// The desktop's own mode, shared by every program of ours on the display.
// Win32 keeps the desktop's mode in the registry and every restore goes back
// to it, whatever mode the program found: a program that starts while
// another has the display changed must not take that other's mode for the
// desktop's. Here the desktop mode is a property of the root window, written
// by the first program that changes the mode, together with a claim of each
// program that has the display changed. A claim is a window of the claiming
// program's own connection, which the server destroys however the program
// ends, so the claim of a program that has gone is seen to be dead (the
// window carries a random token that the record holds too, since the server
// hands a gone program's window ids to the next program it sees); a record
// without a living claim counts as none, and the last claim to leave takes
// the record with it. The record is read and written with the server
// grabbed, so that two programs never both take the desktop for theirs.
#include "platform/x11/desktop_mode.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <sys/random.h>
#include <unistd.h>

namespace {

// The record: a version, the primaries, the root's size, every CRTC that
// shows a mode with the outputs it drives, and the claims, as 32-bit
// integers.
const long recordVersion = 2;
const long largestList = 4096;

struct Claim {
    Window window;
    long token;
    bool operator==(const Claim& other) const { return window == other.window && token == other.token; }
};

struct Record {
    DesktopMode desktop;
    std::vector<Claim> claims;
};

// Reads the items of a record in order; a read past the end, or a count
// larger than what is left, fails it.
class RecordReader {
public:
    explicit RecordReader(const std::vector<long>& items) : items(items) {}

    // 32-bit items, sign-extended or not as Xlib hands them over.
    XID Id() { return static_cast<XID>(static_cast<uint32_t>(Next())); }
    int Number() { return static_cast<int>(static_cast<int32_t>(Next())); }
    // A count of things of `size` items each.
    size_t Count(size_t size)
    {
        size_t count = Id();
        if (count > (items.size() - std::min(at, items.size())) / size)
            failed = true;
        return failed ? 0 : count;
    }
    bool AllRead() const { return !failed && at == items.size(); }

private:
    long Next()
    {
        if (at >= items.size()) {
            failed = true;
            return 0;
        }
        return items[at++];
    }

    const std::vector<long>& items;
    size_t at = 0;
    bool failed = false;
};

}  // namespace

static struct {
    Atom record;  // on the root window
    Atom claim;   // on each claim window: its token
    Claim own;    // our claim, made once
    bool joined;
} desktopMode;

static bool InternAtoms(Display* display)
{
    if (desktopMode.record)
        return true;
    char* names[] = {const_cast<char*>("_WIN32_DESKTOP_MODE"), const_cast<char*>("_WIN32_DESKTOP_MODE_CLAIM")};
    Atom atoms[2] = {};
    X11BeginTrapOn(display);
    Status interned = XInternAtoms(display, names, 2, False, atoms);
    if (X11EndTrapOn(display) != 0 || !interned)
        return false;
    desktopMode.record = atoms[0];
    desktopMode.claim = atoms[1];
    return true;
}

// A property of 32-bit integers, at most `limit` of them; empty when it is
// missing, of another type or cannot be read (the window has gone).
static std::vector<long> ReadIntegers(Display* display, Window window, Atom property, long limit)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    X11BeginTrapOn(display);
    int status = XGetWindowProperty(display, window, property, 0, limit, False, XA_INTEGER, &type, &format, &count,
                                    &remaining, &data);
    bool failed = X11EndTrapOn(display) != 0 || status != Success;
    std::vector<long> items;
    if (!failed && data && type == XA_INTEGER && format == 32 && remaining == 0) {
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

static std::vector<long> Encode(const Record& record)
{
    const DesktopMode& desktop = record.desktop;
    std::vector<long> items = {recordVersion,
                               static_cast<long>(desktop.randrPrimary),
                               static_cast<long>(desktop.primary),
                               desktop.size.width,
                               desktop.size.height,
                               desktop.size.widthMM,
                               desktop.size.heightMM,
                               static_cast<long>(desktop.crtcs.size())};
    for (const CrtcState& crtc : desktop.crtcs) {
        items.insert(items.end(), {static_cast<long>(crtc.crtc), static_cast<long>(crtc.mode), crtc.x, crtc.y,
                                   static_cast<long>(crtc.rotation), crtc.width, crtc.height,
                                   static_cast<long>(crtc.outputs.size())});
        items.insert(items.end(), crtc.outputs.begin(), crtc.outputs.end());
    }
    items.push_back(static_cast<long>(record.claims.size()));
    for (const Claim& claim : record.claims) {
        items.push_back(static_cast<long>(claim.window));
        items.push_back(claim.token);
    }
    return items;
}

// The record as another program wrote it: every count is checked against
// what is there.
static bool Decode(const std::vector<long>& items, Record* record)
{
    RecordReader read(items);
    if (read.Number() != recordVersion)
        return false;
    DesktopMode& desktop = record->desktop;
    desktop = {};
    desktop.randrPrimary = read.Id();
    desktop.primary = read.Id();
    desktop.size.width = read.Number();
    desktop.size.height = read.Number();
    desktop.size.widthMM = read.Number();
    desktop.size.heightMM = read.Number();
    const size_t crtcHead = 8;
    for (size_t crtcs = read.Count(crtcHead); crtcs > 0; --crtcs) {
        CrtcState crtc = {};
        crtc.crtc = read.Id();
        crtc.mode = read.Id();
        crtc.x = read.Number();
        crtc.y = read.Number();
        crtc.rotation = static_cast<Rotation>(read.Id());
        crtc.width = read.Number();
        crtc.height = read.Number();
        for (size_t outputs = read.Count(1); outputs > 0; --outputs)
            crtc.outputs.push_back(read.Id());
        desktop.crtcs.push_back(crtc);
    }
    record->claims.clear();
    for (size_t claims = read.Count(2); claims > 0; --claims) {
        Window window = read.Id();
        record->claims.push_back({window, read.Number()});
    }
    return read.AllRead();
}

static bool IsLiveClaim(Display* display, const Claim& claim)
{
    std::vector<long> token = ReadIntegers(display, claim.window, desktopMode.claim, 1);
    return token.size() == 1 && static_cast<int32_t>(token[0]) == claim.token;
}

// The record with only its living claims, less `gone`; false when there is
// no record to read.
static bool ReadLiveRecord(Display* display, const Claim& gone, Record* record)
{
    Window root = DefaultRootWindow(display);
    if (!Decode(ReadIntegers(display, root, desktopMode.record, largestList), record))
        return false;
    std::vector<Claim> live;
    for (const Claim& claim : record->claims)
        if (!(claim == gone) && IsLiveClaim(display, claim))
            live.push_back(claim);
    record->claims = live;
    return true;
}

static void WriteRecord(Display* display, const Record& record)
{
    Window root = DefaultRootWindow(display);
    X11BeginTrapOn(display);
    if (record.claims.empty()) {
        XDeleteProperty(display, root, desktopMode.record);
    } else {
        std::vector<long> items = Encode(record);
        XChangeProperty(display, root, desktopMode.record, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    }
    X11EndTrapOn(display);
}

// Our claim: an unmapped window that only holds its token.
static Claim OwnClaim(Display* display)
{
    if (desktopMode.own.window)
        return desktopMode.own;
    int32_t token = 0;
    if (getrandom(&token, sizeof token, 0) != sizeof token)
        token = static_cast<int32_t>(getpid());
    XSetWindowAttributes attributes = {};
    X11BeginTrapOn(display);
    Window window = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                                  &attributes);
    const long value = token;
    XChangeProperty(display, window, desktopMode.claim, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    if (X11EndTrapOn(display) != 0)
        return {};
    desktopMode.own = {window, token};
    return desktopMode.own;
}

DesktopMode X11JoinDesktopMode(Display* display, const DesktopMode& current)
{
    if (!InternAtoms(display))
        return current;
    Claim own = OwnClaim(display);
    XGrabServer(display);
    Record record;
    if (!ReadLiveRecord(display, own, &record) || record.claims.empty())
        record = {current, {}};
    if (own.window)
        record.claims.push_back(own);
    WriteRecord(display, record);
    XUngrabServer(display);
    XFlush(display);
    desktopMode.joined = own.window != None;
    return record.desktop;
}

void X11LeaveDesktopMode(Display* display)
{
    if (!desktopMode.joined || !InternAtoms(display))
        return;
    desktopMode.joined = false;
    XGrabServer(display);
    Record record;
    if (ReadLiveRecord(display, desktopMode.own, &record))
        WriteRecord(display, record);
    XUngrabServer(display);
    XFlush(display);
}
