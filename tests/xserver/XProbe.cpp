// xprobe: what the X server holds, and input as a user gives it, for the
// tests that run the program on a real X server with a window manager.
//
//   xprobe wm                      0 when a window manager has taken the screen
//   xprobe clients PID             the managed windows of the process, one a line:
//                                  "<id> <transient-for id or 0> <viewable 0/1> <title>"
//   xprobe active                  the window manager's active window (0 for none)
//   xprobe above A B               0 when window A stands above window B
//   xprobe drawn W [X Y WIDTH HEIGHT]
//                                  the pixels of that rectangle (screen coordinates;
//                                  without one, the whole of W)
//                                  that W shows, not hidden by a window above it:
//                                  0 when enough of it can be seen and at most half of
//                                  what is seen is black, 1 when it is (mostly) black
//                                  or hidden; prints what it counted
//   xprobe title W                 the title the window manager draws over W:
//                                  "<label width> <ink width>", the width of the box
//                                  it has for the text and of what it drew in it
//                                  (the text's pixels: a title cut short is narrower
//                                  than the same title drawn whole)
//   xprobe tree W                  the mapped windows of W's frame, one a line,
//                                  indented by depth: "<id> <x>,<y> <width>x<height>
//                                  <map state>" (places in the parent), and the
//                                  frame's place on the screen
//   xprobe key CHORD...            presses and releases keys: "ctrl+m", "alt+i", "F1"
//   xprobe click X Y               a click of the first button at that screen point
//   xprobe activate W              asks the window manager to activate W, as a pager would
//   xprobe close W                 asks W to close (its close box)
//   xprobe managed W               whether the window manager holds the screen and W:
//                                  the owner of WM_S<screen>, whether the redirect of
//                                  the root's children is held, whether W is in
//                                  _NET_CLIENT_LIST and what its parent is; 0 when W
//                                  is managed and framed
//
// Exit status 2: wrong use, or no display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreer {
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};

struct Rect {
    long x = 0, y = 0, width = 0, height = 0;
    bool contains(long px, long py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// Errors of windows that went away while they were looked at are no failure.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::optional<unsigned long> ParseId(const char* text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (!end || *end || end == text)
        return std::nullopt;
    return value;
}

std::vector<unsigned long> CardinalsOf(Display* display, Window window, const char* property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1 << 16, False, type,
                           &actualType, &format, &count, &after, &raw) == Success
        && raw && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(raw);
        values.assign(items, items + count);
    }
    if (raw)
        XFree(raw);
    return values;
}

std::string TitleOf(Display* display, Window window)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &actualType, &format, &count, &after,
                           &raw) == Success
        && raw && format == 8)
        title.assign(reinterpret_cast<const char*>(raw), count);
    if (raw)
        XFree(raw);
    return title;
}

// The child of the root that holds the window: the frame the window manager
// put around it, or the window itself.
Window TopOf(Display* display, Window window)
{
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return None;
        std::unique_ptr<Window, XFreer> owned(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
}

bool Viewable(Display* display, Window window, Rect* rect = nullptr)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    if (rect) {
        rect->x = attributes.x;
        rect->y = attributes.y;
        rect->width = attributes.width + 2L * attributes.border_width;
        rect->height = attributes.height + 2L * attributes.border_width;
    }
    return attributes.map_state == IsViewable && attributes.c_class == InputOutput;
}

// The root's children from the bottom of the stack to the top.
std::vector<Window> Stack(Display* display)
{
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> stack;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) && children)
        stack.assign(children, children + count);
    if (children)
        XFree(children);
    return stack;
}

