// The built library's editor in a raw VST 2.4 host on a real X display, driven
// with real mouse and keyboard events (xdotool) and read back through the host.
// They take the mouse, so they run only on the display that LUMORA_TEST_DISPLAY
// names (the test command starts an Xvfb for them) and skip without one.
#include "SavedState.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kEditorWidth = 580;
constexpr int kEditorHeight = 508;

// What the host was told, as "begin <i>", "end <i>", "set <i>" and "display"
// (the request to read the plug-in's state again).
std::mutex logMutex;
std::vector<std::string> hostLog;

t_fstPtrInt hostCallback(AEffect*, int opcode, int index, t_fstPtrInt, void*, float)
{
    const char* entry = opcode == audioMasterBeginEdit ? "begin " : opcode == audioMasterEndEdit ? "end " : opcode == audioMasterAutomate ? "set " : nullptr;
    if (entry != nullptr || opcode == audioMasterUpdateDisplay)
    {
        const std::lock_guard<std::mutex> lock(logMutex);
        hostLog.push_back(entry != nullptr ? entry + std::to_string(index) : "display");
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::vector<std::string> takeHostLog()
{
    const std::lock_guard<std::mutex> lock(logMutex);
    std::vector<std::string> taken;
    taken.swap(hostLog);
    return taken;
}

// A host's toolkit reports X errors instead of exiting: on a server without a
// window manager, properties that only a window manager sets are missing.
int reportXError(Display*, XErrorEvent*)
{
    return 0;
}

// The host's own top-level window, made as a toolkit makes one (with the window
// manager protocols it answers), into which the plug-in's editor is embedded.
class HostWindow
{
public:
    HostWindow()
    {
        const char* const name = std::getenv("LUMORA_TEST_DISPLAY");
        if (name == nullptr)
            return;
        // A server resets, refusing connections for a moment, when its last client leaves.
        for (int attempt = 0; attempt < 50 && display == nullptr; ++attempt)
            if ((display = XOpenDisplay(name)) == nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (display == nullptr)
            return;
        // The plug-in and xdotool find the display where a host's do.
        setenv("DISPLAY", name, 1);
        XSetErrorHandler(reportXError);
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kEditorWidth, kEditorHeight, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
        Atom protocols[] = {XInternAtom(display, "WM_DELETE_WINDOW", False), XInternAtom(display, "WM_TAKE_FOCUS", False),
                            XInternAtom(display, "_NET_WM_PING", False)};
        XSetWMProtocols(display, window, protocols, 3);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    // The window's top left on the screen.
    void origin(int& x, int& y) const
    {
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    }

    void moveTo(int x, int y)
    {
        XMoveWindow(display, window, x, y);
        XSync(display, False);
    }

    // The pixel as the screen shows it now.
    unsigned long pixelAt(int x, int y) const
    {
        XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // The one window shown on the desktop over the host's: a tooltip.
    XImage* tooltipImage() const
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        XImage* image = nullptr;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count && image == nullptr; ++i)
        {
            XWindowAttributes a;
            if (children[i] != window && XGetWindowAttributes(display, children[i], &a) != 0 &&
                a.map_state == IsViewable && a.override_redirect)
                image = XGetImage(display, children[i], 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        }
        if (children != nullptr)
            XFree(children);
        return image;
    }

    // The screen area of the one window shown on the desktop over the host's, a
    // tooltip; empty without one.
    XRectangle tooltipArea() const
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        XRectangle area = {};
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (children[i] != window && XGetWindowAttributes(display, children[i], &a) != 0 &&
                a.map_state == IsViewable && a.override_redirect)
                area = {static_cast<short>(a.x), static_cast<short>(a.y), static_cast<unsigned short>(a.width),
                        static_cast<unsigned short>(a.height)};
        }
        if (children != nullptr)
            XFree(children);
        return area;
    }

    // The bounds of the windows shown over the host's taller than a tooltip: open menus.
    std::vector<XWindowAttributes> menuWindows() const
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        std::vector<XWindowAttributes> menus;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (children[i] != window && XGetWindowAttributes(display, children[i], &a) != 0 &&
                a.map_state == IsViewable && a.override_redirect && a.height > 60)
                menus.push_back(a);
        }
        if (children != nullptr)
            XFree(children);
        return menus;
    }

    // Keeps the host's own event queue drained, as a host's loop does.
    void drain()
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    Display* display = nullptr;
    ::Window window = 0;
};

