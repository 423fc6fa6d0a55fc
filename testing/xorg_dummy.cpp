/*
 * Runs an Xorg server on the dummy video driver and arranges its monitors through XRandR.
 * StartXorgDummy writes the config to a temporary directory, spawns the server and reads its
 * display number from a pipe. ArrangeDummyMonitors adds the modes, hands out CRTCs, resizes the
 * root and then compares two texts: DescribeLayout's for what was asked and DescribeMonitors's for
 * what the server reports. Both texts are put together by MonitorDescription and Describe, so the
 * format must be changed there and nowhere else.
 */
#include "testing/xorg_dummy.h"

#include "testing/files.h"
#include "testing/spawn.h"
#include "testing/xclient.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <unistd.h>

// No input devices of the machine: the server must not take the keyboard
// of whoever runs the tests.
static const char xorgConfig[] = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
    Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768" "800x600" "640x480"
        Virtual 1024 768
    EndSubSection
EndSection
)";

// The last lines of the server's own report, for the reason of a failure.
static std::string Tail(const std::string& path)
{
    std::string all = ReadTextFile(path);
    // Cut by bytes, not by lines: the first line shown may be the end of a longer one.
    return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

testing::AssertionResult StartXorgDummy(XServer* server)
{
    std::string dir = MakeTempDir("xorg");
    if (dir.empty())
        return testing::AssertionFailure() << "no temporary directory";
    int fds[2];
    if (!WriteTextFile(dir + "/xorg.conf", xorgConfig) || !DisplayNumberPipe(fds)) {
        RemoveTree(dir);
        return testing::AssertionFailure() << "cannot write the config or make a pipe";
    }
    // Its own session: the server must not take the tests' terminal. What it
    // prints goes to the directory, with its log.
    Command command = {{"Xorg", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp", "-config",
                        dir + "/xorg.conf", "-logfile", dir + "/Xorg.log"},
                       "",
                       {},
                       dir + "/output.txt"};
    command.ownSession = true;
    // This also makes Spawn fork, and there a program that cannot be executed shows as exit code
    // 127 instead of a failed Spawn. The "not installed" message below depends on it.
    command.endsWithUs = true;
    ProgramProcess xorg;
    int spawned = Spawn(command, &xorg);
    // The server has its own copy of the write end by now. With ours still open, the read end
    // would not see the end of file when the server exits without writing a number.
    close(fds[1]);
    int number = spawned ? ReadDisplayNumber(fds[0]) : -1;
    if (number < 0) {
        if (spawned) {
            // SIGTERM lets the server end by itself, and WaitForExit kills it if it does not. One
            // that has already exited keeps its pid until it is reaped there, so the signal cannot
            // hit another process, and its own exit code is still there for the message.
            kill(xorg.pid, SIGTERM);
            WaitForExit(&xorg);
        } else {
            // ReadDisplayNumber was not called on this path, so the read end is still open.
            close(fds[0]);
        }
        testing::AssertionResult failed = testing::AssertionFailure();
        if (!spawned)
            failed << "Xorg could not be started";
        else if (xorg.exitCode == 127)
            failed << "Xorg is not installed";
        else
            failed << "Xorg did not start:\n" << Tail(dir + "/output.txt") << Tail(dir + "/Xorg.log");
        // Only now, as Tail reads its files from this directory.
        RemoveTree(dir);
        return failed;
    }
    // On success the server keeps running and its directory stays; these fields are what the
    // caller needs to end the one and remove the other.
    server->pid = xorg.pid;
    server->name = ":" + std::to_string(number);
    server->dir = dir;
    return testing::AssertionSuccess();
}

namespace {

// One monitor's text with its output number, which Describe sorts by.
struct MonitorText {
    int output;
    std::string text;
};

std::string Describe(std::vector<MonitorText> monitors, int rootWidth, int rootHeight)
{
    // Neither the order of the layout nor the order in which the server lists its outputs may show
    // in the text, or equal arrangements would compare as different.
    std::sort(monitors.begin(), monitors.end(),
              [](const MonitorText& a, const MonitorText& b) { return a.output < b.output; });
    std::string text;
    for (const MonitorText& monitor : monitors)
        text += monitor.text + ", ";
    return text + "root " + std::to_string(rootWidth) + "x" + std::to_string(rootHeight);
}

// Output 1 with 800x600 at (1024, 0) gives "DUMMY1 800x600+1024+0".
std::string MonitorDescription(int output, int width, int height, int x, int y, bool primary)
{
    return "DUMMY" + std::to_string(output) + " " + std::to_string(width) + "x" + std::to_string(height) + "+" +
           std::to_string(x) + "+" + std::to_string(y) + (primary ? " primary" : "");
}

// DUMMYn's n, -1 for another name.
int DummyNumber(const char* name)
{
    std::string text = name;
    // "DUMMY3" gives 3 and "VGA-1" gives -1; atoi makes a bare "DUMMY" 0.
    return text.compare(0, 5, "DUMMY") == 0 ? std::atoi(text.c_str() + 5) : -1;
}

}  // namespace

std::string DescribeLayout(const DummyLayout& layout)
{
    std::vector<MonitorText> monitors;
    int width = 0, height = 0;
    for (size_t i = 0; i < layout.monitors.size(); ++i) {
        const DummyMonitor& monitor = layout.monitors[i];
        // layout.primary is an index into monitors, not an output number; a negative one marks no
        // monitor as primary.
        monitors.push_back({monitor.output, MonitorDescription(monitor.output, monitor.width, monitor.height, monitor.x,
                                                               monitor.y, static_cast<int>(i) == layout.primary)});
        // The root must reach from (0, 0) to the farthest edges: 1024x768 at (0, 0) and 800x600 at
        // (1024, 0) make it 1824x768.
        width = std::max(width, monitor.x + monitor.width);
        height = std::max(height, monitor.y + monitor.height);
    }
    return Describe(monitors, width, height);
}

std::string DescribeMonitors(Display* display)
{
    Window root = DefaultRootWindow(display);
    // The Current variant returns what the server already knows, without probing the outputs
    // again.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return "no XRandR";
    RROutput primary = XRRGetOutputPrimary(display, root);
    std::vector<MonitorText> monitors;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (!output)
            continue;
        XRRCrtcInfo* crtc = output->crtc ? XRRGetCrtcInfo(display, resources, output->crtc) : nullptr;
        // An output without a CRTC, or on one without a mode, shows nothing and is left out, as
        // DescribeLayout leaves out what is not in the layout.
        if (crtc && crtc->mode) {
            int number = DummyNumber(output->name);
            monitors.push_back(
                {number, MonitorDescription(number, static_cast<int>(crtc->width), static_cast<int>(crtc->height),
                                            crtc->x, crtc->y, resources->outputs[i] == primary)});
        }
        if (crtc)
            XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    // Asks the server for the root's size, so the text has the size after the latest change.
    WindowGeometry shown = GetWindowGeometry(display, root);
    return Describe(monitors, shown.width, shown.height);
}

// The mode of that size, None when the server has none.
static RRMode FindMode(const XRRScreenResources* resources, int width, int height)
{
    // The first mode of the size is taken, whatever its refresh rate.
    for (int i = 0; i < resources->nmode; ++i)
        if (static_cast<int>(resources->modes[i].width) == width &&
            static_cast<int>(resources->modes[i].height) == height)
            return resources->modes[i].id;
    return None;
}

// The outputs by the n of their names DUMMYn.
static std::map<int, RROutput> DummyOutputs(Display* display, XRRScreenResources* resources)
{
    std::map<int, RROutput> outputs;
    for (int i = 0; i < resources->noutput; ++i) {
        if (XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
            outputs[DummyNumber(info->name)] = resources->outputs[i];
            XRRFreeOutputInfo(info);
        }
    }
    return outputs;
}

testing::AssertionResult ArrangeDummyMonitors(Display* display, const DummyLayout& layout)
{
    Window root = DefaultRootWindow(display);
    // The full query probes the outputs, as `xrandr --query` does. Each
    // output of the layout is given its mode first (--addmode).
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources)
        return testing::AssertionFailure() << "no XRandR";
    std::map<int, RROutput> outputs = DummyOutputs(display, resources);
    for (const DummyMonitor& monitor : layout.monitors) {
        // Both lookups come before this monitor's request. If a later monitor fails here, the
        // modes already added for earlier ones stay, but no monitor has been moved or turned off.
        RRMode mode = FindMode(resources, monitor.width, monitor.height);
        if (!outputs.count(monitor.output) || !mode) {
            XRRFreeScreenResources(resources);
            return testing::AssertionFailure()
                   << "no DUMMY" << monitor.output << " or no mode " << monitor.width << "x" << monitor.height;
        }
        // The server accepts a mode on a CRTC only if the output's own list has it, so this must
        // come before XRRSetCrtcConfig.
        XRRAddOutputMode(display, outputs[monitor.output], mode);
    }
    XRRFreeScreenResources(resources);
    XSync(display, False);

    // Then every output is given its place (--output ... --mode ... --pos),
    // on the CRTC it has or on one that no other output has, and the
    // outputs outside the layout are turned off.
    resources = XRRGetScreenResources(display, root);
    // crtcs maps an output's number to its CRTC, taken holds the CRTCs that the layout uses, and
    // dark lists the layout's outputs that have none yet.
    std::map<int, RRCrtc> crtcs;
    std::vector<RRCrtc> taken;
    std::vector<int> dark;
    for (const auto& entry : outputs) {
        const int number = entry.first;
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, entry.second);
        if (!info)
            continue;
        bool inLayout = std::any_of(layout.monitors.begin(), layout.monitors.end(),
                                    [&](const DummyMonitor& monitor) { return monitor.output == number; });
        // A CRTC turned off here does not go into taken, so a dark output can have it.
        if (info->crtc && !inLayout)
            XRRSetCrtcConfig(display, resources, info->crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
        else if (info->crtc)
            taken.push_back(crtcs[number] = info->crtc);
        else if (inLayout)
            dark.push_back(number);
        XRRFreeOutputInfo(info);
    }
    // Done only after the loop above has seen every output, as before that a CRTC that looks free
    // may belong to an output not yet visited.
    for (int number : dark) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, outputs[number]);
        // An output can use only the CRTCs that its info lists. If it lists A and B and A is
        // taken, it gets B, and the entry in crtcs ends the loop.
        for (int i = 0; info && i < info->ncrtc && !crtcs.count(number); ++i)
            if (std::find(taken.begin(), taken.end(), info->crtcs[i]) == taken.end())
                taken.push_back(crtcs[number] = info->crtcs[i]);
        if (info)
            XRRFreeOutputInfo(info);
    }
    int width = 0, height = 0;
    for (const DummyMonitor& monitor : layout.monitors) {
        width = std::max(width, monitor.x + monitor.width);
        height = std::max(height, monitor.y + monitor.height);
    }
    // The root grows first: X refuses a CRTC that does not fit in it.
    int shownWidth = DisplayWidth(display, DefaultScreen(display));
    int shownHeight = DisplayHeight(display, DefaultScreen(display));
    // The root covers the old and the new extent while the monitors move: from 1024x768 to
    // 800x1200 it is 1024x1200 in between. The last two arguments are millimetres, so 1024 pixels
    // count as 256 mm.
    XRRSetScreenSize(display, root, std::max(width, shownWidth), std::max(height, shownHeight), width / 4, height / 4);
    for (const DummyMonitor& monitor : layout.monitors) {
        RROutput output = outputs[monitor.output];
        // An output that found no free CRTC is passed over here and is then absent from the text
        // compared at the end.
        if (crtcs.count(monitor.output))
            XRRSetCrtcConfig(display, resources, crtcs[monitor.output], CurrentTime, monitor.x, monitor.y,
                             FindMode(resources, monitor.width, monitor.height), RR_Rotate_0, &output, 1);
    }
    // Shrinks to the wanted size only after the CRTCs have moved, as the server refuses a root
    // that would cut one off.
    XRRSetScreenSize(display, root, width, height, width / 4, height / 4);
    // Goes from the index to the output's number and from that to its XRandR id; None leaves the
    // server without a primary output.
    XRRSetOutputPrimary(display, root, layout.primary >= 0 ? outputs[layout.monitors[layout.primary].output] : None);
    XRRFreeScreenResources(resources);
    // Probed once more, as `xrandr --query` after the change.
    XRRFreeScreenResources(XRRGetScreenResources(display, root));
    // The results of the requests above are not looked at one by one; a refused one shows here as
    // a difference between the texts.
    std::string shown = DescribeMonitors(display), wanted = DescribeLayout(layout);
    if (shown != wanted)
        return testing::AssertionFailure() << "the monitors show " << shown << ", not " << wanted;
    return testing::AssertionSuccess();
}