int Wm(Display* display)
{
    const auto check = CardinalsOf(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty())
        return 1;
    const auto self = CardinalsOf(display, check.front(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.empty() && self.front() == check.front() ? 0 : 1;
}

// Whether another client holds the redirect of the root's children (a window
// manager does): selecting it ourselves fails with BadAccess then. Held by
// nobody, we take it for the time of a round trip only.
bool RedirectHeld(Display* display)
{
    static bool refused = false;
    refused = false;
    XSync(display, False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
        if (error->error_code == BadAccess)
            refused = true;
        return 0;
    });
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    if (!refused) {
        XSelectInput(display, DefaultRootWindow(display), NoEventMask);
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    return refused;
}

int Managed(Display* display, Window window)
{
    const Window root = DefaultRootWindow(display);
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    const auto check = CardinalsOf(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    const bool redirected = RedirectHeld(display);
    std::printf("manager: %s owner %#lx, check window %s (%s), redirect of the root's children %s\n",
                selection.c_str(), owner, check.empty() ? "none" : std::to_string(check.front()).c_str(),
                Wm(display) == 0 ? "alive" : "gone or not set", redirected ? "held" : "held by nobody");
    const auto clients = CardinalsOf(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
    const bool listed = std::find(clients.begin(), clients.end(), window) != clients.end();
    Window parentRoot = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &parentRoot, &parent, &children, &count)) {
        std::printf("window %#lx: gone\n", window);
        return 1;
    }
    std::unique_ptr<Window, XFreer> owned(children);
    const Window top = TopOf(display, window);
    XWindowAttributes attributes;
    const bool known = XGetWindowAttributes(display, window, &attributes);
    std::printf("window %#lx: %s _NET_CLIENT_LIST (%zu windows), parent %#lx (%s), %s\n", window,
                listed ? "in" : "not in", clients.size(), parent,
                parent == root ? "the root: no frame" : ("a frame under the root's child " + std::to_string(top)).c_str(),
                !known ? "no attributes" : attributes.map_state == IsViewable ? "viewable"
                     : attributes.map_state == IsUnviewable ? "mapped, not viewable" : "unmapped");
    return listed && parent != root && redirected ? 0 : 1;
}

int Clients(Display* display, unsigned long pid)
{
    for (const unsigned long client : CardinalsOf(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto pids = CardinalsOf(display, client, "_NET_WM_PID", XA_CARDINAL);
        if (pids.empty() || pids.front() != pid)
            continue;
        Window transientFor = None;
        if (!XGetTransientForHint(display, client, &transientFor))
            transientFor = None;
        std::printf("%lu %lu %d %s\n", client, static_cast<unsigned long>(transientFor),
                    Viewable(display, client) ? 1 : 0, TitleOf(display, client).c_str());
    }
    return 0;
}

int Active(Display* display)
{
    const auto active = CardinalsOf(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    std::printf("%lu\n", active.empty() ? 0UL : active.front());
    return 0;
}

int StandsAbove(Display* display, Window upper, Window lower)
{
    const Window upperTop = TopOf(display, upper);
    const Window lowerTop = TopOf(display, lower);
    if (!upperTop || !lowerTop)
        return 1;
    int upperAt = -1, lowerAt = -1;
    const std::vector<Window> stack = Stack(display);
    for (int i = 0; i < static_cast<int>(stack.size()); ++i) {
        if (stack[static_cast<std::size_t>(i)] == upperTop)
            upperAt = i;
        if (stack[static_cast<std::size_t>(i)] == lowerTop)
            lowerAt = i;
    }
    std::printf("stacked at %d and %d\n", upperAt, lowerAt);
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt ? 0 : 1;
}

int Drawn(Display* display, Window window, Rect area)
{
    const Window top = TopOf(display, window);
    if (!top) {
        std::printf("no such window\n");
        return 1;
    }
    // What stands above the window's frame hides it.
    std::vector<Rect> above;
    bool passed = false;
    for (const Window sibling : Stack(display)) {
        if (passed) {
            Rect rect;
            if (Viewable(display, sibling, &rect))
                above.push_back(rect);
        }
        passed = passed || sibling == top;
    }
    const Rect screen{0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
    // Only the part of the area on the screen can be read.
    const long left = std::max(area.x, 0L), topEdge = std::max(area.y, 0L);
    const long right = std::min(area.x + area.width, screen.width), bottom = std::min(area.y + area.height, screen.height);
    if (area.width <= 0 || area.height <= 0 || right <= left || bottom <= topEdge) {
        std::printf("empty or off the screen\n");
        return 1;
    }
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display, DefaultRootWindow(display), static_cast<int>(left), static_cast<int>(topEdge),
                  static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - topEdge), AllPlanes, ZPixmap),
        destroy);
    if (!image) {
        std::printf("no image\n");
        return 1;
    }
    long seen = 0, black = 0;
    for (long y = topEdge; y < bottom; ++y) {
        for (long x = left; x < right; ++x) {
            bool hidden = false;
            for (const Rect& rect : above)
                hidden = hidden || rect.contains(x, y);
            if (hidden)
                continue;
            ++seen;
            const unsigned long pixel = XGetPixel(image.get(), static_cast<int>(x - left), static_cast<int>(y - topEdge));
            if ((pixel & 0xffffffUL) == 0)
                ++black;
        }
    }
    const long whole = area.width * area.height;
    std::printf("%ld of %ld pixels seen, %ld of them black\n", seen, whole, black);
    return seen * 4 >= whole && black * 2 <= seen ? 0 : 1;
}

// Windows below the given one, depth first, with their place relative to top.
void Descendants(Display* display, Window window, Window top, Window skip, std::vector<std::pair<Window, Rect>>& leaves)
{
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    std::unique_ptr<Window, XFreer> owned(children);
    if (count == 0 && window != top) {
        Rect rect;
        Window child = None;
        int x = 0, y = 0;
        if (Viewable(display, window, &rect) && XTranslateCoordinates(display, window, top, 0, 0, &x, &y, &child)) {
            rect.x = x;
            rect.y = y;
            leaves.emplace_back(window, rect);
        }
    }
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] != skip)
            Descendants(display, children[i], top, skip, leaves);
}