using EntryPoint = AEffect* (*)(audioMasterCallback);

class EditorInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("LUMORA_TEST_DISPLAY") == nullptr)
            GTEST_SKIP() << "no test display in LUMORA_TEST_DISPLAY";
        ASSERT_NE(host.display, nullptr) << "cannot open " << std::getenv("LUMORA_TEST_DISPLAY");
        if (std::system("command -v xdotool > /dev/null") != 0)
            GTEST_SKIP() << "no xdotool";
        // The library stays loaded for the whole run: unloading it would unload
        // the FFT library with it, whose planner keeps its memory until then.
        void* const library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(hostCallback);
        ASSERT_NE(effect, nullptr);
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(host.window)), 1);
        editorOpen = true;
        idle(500);
    }

    void TearDown() override
    {
        if (editorOpen)
            dispatch(effEditClose);
        if (effect != nullptr)
        {
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        takeHostLog();
    }

    t_fstPtrInt dispatch(int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // The host's idle calls, which run the editor's messages on this thread.
    void idle(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            dispatch(effEditIdle);
            host.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // One xdotool command, then the idle calls that let the editor take its events.
    void xdotool(const std::string& arguments)
    {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
        idle(300);
    }

    std::string at(int x, int y) const
    {
        int ox = 0;
        int oy = 0;
        host.origin(ox, oy);
        return std::to_string(ox + x) + " " + std::to_string(oy + y);
    }

    unsigned long pixel(int x, int y) const
    {
        int ox = 0;
        int oy = 0;
        host.origin(ox, oy);
        return host.pixelAt(ox + x, oy + y);
    }

    // Pixels darker than a quarter in every channel within an editor area.
    int darkPixels(int x, int y, int width, int height) const
    {
        int count = 0;
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i)
            {
                const unsigned long p = pixel(i, j);
                count += ((p >> 16) & 0xFF) < 64 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64 ? 1 : 0;
            }
        return count;
    }

    std::string parameterText(int index)
    {
        char text[64] = {};
        dispatch(effGetParamDisplay, index, 0, text);
        return text;
    }

    // An area of the editor as the screen shows it, row by row.
    std::vector<unsigned long> pixels(int x, int y, int width, int height) const
    {
        std::vector<unsigned long> area;
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i)
                area.push_back(pixel(i, j));
        return area;
    }

    // Hands the plug-in a saved state, as a host restoring a session does.
    void restore(float pitch, float timbre, bool linked)
    {
        std::vector<char> state = savedState(pitch, timbre, 0.2380952f, linked);
        dispatch(effSetChunk, 0, static_cast<t_fstPtrInt>(state.size()), state.data());
        idle(300);
    }

    std::string savedText()
    {
        void* chunk = nullptr;
        const auto size = dispatch(effGetChunk, 0, 0, &chunk);
        return chunk != nullptr && size > 8 ? std::string(static_cast<const char*>(chunk) + 8, static_cast<std::size_t>(size) - 8)
                                            : std::string();
    }

    // Clicks row `row` (from 1) of the one menu open, which has `rows` rows.
    void chooseMenuRow(int row, int rows)
    {
        const std::vector<XWindowAttributes> menus = host.menuWindows();
        ASSERT_EQ(menus.size(), 1u) << "one menu is open";
        const XWindowAttributes& m = menus[0];
        xdotool("mousemove " + std::to_string(m.x + m.width / 2) + " " +
                std::to_string(m.y + m.height * (2 * row - 1) / (2 * rows)) + " click 1");
    }

    // The about page covers the window at every opening; a double-click hides it.
    void dismissAboutPage()
    {
        xdotool("mousemove " + at(290, 200) + " click --repeat 2 --delay 60 1");
    }

    HostWindow host;
    AEffect* effect = nullptr;
    bool editorOpen = false;
};

