// Switches in a real X window, embedded as a host embeds the editor, under the tests' window
// manager and clicked with XTest: the click's events reach JUCE late, as they do when the
// editor's thread lags.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>

#include "framework/parameters/HalvexParameterBool.h"
#include "framework/ui/controls/HalvexButton.h"
#include "support/MessagePump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlibint.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace
{
using tolvane::test::generousWaitMs;
using tolvane::test::pumpMessagesUntil;

juce::Image makeImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** The host's side: its own connection, a top-level window that the window manager frames, and
    the pointer, moved and pressed through XTest. Every step waits until the server has done it. */
class HostDisplay
{
public:
    HostDisplay() : display (XOpenDisplay (nullptr)) {}

    ~HostDisplay()
    {
        if (display == nullptr)
            return;

        if (window != 0)
            XDestroyWindow (display, window);

        XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    ::Window openWindow (int width, int height)
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 100, 100, (unsigned int) width,
                                      (unsigned int) height, 0, 0, 0);
        XStoreName (display, window, "host");
        XMapRaised (display, window);
        XSync (display, False);
        return window;
    }

    /** The window manager has put the window into a frame of its own, and it shows. */
    bool isFramedAndShown() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        XWindowAttributes attributes {};
        return parent != root && XGetWindowAttributes (display, window, &attributes) != 0
               && attributes.map_state == IsViewable;
    }

    juce::Point<int> positionOnScreen() const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y };
    }

    void moveTo (juce::Point<int> screenPosition)
    {
        XTestFakeMotionEvent (display, DefaultScreen (display), screenPosition.x, screenPosition.y, CurrentTime);
        XSync (display, False);
    }

    void setLeftButton (bool pressed)
    {
        XTestFakeButtonEvent (display, 1, pressed ? True : False, CurrentTime);
        XSync (display, False);
    }

private:
    Display* display;
    ::Window window = 0;
};

/** JUCE's connection, held still: the test reads what the server has sent it without letting
    JUCE handle any of it, and later has JUCE handle all of it at once. */
struct JuceConnection
{
    static Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    /** The events the server has sent JUCE so far that JUCE has not handled yet, in order. */
    static std::vector<XEvent> waitingEvents()
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display(), False);
        std::vector<XEvent> events;

        for (auto* queued = display()->head; queued != nullptr; queued = queued->next)
            events.push_back (queued->event);

        return events;
    }

    /** Waits, without handling anything, until an event of the type is waiting. */
    static bool waitFor (int type)
    {
        return waitWithoutHandling ([type]
        {
            const auto events = waitingEvents();
            return std::any_of (events.begin(), events.end(), [type] (const XEvent& e) { return e.type == type; });
        });
    }

    /** Runs JUCE's X event handler, which handles every waiting event in one go. The events
        already sit in Xlib's queue, so polling the connection would not report them. */
    static void handleWaitingEvents()
    {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display()));
    }

private:
    static bool waitWithoutHandling (const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousWaitMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }
};

/** Whether the events hold a motion, then the pointer's return from the window manager's grab,
    then a press: the order in which a late JUCE meets a click that the window manager saw first. */
bool crossingLiesBetweenMotionAndPress (const std::vector<XEvent>& events)
{
    const auto motion = std::find_if (events.begin(), events.end(), [] (const XEvent& e) { return e.type == MotionNotify; });
    const auto ungrab = std::find_if (motion, events.end(), [] (const XEvent& e)
                                      { return e.type == EnterNotify && e.xcrossing.mode == NotifyUngrab; });
    return ungrab != events.end() && std::any_of (ungrab, events.end(), [] (const XEvent& e) { return e.type == ButtonPress; });
}

/** Counts a switch's presses and releases, and can act as the pointer enters it. */
struct SwitchMouse : juce::MouseListener
{
    void mouseEnter (const juce::MouseEvent&) override
    {
        if (onEnter != nullptr)
            std::exchange (onEnter, nullptr)();
    }

    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    bool clickEnded() const { return releases > 0 && releases == presses; }

    std::function<void()> onEnter;
    int presses = 0, releases = 0;
};

struct ParameterChanges : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? starts : ends); }

    std::vector<float> values;
    int starts = 0, ends = 0;
};

/** A switch bound to its parameter as the editor binds it: the click reaches the listener,
    which writes the parameter inside a change gesture. */