int Title(Display* display, Window window)
{
    const Window top = TopOf(display, window);
    Window child = None;
    int clientX = 0, clientY = 0;
    if (!top) {
        std::printf("no frame: no such window\n");
        return 1;
    }
    if (top == window || !XTranslateCoordinates(display, window, top, 0, 0, &clientX, &clientY, &child)) {
        std::printf("no frame: the window is a child of the root\n");
        return 1;
    }
    // The title's text box: the widest window without windows of its own
    // above the client in the frame (the buttons and the icon are narrower,
    // the borders thinner).
    std::vector<std::pair<Window, Rect>> leaves;
    Descendants(display, top, top, window, leaves);
    const std::pair<Window, Rect>* label = nullptr;
    for (const auto& leaf : leaves) {
        const Rect& rect = leaf.second;
        if (rect.y + rect.height <= clientY && rect.height >= 8 && (!label || rect.width > label->second.width))
            label = &leaf;
    }
    if (!label) {
        std::printf("no title: none of %zu viewable windows of the frame %#lx stands above the client at %d\n",
                    leaves.size(), top, clientY);
        return 1;
    }
    const Rect& rect = label->second;
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    int rootX = 0, rootY = 0;
    if (!XTranslateCoordinates(display, label->first, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child))
        return 1;
    std::unique_ptr<XImage, decltype(destroy)> pixels(
        XGetImage(display, DefaultRootWindow(display), rootX, rootY, static_cast<unsigned>(rect.width),
                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap),
        destroy);
    if (!pixels) {
        std::printf("no image of the title's box %ldx%ld at %d,%d of the screen\n", rect.width, rect.height, rootX,
                    rootY);
        return 1;
    }
    // Each row's background is its commonest colour (a theme may shade the
    // box from top to bottom); a column with a pixel far from it holds text.
    const auto channel = [](unsigned long pixel, int shift) { return static_cast<long>((pixel >> shift) & 0xff); };
    long first = -1, last = -1;
    for (long y = 0; y < rect.height; ++y) {
        std::vector<unsigned long> row;
        for (long x = 0; x < rect.width; ++x)
            row.push_back(XGetPixel(pixels.get(), static_cast<int>(x), static_cast<int>(y)) & 0xffffffUL);
        std::vector<unsigned long> sorted = row;
        std::sort(sorted.begin(), sorted.end());
        unsigned long background = sorted.front();
        std::size_t best = 0;
        for (std::size_t i = 0; i < sorted.size();) {
            std::size_t j = i;
            while (j < sorted.size() && sorted[j] == sorted[i])
                ++j;
            if (j - i > best)
                best = j - i, background = sorted[i];
            i = j;
        }
        for (long x = 0; x < rect.width; ++x) {
            const unsigned long pixel = row[static_cast<std::size_t>(x)];
            long distance = 0;
            for (const int shift : {0, 8, 16})
                distance += std::labs(channel(pixel, shift) - channel(background, shift));
            if (distance > 96) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    std::printf("%ld %ld\n", rect.width, first < 0 ? 0L : last - first + 1);
    return 0;
}

// Unmapped windows (a frame keeps many for parts its theme leaves out) are
// counted, not listed.
void PrintTree(Display* display, Window window, Window client, int depth)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::printf("%*s%#lx gone\n", 2 * depth, "", window);
        return;
    }
    std::printf("%*s%#lx %d,%d %dx%d %s%s%s\n", 2 * depth, "", window, attributes.x, attributes.y, attributes.width,
                attributes.height, attributes.map_state == IsViewable ? "viewable" : "mapped, not viewable",
                attributes.c_class == InputOnly ? " input-only" : "", window == client ? " (the client)" : "");
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    std::unique_ptr<Window, XFreer> owned(children);
    int unmapped = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes child;
        if (children[i] != client && XGetWindowAttributes(display, children[i], &child)
            && child.map_state == IsUnmapped)
            ++unmapped;
        else
            PrintTree(display, children[i], client, depth + 1);
    }
    if (unmapped > 0)
        std::printf("%*s(%d unmapped)\n", 2 * depth + 2, "", unmapped);
}