TEST_F(EditorInHost, TypedValueReachesTheHostAndTheBoxEditorIsDrawnAndFollowsTheWindow)
{
    dismissAboutPage();
    // The pad's rounded corners show the window's background, never black.
    for (const auto& corner : {std::pair<int, int>{86, 44}, {493, 44}, {86, 446}, {493, 446}})
        EXPECT_NE(pixel(corner.first, corner.second), 0u) << corner.first << "," << corner.second;

    takeHostLog();
    xdotool("mousemove " + at(45, 467) + " click 1");
    // The box's editor is drawn while it is open: orange field, no black corners.
    const unsigned long field = pixel(60, 467);
    EXPECT_GT((field >> 16) & 0xFF, (field & 0xFF) + 60) << std::hex << field;
    for (const auto& corner : {std::pair<int, int>{12, 455}, {77, 455}, {12, 478}, {77, 478}})
        EXPECT_NE(pixel(corner.first, corner.second), 0u) << corner.first << "," << corner.second;

    // The host moves its window while the user types: the editor goes with it,
    // showing its selected text over the box.
    host.moveTo(40, 30);
    idle(300);
    EXPECT_GT(darkPixels(16, 459, 34, 16), 20);

    xdotool("type --delay 40 -- -5");
    xdotool("key Return");
    EXPECT_NEAR(effect->getParameter(effect, 0), (-5.0f / 12.0f + 1.0f) / 2.0f, 1e-6f);
    EXPECT_EQ(parameterText(0), "-5.00");
    const auto log = takeHostLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "set 0"), log.end());
}

TEST_F(EditorInHost, ClicksOnTheHandleChangeNothingAndItsGesturesBalance)
{
    dismissAboutPage();
    effect->setParameter(effect, 0, 0.70235f);
    effect->setParameter(effect, 1, 0.80235f);
    idle(300);
    const float pitch = effect->getParameter(effect, 0);
    const float timbre = effect->getParameter(effect, 1);
    takeHostLog();
    // The handle's centre on the 408 x 403 pad at (86, 44).
    const int x = 86 + static_cast<int>(388.0f * timbre + 10.001f);
    const int y = 44 + static_cast<int>(383.0f * (1.0f - pitch) + 10.001f);
    for (int n = 0; n < 5; ++n)
        xdotool("mousemove " + at(x, y) + " click 1");
    EXPECT_EQ(effect->getParameter(effect, 0), pitch);
    EXPECT_EQ(effect->getParameter(effect, 1), timbre);
    const auto log = takeHostLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin 0"), 5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "end 0"), 5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "set 0"), 0);
}