struct BoundSwitch : juce::Button::Listener
{
    BoundSwitch (juce::Component& parent, int x, int y)
    {
        parent.addAndMakeVisible (button);
        button.initParameterToggle (&parameter, makeImage (juce::Colours::blue), makeImage (juce::Colours::orange), x, y);
        button.addListener (this);
        button.addMouseListener (&mouse, false);
        parameter.addListener (&changes);
    }

    ~BoundSwitch() override { parameter.removeListener (&changes); }

    void buttonClicked (juce::Button*) override
    {
        ++clicks;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (button.getToggleState() ? 1.0f : 0.0f);
        parameter.endChangeGesture();
    }

    halvex::HalvexParameterBool parameter { { "Switch", 1 }, false, {}, { "off", "on" } };
    halvex::HalvexButton button;
    SwitchMouse mouse;
    ParameterChanges changes;
    int clicks = 0;
};

class HalvexButtonWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv ("DISPLAY");

        if (name == nullptr || *name == '\0')
            GTEST_SKIP() << "no X display";

        ASSERT_TRUE (host.isOpen());
        editor.setSize (240, 120);
        const auto hostWindow = host.openWindow (editor.getWidth(), editor.getHeight());

        // The window manager's click grab on the host's window is what puts crossing events
        // between a click's motion and its press: the window has to be managed first.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return host.isFramedAndShown(); }, generousWaitMs))
            << "the window manager did not frame the host's window";

        editor.addToDesktop (0, reinterpret_cast<void*> (hostWindow));
        editor.setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor.isShowing(); }, generousWaitMs));
    }

    void TearDown() override { editor.removeFromDesktop(); }

    /** The switch's centre on the screen. The editor fills the host's window; JUCE learns where
        that window lies only from the events it handles. */
    juce::Point<int> centreOnScreen (const BoundSwitch& target) const
    {
        return host.positionOnScreen() + target.button.getBounds().getCentre();
    }

    /** A click that JUCE handles step by step. */
    void clickInTime (BoundSwitch& target)
    {
        host.moveTo (centreOnScreen (target));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return target.button.isMouseOver(); }, generousWaitMs));
        host.setLeftButton (true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return target.mouse.presses > 0; }, generousWaitMs));
        host.setLeftButton (false);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return target.mouse.clickEnded(); }, generousWaitMs));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    HostDisplay host;
    juce::Component editor;
    BoundSwitch first { editor, 30, 45 };
    BoundSwitch second { editor, 150, 45 };
};

TEST_F (HalvexButtonWindowTest, OneClickTogglesOnceWhenItsReleaseComesWhileTheEditorLags)
{
    // A click on the neighbouring switch, handled in time; the pointer stays there. Had the
    // switch read the pointer's state from the server in real time, JUCE would now take the
    // buttons from the server again at its next motion event, ahead of the events queued
    // behind that motion.
    clickInTime (first);
    ASSERT_EQ (first.clicks, 1);

    // The next click reaches the server while the editor is busy: its motion onto the switch
    // and its press wait for JUCE, with the window manager's grab and ungrab of the pointer
    // between them (the window manager takes every press on its windows first).
    host.moveTo (centreOnScreen (second));
    host.setLeftButton (true);
    ASSERT_TRUE (JuceConnection::waitFor (ButtonPress)) << "the window manager never let the press through";
    ASSERT_TRUE (crossingLiesBetweenMotionAndPress (JuceConnection::waitingEvents()));

    // JUCE handles it all at once, and the release reaches the server while it handles the
    // motion: the press the motion finds on the server would end at the crossing, and the
    // queued press would then toggle the switch back.
    second.mouse.onEnter = [this] { host.setLeftButton (false); };
    JuceConnection::handleWaitingEvents();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return second.mouse.clickEnded(); }, generousWaitMs));

    EXPECT_EQ (second.mouse.presses, 1);
    EXPECT_EQ (second.clicks, 1);
    EXPECT_EQ (second.changes.values, std::vector<float> { 1.0f });
    EXPECT_EQ (second.changes.starts, 1);
    EXPECT_EQ (second.changes.ends, 1);
    EXPECT_TRUE (second.parameter.get());
    EXPECT_EQ (first.clicks, 1);
}
} // namespace
