// The notification panel on its own: geometry for one, two and many rows, the rows' icons,
// separators and hover, links, and closing after its clicks.

#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/Notification.h"
#include "framework/ui/NotificationWindow.h"
#include "resources/EmbeddedData.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PixelProbe.h"
#include "ui/WebLinksTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using halvex::NotificationList;
using halvex::NotificationWindow;
using tolvane::test::alphaAt;
using tolvane::test::makeMouseEvent;

const juce::String accountPage = halvex::NotificationFormat::accountPage;

class NotificationWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editorArea.setLookAndFeel (&lookAndFeel);
        editorArea.setSize (1030, 500);
        editorArea.addChildComponent (panel);
        panel.setBounds (editorArea.getLocalBounds());
        panel.setAnchorPoint (1000, 40);
    }

    void TearDown() override { editorArea.setLookAndFeel (nullptr); }

    void fill (int rows)
    {
        panel.clearEntries();

        for (int i = 0; i < rows; ++i)
            panel.addEntry ("Title " + juce::String (i), "Text " + juce::String (i), "#", "news");
    }

    NotificationList::NotificationEntry& row (int index)
    {
        auto* entry = panel.entryList.getEntry (index);
        EXPECT_NE (entry, nullptr);
        return *entry;
    }

    static void click (juce::Component& component)
    {
        component.mouseDown (makeMouseEvent (component, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    }

    /** Columns along one row of the panel's own painting that the panel covers (the dimming
        alone is lighter). */
    int drawnPanelWidth()
    {
        const auto image = tolvane::test::paintOf (panel);
        const int y = panel.panelY + 30;
        int columns = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) > 0.7f)
                ++columns;

        return columns;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    halvex::HalvexLookAndFeel lookAndFeel;
    juce::Component editorArea;
    NotificationWindow panel { 300 };
};

TEST_F (NotificationWindowTest, HangsUnderItsAnchorAndStartsHidden)
{
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_EQ (panel.panelX, 700);
    EXPECT_EQ (panel.panelY, 64);

    panel.setAnchorPoint (917, 19);
    EXPECT_EQ (panel.panelX, 617);
    EXPECT_EQ (panel.panelY, 43);
    EXPECT_EQ (panel.listViewport.getBounds(), juce::Rectangle<int> (621, 47, 294, panel.panelHeight - 8));
}

TEST_F (NotificationWindowTest, PanelSizeFollowsTheNumberOfRows)
{
    struct Case { int rows; int height; int widthAdjust; bool scrollBar; int drawnWidth; };

    for (const auto c : { Case { 0, 66, -10, false, 289 }, Case { 1, 66, -10, false, 289 }, Case { 2, 130, -10, false, 289 },
                          Case { 3, 130, 0, true, 299 }, Case { 7, 130, 0, true, 299 } })
    {
        fill (c.rows);
        panel.showPanel (1);

        EXPECT_TRUE (panel.isVisible()) << c.rows;
        EXPECT_EQ (panel.panelHeight, c.height) << c.rows;
        EXPECT_EQ (panel.widthAdjust, c.widthAdjust) << c.rows;
        EXPECT_EQ (panel.getPanelArea(), juce::Rectangle<float> (700.5f, 64.5f, (float) c.drawnWidth, (float) c.height - 1.0f))
            << c.rows;
        EXPECT_NEAR (drawnPanelWidth(), c.drawnWidth, 1) << c.rows;

        auto& viewport = panel.listViewport;
        EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (704, 68, 294, c.height - 8)) << c.rows;
        EXPECT_EQ (viewport.getViewedComponent(), &panel.entryList);
        EXPECT_EQ (panel.entryList.getWidth(), 282) << c.rows;
        EXPECT_EQ (panel.entryList.getHeight(), 64 * c.rows) << c.rows;
        EXPECT_EQ (viewport.isVerticalScrollBarShown(), c.scrollBar) << c.rows;
        EXPECT_FALSE (viewport.isHorizontalScrollBarShown()) << c.rows;
        EXPECT_EQ (viewport.getScrollBarThickness(), 12) << c.rows;

        // Without a scroll bar the wheel does not scroll the list either.
        viewport.setViewPosition (0, 0);
        viewport.mouseWheelMove (makeMouseEvent (viewport, { 50.0f, 20.0f }, {}), { 0.0f, -1.0f, false, false, false });
        EXPECT_EQ (viewport.getViewPositionY() > 0, c.rows > 2) << c.rows;

        panel.setVisible (false);
    }
}