// Scales a host asks for ('PreS', 'AeCs', the scale in opt), in turn: what is
// not a number above 0 is ignored, the rest kept within 0.5 to 4, and the
// editor stays responsive (a NaN once kept the idle call from returning, a
// scale of 100 overflowed the image size). A hang ends the run by an alarm.
TEST_F(EditorInHost, ContentScaleIsKeptWithinWhatAScreenCanShow)
{
    constexpr t_fstInt32 kScaleIndex = 0x50726553;
    constexpr t_fstPtrInt kScaleValue = 0x41654373;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct
    {
        float scale;
        int width;
        int height;
    } cases[] = {
        {2.0f, 1160, 1016}, {std::numeric_limits<float>::quiet_NaN(), 1160, 1016}, {kInfinity, 1160, 1016},
        {-1.0f, 1160, 1016}, {0.0f, 1160, 1016}, {100.0f, 2320, 2032}, {1.0e30f, 2320, 2032},
        {16.0f, 2320, 2032}, {0.1f, 290, 254}, {1.0f, 580, 508},
    };
    const struct Alarm
    {
        Alarm() { alarm(120); }
        ~Alarm() { alarm(0); }
    } hangLimit;
    for (const auto& c : cases)
    {
        dispatch(effVendorSpecific, kScaleIndex, kScaleValue, nullptr, c.scale);
        idle(200);
        ERect* rect = nullptr;
        dispatch(effEditGetRect, 0, 0, &rect);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right - rect->left, c.width) << c.scale;
        EXPECT_EQ(rect->bottom - rect->top, c.height) << c.scale;
    }
    // Closed and opened again at the largest scale.
    dispatch(effVendorSpecific, kScaleIndex, kScaleValue, nullptr, 1.0e30f);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        dispatch(effEditClose);
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(host.window)), 1);
        idle(200);
    }
}

// The tooltip floats on the desktop as a window of its own; the light skin draws
// it white in a 0x555555 frame, where the default look is a dark bubble.
TEST_F(EditorInHost, TooltipIsDrawnByTheSkin)
{
    dismissAboutPage();
    xdotool("mousemove " + at(290, 480));
    idle(1500);
    XImage* tip = host.tooltipImage();
    ASSERT_NE(tip, nullptr) << "no tooltip shown";
    EXPECT_EQ(XGetPixel(tip, 0, 0) & 0xFFFFFF, 0x555555u);
    EXPECT_EQ(XGetPixel(tip, tip->width / 2, tip->height - 1) & 0xFFFFFF, 0x555555u);
    EXPECT_EQ(XGetPixel(tip, 2, 2) & 0xFFFFFF, 0xFFFFFFu);
    XDestroyImage(tip);
}

// Every edit of the user reaches the host inside one gesture per parameter it
// changes, each value once, Timbre included while the link moves it: a click
// on the pad away from the handle, an Alt-click on a slider, a value typed
// into a box and a factory preset chosen from the menu.
TEST_F(EditorInHost, EveryEditIsOneGesturePerParameterItChanges)
{
    dismissAboutPage();
    const std::vector<std::string> both = {"begin 0", "begin 1", "set 0", "set 1", "end 0", "end 1"};
    const struct
    {
        const char* edit;
        std::vector<std::string> commands;
        float pitch;
    } cases[] = {
        // The handle sits in the middle; the pad takes Pitch from the click, Timbre follows.
        {"click on the pad", {"mousemove " + at(200, 300) + " click 1"}, 0.364764f},
        {"Alt-click on the pitch slider", {"mousemove " + at(66, 300), "keydown alt", "click 1", "keyup alt"}, 0.5f},
        {"-5 typed into the pitch box", {"mousemove " + at(45, 467) + " click 1", "type --delay 40 -- -5", "key Return"},
         0.2916667f},
        // The row of 44.1 to 48 kHz, the 13th of the preset menu's 14.
        {"preset chosen from the menu", {"mousemove " + at(535, 429) + " click 1", "preset row 13"}, 0.4388729f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.edit);
        takeHostLog();
        for (const std::string& command : c.commands)
        {
            if (command != "preset row 13")
            {
                xdotool(command);
                continue;
            }
            const std::vector<XWindowAttributes> menus = host.menuWindows();
            ASSERT_EQ(menus.size(), 1u) << "the preset menu is open";
            const XWindowAttributes& m = menus[0];
            xdotool("mousemove " + std::to_string(m.x + m.width / 2) + " " + std::to_string(m.y + m.height * 25 / 28) +
                    " click 1");
        }
        idle(300);
        EXPECT_EQ(takeHostLog(), both);
        EXPECT_NEAR(effect->getParameter(effect, 0), c.pitch, 1e-6f);
        EXPECT_EQ(effect->getParameter(effect, 1), effect->getParameter(effect, 0));
    }
}

