// A small X client for the benchmarks, so that nothing polls the way xdotool --sync does
// (every 0.5 s).
//   bench_xwatch first-frame W H -- CMD [ARGS...]
//     Starts CMD, waits for its W x H top-level window to map and watches the window's
//     own pixels every millisecond; prints "pid=P first_frame_ms=T" when any pixel differs
//     from what the window showed when it mapped, and leaves CMD running (the caller ends it).
//   bench_xwatch close PID
//     Sends WM_DELETE_WINDOW to every mapped top-level window of PID (the window manager's
//     close request, which the hub intercepts to hide to the tray).
//   bench_xwatch keys PID KEYSYM...
//     Sends key presses (e.g. ctrl+2) to PID's mapped window through XTEST-free
//     synthetic events (XSendEvent), in order, 300 ms apart.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

long windowPid(Display* d, Window w) {
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

std::vector<Window> mappedWindowsOf(Display* d, long pid) {
    std::vector<Window> out;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return out;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && windowPid(d, children[i]) == pid)
            out.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return out;
}

std::vector<unsigned long> sample(Display* d, Window w, int width, int height) {
    std::vector<unsigned long> px;
    XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                            ZPixmap);
    if (!img)
        return px;
    // Every 8th pixel of every 8th row: fine enough to see any painted widget.
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8)
            px.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
}

int firstFrame(int width, int height, char** cmd) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("no X display\n", stderr);
        return 2;
    }
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Our standard output carries only the result line: a caller reading it must not
        // wait for the program to end.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        execvp(cmd[0], cmd);
        _exit(127);
    }
    Window target = None;
    while (target == None) {
        if (msSince(t0) > 30000) {
            std::fputs("no window within 30 s\n", stderr);
            kill(pid, SIGTERM);
            return 1;
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, e.xmap.window, &a) && a.width == width && a.height == height)
                    target = e.xmap.window;
            }
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fputs("the program ended before its window mapped\n", stderr);
            return 1;
        }
        if (target == None)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::vector<unsigned long> atMap = sample(d, target, width, height);
    for (;;) {
        if (msSince(t0) > 30000) {
            std::fputs("no painted frame within 30 s\n", stderr);
            kill(pid, SIGTERM);
            return 1;
        }
        const double t = msSince(t0);
        if (sample(d, target, width, height) != atMap) {
            std::printf("pid=%d first_frame_ms=%.1f\n", static_cast<int>(pid), t);
            std::fflush(stdout);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int closeWindows(long pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    const auto windows = mappedWindowsOf(d, pid);
    for (Window w : windows) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(del);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return windows.empty() ? 1 : 0;
}

int sendKeys(long pid, int count, char** keys) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const auto windows = mappedWindowsOf(d, pid);
    if (windows.empty())
        return 1;
    const Window w = windows.front();
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    for (int i = 0; i < count; ++i) {
        std::string spec = keys[i];
        unsigned int state = 0;
        for (;;) {
            const auto plus = spec.find('+');
            if (plus == std::string::npos)
                break;
            const std::string mod = spec.substr(0, plus);
            if (mod == "ctrl")
                state |= ControlMask;
            else if (mod == "shift")
                state |= ShiftMask;
            spec = spec.substr(plus + 1);
        }
        const KeySym sym = XStringToKeysym(spec.c_str());
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = d;
            e.xkey.window = w;
            e.xkey.root = DefaultRootWindow(d);
            e.xkey.state = state;
            e.xkey.keycode = XKeysymToKeycode(d, sym);
            e.xkey.same_screen = True;
            XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    XCloseDisplay(d);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "first-frame") == 0 && std::strcmp(argv[4], "--") == 0)
        return firstFrame(std::atoi(argv[2]), std::atoi(argv[3]), argv + 5);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0)
        return closeWindows(std::atol(argv[2]));
    if (argc >= 4 && std::strcmp(argv[1], "keys") == 0)
        return sendKeys(std::atol(argv[2]), argc - 3, argv + 3);
    std::fputs("usage: bench_xwatch first-frame W H -- CMD [ARGS...] | close PID | keys PID KEY...\n", stderr);
    return 2;
}