int Tree(Display* display, Window window)
{
    const Window top = TopOf(display, window);
    if (!top) {
        std::printf("no such window\n");
        return 1;
    }
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, top, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    std::printf("%s at %d,%d of a %dx%d screen:\n", top == window ? "no frame, the window" : "the frame", x, y,
                DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    PrintTree(display, top, window, 1);
    return 0;
}

std::optional<KeySym> KeySymOf(const std::string& name)
{
    static const std::pair<std::string_view, const char*> kModifiers[] = {
        {"ctrl", "Control_L"}, {"alt", "Alt_L"}, {"shift", "Shift_L"}};
    for (const auto& [alias, symbol] : kModifiers)
        if (name == alias)
            return XStringToKeysym(symbol);
    const KeySym symbol = XStringToKeysym(name.c_str());
    if (symbol == NoSymbol)
        return std::nullopt;
    return symbol;
}

int Keys(Display* display, int count, char** chords)
{
    for (int i = 0; i < count; ++i) {
        std::vector<KeyCode> codes;
        std::string chord = chords[i];
        for (std::size_t start = 0; start <= chord.size();) {
            const std::size_t plus = chord.find('+', start + 1); // "+" alone is a key
            const std::string name = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            const auto symbol = KeySymOf(name == "+" ? "plus" : name);
            const KeyCode code = symbol ? XKeysymToKeycode(display, *symbol) : 0;
            if (!code) {
                std::fprintf(stderr, "xprobe: no key %s\n", name.c_str());
                return 2;
            }
            codes.push_back(code);
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        for (const KeyCode code : codes)
            XTestFakeKeyEvent(display, code, True, CurrentTime);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            XTestFakeKeyEvent(display, *it, False, CurrentTime);
        XSync(display, False);
    }
    return 0;
}

int Click(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return 0;
}

int SendToWindowManager(Display* display, Window window, const char* message, long first)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first; // 2: asked for by the user (a pager)
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xprobe wm|clients|active|above|drawn|title|tree|key|click|activate|close|managed ...\n");
        return 2;
    }
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const std::string_view command = argv[1];
    std::vector<unsigned long> numbers;
    for (int i = 2; i < argc && command != "key"; ++i) {
        const auto value = ParseId(argv[i]);
        if (!value) {
            std::fprintf(stderr, "xprobe: not a number: %s\n", argv[i]);
            return 2;
        }
        numbers.push_back(*value);
    }
    Display* d = display.get();
    if (command == "wm" && numbers.empty())
        return Wm(d);
    if (command == "clients" && numbers.size() == 1)
        return Clients(d, numbers[0]);
    if (command == "active" && numbers.empty())
        return Active(d);
    if (command == "above" && numbers.size() == 2)
        return StandsAbove(d, numbers[0], numbers[1]);
    if (command == "drawn" && numbers.size() == 1) {
        // The whole window.
        XWindowAttributes attributes;
        Window child = None;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(d, numbers[0], &attributes)
            || !XTranslateCoordinates(d, numbers[0], DefaultRootWindow(d), 0, 0, &x, &y, &child))
            return 1;
        return Drawn(d, numbers[0], Rect{x, y, attributes.width, attributes.height});
    }
    if (command == "drawn" && numbers.size() == 5)
        return Drawn(d, numbers[0],
                     Rect{static_cast<long>(numbers[1]), static_cast<long>(numbers[2]), static_cast<long>(numbers[3]),
                          static_cast<long>(numbers[4])});
    if (command == "title" && numbers.size() == 1)
        return Title(d, numbers[0]);
    if (command == "tree" && numbers.size() == 1)
        return Tree(d, numbers[0]);
    if (command == "key" && argc > 2)
        return Keys(d, argc - 2, argv + 2);
    if (command == "click" && numbers.size() == 2)
        return Click(d, static_cast<int>(numbers[0]), static_cast<int>(numbers[1]));
    if (command == "activate" && numbers.size() == 1)
        return SendToWindowManager(d, numbers[0], "_NET_ACTIVE_WINDOW", 2);
    if (command == "close" && numbers.size() == 1)
        return SendToWindowManager(d, numbers[0], "_NET_CLOSE_WINDOW", 2);
    if (command == "managed" && numbers.size() == 1)
        return Managed(d, numbers[0]);
    std::fprintf(stderr, "xprobe: wrong use of %s\n", argv[1]);
    return 2;
}