// The host switches to a rate the engine refuses while the input menu is open:
// the warning page comes up and the menu is closed, not drawn over the page.
TEST_F(EditorInHost, MenuClosesWhenTheWarningPageComesUp)
{
    dismissAboutPage();
    xdotool("mousemove " + at(535, 62) + " click 1");
    ASSERT_EQ(host.menuWindows().size(), 1u) << "the input menu is open";
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, 8000.0f);
    dispatch(effMainsChanged, 0, 1);
    idle(500);
    EXPECT_TRUE(host.menuWindows().empty());
    // The page's wash over the pad's middle: white at 0.9 over the light skin.
    const unsigned long wash = pixel(290, 120);
    EXPECT_GT(wash & 0xFF, 0xE0u) << std::hex << wash;
}

// The menus tell the host of an edit only when it changes a value: opening the
// input menu, closing it with Escape or choosing the ticked range again is no
// edit, and an unlinked preset that keeps Timbre opens no gesture for it.
TEST_F(EditorInHost, MenusTellTheHostOnlyOfAChange)
{
    dismissAboutPage();
    restore(0.5f, 0.5f, false);
    const std::string inputMenu = "mousemove " + at(535, 62) + " click 1";
    const struct
    {
        const char* edit;
        std::vector<std::string> commands;
        int row;
        int rows;
        std::vector<std::string> heard;
    } cases[] = {
        {"input menu closed with Escape", {inputMenu, "key Escape"}, 0, 7, {}},
        {"ticked range chosen again", {inputMenu}, 4, 7, {}},
        {"another range chosen", {inputMenu}, 7, 7, {"begin 2", "set 2", "end 2"}},
        {"preset chosen unlinked, Timbre kept", {"mousemove " + at(535, 429) + " click 1"}, 13, 14,
         {"begin 0", "set 0", "end 0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.edit);
        takeHostLog();
        for (const std::string& command : c.commands)
        {
            xdotool(command);
            EXPECT_EQ(takeHostLog(), std::vector<std::string>{}) << "after " << command;
        }
        if (c.row > 0)
            chooseMenuRow(c.row, c.rows);
        idle(300);
        EXPECT_TRUE(host.menuWindows().empty());
        EXPECT_EQ(takeHostLog(), c.heard);
    }
    EXPECT_EQ(effect->getParameter(effect, 1), 0.5f);
}

// Linked at this distance, an Alt-click puts Timbre back to its middle through
// Pitch and lands a hair below 0.5, and the slider a step below: the box and
// the host read 0.00, as at 0.5 itself.
TEST_F(EditorInHost, TimbreAHairBelowTheMiddleReadsZero)
{
    dismissAboutPage();
    restore(0.905392289f, 0.965726793f, true);
    xdotool("mousemove " + at(300, 24));
    xdotool("keydown alt");
    xdotool("click 1");
    xdotool("keyup alt");
    xdotool("mousemove " + at(300, 250));
    ASSERT_LT(effect->getParameter(effect, 1), 0.5f) << "the arithmetic this test is about";
    EXPECT_EQ(parameterText(1), "0.00");
    const std::vector<unsigned long> shown = pixels(502, 12, 66, 24);

    restore(0.1f, 0.5f, true);
    EXPECT_EQ(effect->getParameter(effect, 1), 0.5f);
    EXPECT_TRUE(shown == pixels(502, 12, 66, 24)) << "the timbre box reads as at 0.5";
}

// A tooltip that goes leaves nothing of itself on the window: the one of the
// timbre box lies over the input menu at the window's right edge.
TEST_F(EditorInHost, HiddenTooltipLeavesNothingBehind)
{
    dismissAboutPage();
    xdotool("mousemove " + at(300, 250));
    const std::vector<unsigned long> before = pixels(544, 30, 36, 46);
    xdotool("mousemove " + at(520, 24));
    idle(1500);
    XImage* tip = host.tooltipImage();
    ASSERT_NE(tip, nullptr) << "no tooltip shown";
    XDestroyImage(tip);
    xdotool("mousemove " + at(300, 250));
    idle(500);
    ASSERT_EQ(host.tooltipImage(), nullptr);
    const std::vector<unsigned long> after = pixels(544, 30, 36, 46);
    // Edges drawn again may round a level differently; the tooltip is white and dark grey.
    int left = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            left += std::abs(static_cast<int>((after[i] >> shift) & 0xFF) - static_cast<int>((before[i] >> shift) & 0xFF)) > 4 ? 1 : 0;
    EXPECT_EQ(left, 0);
}

// A change the host makes while the user types into a box (automating Input
// here) leaves the typing alone: it once closed the box and dropped the text.
TEST_F(EditorInHost, TypingOutlivesAHostChange)
{
    dismissAboutPage();
    xdotool("mousemove " + at(520, 24) + " click 1");
    xdotool("type -- 3");
    effect->setParameter(effect, 2, 0.1f);
    idle(300);
    xdotool("key Return");
    EXPECT_EQ(effect->getParameter(effect, 1), 0.625f);
    EXPECT_EQ(parameterText(1), "3.00");
}

// The link is saved with the state but is no parameter: each switch of it asks
// the host to read the plug-in again, which marks its session changed.
TEST_F(EditorInHost, LinkSwitchTellsTheHostTheStateChanged)
{
    dismissAboutPage();
    for (const char* saved : {"ParamLock=\"0\"", "ParamLock=\"1\""})
    {
        takeHostLog();
        xdotool("mousemove " + at(45, 24) + " click 1");
        idle(300);
        const auto log = takeHostLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "display"), 1) << saved;
        EXPECT_NE(savedText().find(saved), std::string::npos) << saved;
    }
}