TEST_F (NotificationWindowTest, DimsTheEditorAndDrawsALightPanel)
{
    fill (1);
    panel.showPanel (1);
    const auto image = tolvane::test::paintOf (panel);

    const auto dimmed = image.getPixelAt (100, 300);
    EXPECT_NEAR (dimmed.getAlpha(), 0x73, 1);
    EXPECT_EQ (dimmed.getRed(), 0);

    // Panel over the dimming: 0.95 of the panel colour, nearly opaque.
    const auto inPanel = image.getPixelAt (850, 66);
    EXPECT_NEAR (inPanel.getFloatAlpha(), 0.95f + 0.45f * 0.05f, 0.01f);
    EXPECT_NEAR (inPanel.getRed(), 0xd2 * 0.95 / (0.95 + 0.45 * 0.05), 2.0);
    EXPECT_EQ (inPanel.getRed(), inPanel.getBlue());
}

TEST_F (NotificationWindowTest, RowsStackWithASeparatorUnderAllButTheLast)
{
    fill (3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (0, 64 * i, 282, 64)) << i;
        EXPECT_EQ (row (i).isLast, i == 2) << i;
        EXPECT_TRUE (row (i).isVisible());

        const auto image = tolvane::test::paintOf (row (i));
        const float separator = tolvane::test::columnCoverage (image, 200, 58, 64);
        EXPECT_EQ (separator > 0.5f, i != 2) << i;

        if (i != 2)
        {
            const auto line = tolvane::test::opaqueColourAt (image, 200, 61);
            EXPECT_NEAR (line.getRed(), 0x20, 1);
            EXPECT_EQ (line.getRed(), line.getBlue());
        }
    }

    // Each opening rebuilds the rows: none are left from before.
    fill (1);
    EXPECT_EQ (panel.entryList.getNumEntries(), 1);
    EXPECT_TRUE (row (0).isLast);
    EXPECT_EQ (panel.entryList.getNumChildComponents(), 1);
}