// A tooltip opens beside the pointer and never over the control it belongs to.
// The timbre box's opened over the box's right end, where a click was then
// lost (JUCE gives no component a click where a window of its own lies in
// front), and "3" typed after it went nowhere.
TEST_F(EditorInHost, TooltipLeavesItsControlFree)
{
    dismissAboutPage();
    const struct
    {
        const char* control;
        int x, y, width, height;
        int pointerX, pointerY;
    } cases[] = {
        {"timbre box", 502, 12, 66, 24, 506, 16},
        {"timbre slider", 86, 12, 408, 24, 480, 18},
        {"input menu", 502, 44, 66, 36, 506, 48},
        {"pitch box", 12, 455, 66, 24, 16, 470},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.control);
        xdotool("mousemove " + at(300, 250));
        xdotool("mousemove " + at(c.pointerX, c.pointerY));
        idle(1500);
        const XRectangle tip = host.tooltipArea();
        ASSERT_GT(tip.width, 0) << "no tooltip shown";
        int ox = 0;
        int oy = 0;
        host.origin(ox, oy);
        const bool apart = tip.x >= ox + c.x + c.width || tip.x + tip.width <= ox + c.x || tip.y >= oy + c.y + c.height ||
                           tip.y + tip.height <= oy + c.y;
        EXPECT_TRUE(apart) << "tooltip at " << tip.x - ox << "," << tip.y - oy << " " << tip.width << "x" << tip.height;
    }
}

// A click on the timbre box's right end, where its tooltip used to lie, that
// comes before the host's next idle call: the editor sees the pointer get
// there and the click together.
TEST_F(EditorInHost, ThreeTypedAfterAClickBesideThePointersTooltip)
{
    dismissAboutPage();
    xdotool("mousemove " + at(506, 16));
    idle(1500);
    ASSERT_GT(host.tooltipArea().width, 0) << "no tooltip shown";
    xdotool("mousemove " + at(545, 30) + " sleep 0.05 click 1");
    xdotool("type -- 3");
    xdotool("key Return");
    EXPECT_EQ(effect->getParameter(effect, 1), 0.625f);
}
} // namespace