TEST_F (NotificationWindowTest, HoveringARowFillsItWithTheMenuHighlight)
{
    fill (2);
    auto& entry = row (0);
    const juce::Point<int> probe (270, 30);

    EXPECT_EQ (alphaAt (tolvane::test::paintOf (entry), probe.x, probe.y), 0.0f);

    entry.mouseEnter (makeMouseEvent (entry, probe.toFloat(), {}));
    const auto expected = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f);
    const auto hovered = tolvane::test::paintOf (entry).getPixelAt (probe.x, probe.y);
    EXPECT_NEAR (hovered.getFloatAlpha(), 0.95f, 0.01f);
    EXPECT_NEAR (hovered.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (hovered.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (hovered.getBlue(), expected.getBlue(), 2);
    EXPECT_EQ (alphaAt (tolvane::test::paintOf (entry), probe.x, 58), 0.0f) << "the highlight stops 6 px above the row's end";

    entry.mouseExit (makeMouseEvent (entry, probe.toFloat(), {}));
    EXPECT_EQ (alphaAt (tolvane::test::paintOf (entry), probe.x, probe.y), 0.0f);
}

TEST_F (NotificationWindowTest, TheIconFollowsTheType)
{
    // The embedded icons, drawn the way a row draws its icon.
    const auto render = [] (juce::Drawable& icon)
    {
        juce::Component holder;
        holder.setSize (20, 20);
        holder.addAndMakeVisible (icon);
        icon.setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
        icon.replaceColour (juce::Colours::black, juce::Colour (0xff202020));
        auto image = holder.createComponentSnapshot (holder.getLocalBounds(), false);
        holder.removeChildComponent (&icon);
        return image;
    };

    const auto reference = [&] (const char* data, int size)
    {
        auto icon = juce::Drawable::createFromImageData (data, (size_t) size);
        return render (*icon);
    };

    const std::map<juce::String, juce::Image> icons {
        { "download", reference (EmbeddedData::download_svg, EmbeddedData::download_svgSize) },
        { "meh-blank", reference (EmbeddedData::mehblank_svg, EmbeddedData::mehblank_svgSize) },
        { "newspaper", reference (EmbeddedData::newspaper_svg, EmbeddedData::newspaper_svgSize) },
    };

    const auto difference = [] (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                sum += std::abs (a.getPixelAt (x, y).getFloatAlpha() - b.getPixelAt (x, y).getFloatAlpha());
        return sum;
    };

    struct Case { const char* type; const char* icon; };

    for (const auto c : { Case { "update", "download" }, Case { "Update,unread", "download" },
                          Case { "news,UPDATE", "download" }, Case { "placeholder", "meh-blank" },
                          Case { "PlaceHolder", "meh-blank" }, Case { "update,placeholder", "download" },
                          Case { "news", "newspaper" }, Case { "", "newspaper" }, Case { "upd ate", "newspaper" } })
    {
        panel.clearEntries();
        panel.addEntry ("Title", "Text", "#", c.type);
        auto& entry = row (0);
        ASSERT_NE (entry.icon, nullptr) << c.type;
        EXPECT_EQ (entry.icon->getParentComponent(), &entry);
        EXPECT_TRUE (entry.icon->isVisible());

        const auto shown = entry.createComponentSnapshot ({ 0, 0, 20, 20 }, false);
        juce::String nearest;
        double best = 1.0e9;

        for (const auto& [name, image] : icons)
        {
            const auto d = difference (shown, image);
            if (d < best)
            {
                best = d;
                nearest = name;
            }
        }

        EXPECT_EQ (nearest, juce::String (c.icon)) << c.type;
        EXPECT_LT (best, 1.0) << c.type;
    }
}

TEST_F (NotificationWindowTest, ARowWithAPlainWebLinkOpensItAndKeepsThePanel)
{
    tolvane::test::RecordingWebLinkLauncher browser;
    const halvex::ScopedWebLinkLauncher useIt (browser);

    const juce::StringArray links { accountPage, "#", "", "https://www.marrowkind.com/$(touch pwned)",
                                    "javascript:alert(1)", "file:///etc/passwd", "--help" };

    panel.clearEntries();
    for (const auto& link : links)
        panel.addEntry ("Title", "Text", link, "news");

    panel.showPanel (1);

    for (int i = 0; i < links.size(); ++i)
    {
        const bool opens = i == 0;
        EXPECT_EQ (row (i).getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), i == 0 || i > 2)
            << links[i];
        click (row (i));
        EXPECT_EQ (browser.opened.size(), 1) << links[i];
        EXPECT_EQ (browser.opened[0], opens ? accountPage : browser.opened[0]);
    }

    EXPECT_EQ (browser.opened, juce::StringArray (accountPage)) << "only the plain web link reached the browser";
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.clickCount, 0) << "clicks on rows do not count towards closing";
}

TEST_F (NotificationWindowTest, ClicksBesideTheRowsCloseItAfterTheLimit)
{
    fill (1);

    const auto showFully = [this] (int limit)
    {
        panel.showPanel (limit);
        return tolvane::test::pumpMessagesUntil ([this] { return panel.getAlpha() == 1.0f; }, 3000);
    };

    for (const int limit : { 1, 2, 3 })
    {
        ASSERT_TRUE (showFully (limit));
        EXPECT_EQ (panel.clickCount, 0);

        for (int i = 1; i <= limit; ++i)
        {
            EXPECT_TRUE (panel.isVisible()) << limit;
            click (panel);
        }

        EXPECT_FALSE (panel.isVisible()) << limit;
    }

    // While it is still transparent (its fade-in not begun), a click does not close it.
    panel.showPanel (1);
    EXPECT_EQ (panel.getAlpha(), 0.0f);
    click (panel);
    EXPECT_TRUE (panel.isVisible());

    ASSERT_TRUE (showFully (1));
    click (panel);
    EXPECT_FALSE (panel.isVisible());
}
} // namespace
