/*
 * Tests the main panel that the editor's window builds. It checks where each knob, switch, button,
 * box, caption and helper component sits, what artwork and parameter each carries, which lists
 * each joins and in what order, and how the panel looks in different processor states. Each test
 * starts from the window supplied by PanelTest. A test that needs another starting state resets
 * the editor, changes the processor, and builds a new editor, so the new window is made from that
 * state. Two tests open the model lists as popups and read pixels of snapshots to find the scroll
 * strips; they skip when nothing can be shown on the desktop.
 */
#include "framework/ui/MenuScrollZoneCover.h"
#include "ui/ControlTestSupport.h"
#include "ui/PanelTestSupport.h"
#include "ui/PixelProbe.h"

namespace
{
using tolvane::test::PanelTest;
using Rect = juce::Rectangle<int>;

class MainPanelLayout : public PanelTest
{
protected:
    // A knob without a parameter reads "-", so describePanel can still list it.
    static juce::String parameterName (const halvex::HalvexKnob* knob)
    {
        return knob->parameter != nullptr ? knob->parameter->getName (50) : juce::String ("-");
    }

    /** Everything a run of the panel lays out: controls, lists, captions, and the window's children. */
    juce::StringArray describePanel()
    {
        // Each line joins a component's kind, identity and bounds, so two descriptions match only
        // if the same components sit at the same places in the same list order.
        auto& w = window();
        juce::StringArray lines;

        for (auto* knob : w.knobList)
            lines.add ("knob " + parameterName (knob) + " " + knob->getBounds().toString() + " lock " + knob->lockIcon.getBounds().toString());

        for (auto* button : w.switchList)
            lines.add ("switch " + (button->parameter != nullptr ? button->parameter->getName (50) : juce::String()) + " "
                       + button->getBounds().toString());

        for (auto* box : w.boxList)
            lines.add ("box " + box->getName() + " " + box->getBounds().toString() + " items " + juce::String (box->getNumItems()));

        for (auto* labels : { &w.captionLabels, &w.smallCaptionLabels, &w.optionLabels, &w.sectionLabels })
            for (auto* label : *labels)
                lines.add ("label '" + label->getText() + "' " + label->getBounds().toString());

        for (auto* component : w.editPanelComponents)
            lines.add ("edit " + component->getBounds().toString() + (component->isVisible() ? " shown" : " hidden"));

        for (auto* component : w.mainPanelComponents)
            lines.add ("main " + component->getBounds().toString() + (component->isVisible() ? " shown" : " hidden"));

        // The child count catches a rebuild that adds children to the window without adding them
        // to any list.
        lines.add ("children " + juce::String (w.getNumChildComponents()));
        return lines;
    }
};

TEST_F (MainPanelLayout, EveryKnobHasItsParameterArtworkAndPlace)
{
    // index is the slot in w.knobs, image is the slot in uiImages of the expected filmstrip, and
    // bounds are the knob's bounds in the window.
    struct Row { int index; const char* parameter; int image; Rect bounds; };

    // In the order the knobs enter knobList.
    const Row rows[] {
        { 0, "Input", 3, { 47, 269, 66, 66 } },           { 2, "Input HP", 7, { 45, 200, 100, 22 } },
        { 1, "Input LP", 6, { 139, 200, 100, 22 } },      { 3, "Drive", 3, { 169, 269, 66, 66 } },
        { 17, "Dry", 3, { 47, 385, 66, 66 } },            { 16, "Wet", 3, { 169, 385, 66, 66 } },
        { 4, "Pre-Delay", 3, { 280, 385, 66, 66 } },      { 5, "Stereo Width", 3, { 387, 385, 66, 66 } },
        { 6, "Emphasis", 3, { 494, 385, 66, 66 } },       { 7, "Compress", 3, { 601, 385, 66, 66 } },
        { 8, "Noise", 8, { 541, 289, 30, 30 } },          { 18, "IR Pitch", 8, { 300, 301, 30, 30 } },
        { 19, "IR Start", 8, { 351, 301, 30, 30 } },      { 20, "IR End", 8, { 396, 301, 30, 30 } },
        { 21, "IR Fade In", 8, { 448, 301, 30, 30 } },    { 22, "IR Fade In Curve", 9, { 510, 305, 24, 24 } },
        { 23, "IR Fade Out", 8, { 560, 301, 30, 30 } },   { 24, "IR Fade Out Curve", 9, { 622, 305, 24, 24 } },
        { 10, "Bass Frequency", 4, { 712, 243, 48, 48 } }, { 9, "Bass Gain", 5, { 710, 332, 54, 54 } },
        { 12, "Mid Frequency", 4, { 789, 243, 48, 48 } }, { 13, "Mid Q", 4, { 857, 243, 48, 48 } },
        { 11, "Mid Gain", 5, { 821, 332, 54, 54 } },      { 15, "Treble Frequency", 4, { 934, 243, 48, 48 } },
        { 14, "Treble Gain", 5, { 933, 332, 54, 54 } },
    };

    auto& w = window();
    // Exactly the 25 rows below; w.knobs[25], the meter, is kept out of the list.
    ASSERT_EQ (w.knobList.size(), 25);

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        auto* knob = w.knobList[(int) i];
        SCOPED_TRACE (row.parameter);

        // List order is not slot order: the second entry is knobs[2], "Input HP".
        EXPECT_EQ (knob, &w.knobs[(size_t) row.index]);
        EXPECT_EQ (parameterName (knob), row.parameter);
        EXPECT_EQ (knob->filmstrip, processor.sharedData->uiImages[(size_t) row.image]);
        EXPECT_EQ (knob->numFrames, 129);
        EXPECT_EQ (knob->getBounds(), row.bounds);
        EXPECT_EQ (knob->getParentComponent(), &w);
        EXPECT_EQ (knob->lockIcon.getParentComponent(), &w);
        // The lock icon is 13 by 13, inset 2 from the knob's top left: Input at (47, 269) puts it
        // at (49, 271).
        EXPECT_EQ (knob->lockIcon.getBounds(), Rect (row.bounds.getX() + 2, row.bounds.getY() + 2, 13, 13));
        EXPECT_EQ (knob->bubbleStyle, halvex::HalvexKnob::valueBubbleStyle);
        EXPECT_EQ (knob->bubbleHost, &w);
        EXPECT_FALSE (knob->caption.isVisible());
        EXPECT_TRUE (knob->lockEnabled);

        // By the rows, slots 18 and up are the IR knobs, from IR Pitch to IR Fade Out Curve. They
        // start random-locked and cannot drop that lock. They, and Noise in slot 8, use a 50-pixel
        // edit bubble; every other knob has -1.
        const bool editKnob = row.index >= 18;
        EXPECT_EQ (knob->randomLockEnabled, ! editKnob) << "the randomizer never touches the edits";
        EXPECT_EQ (knob->randomLocked, editKnob);
        EXPECT_EQ (knob->editBubbleWidth, editKnob || row.index == 8 ? 50 : -1);
    }

    // Slots 1 and 2 are the 100 by 22 bandwidth sliders; the rest are rotary.
    EXPECT_EQ (w.knobs[2].getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (w.knobs[1].getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (w.knobs[0].getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    // The meter: no parameter, no offers, no clicks.
    const auto& meter = w.knobs[25];
    EXPECT_FALSE (w.knobList.contains (&w.knobs[25]));
    EXPECT_EQ (meter.parameter, nullptr);
    EXPECT_EQ (meter.getBounds(), Rect (47, 71, 190, 108));
    EXPECT_EQ (meter.bubbleStyle, halvex::HalvexKnob::plainStyle);
    EXPECT_FALSE (meter.isEnabled());
    EXPECT_FALSE (meter.lockEnabled);
    // Both flags start true, so a false result shows that getInterceptsMouseClicks wrote it.
    bool clicksSelf = true, clicksChildren = true;
    meter.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
}

TEST_F (MainPanelLayout, SwitchesButtonsAndBoxesSitWhereThePanelPutsThem)
{
    auto& w = window();
    const auto& p = processor;

    // off and on are uiImages slots for the normal and down images.
    struct SwitchRow { const halvex::HalvexButton* button; const halvex::HalvexParameterBool* parameter; int off, on; Rect bounds; };
    const SwitchRow switches[] {
        { &w.buttons[1], p.decay, 13, 12, { 315, 299, 39, 21 } },
        { &w.buttons[0], p.hq, 13, 12, { 388, 299, 39, 21 } },
        { &w.buttons[2], p.phaseInvert, 13, 12, { 462, 299, 39, 21 } },
        { &w.buttons[3], p.noiseEnvelopeSwitch, 13, 12, { 609, 299, 39, 21 } },
        { &w.buttons[5], p.eqEnable, 11, 10, { 742, 440, 39, 22 } },
        { &w.buttons[4], p.eqMode, 11, 10, { 828, 440, 39, 22 } },
        { &w.buttons[10], p.softClip, 11, 10, { 915, 440, 39, 22 } },
    };

    // The top bar's power switch, when it is there, comes first.
    const int first = w.switchList.size() - (int) std::size (switches);
    // first is the switch count minus the seven rows, so it must be 0 (no power switch) or 1.
    ASSERT_GE (first, 0);
    EXPECT_LE (first, 1);

    for (size_t i = 0; i < std::size (switches); ++i)
    {
        const auto& row = switches[i];
        SCOPED_TRACE (row.parameter->getName (50));
        // The seven switches fill the last slots of switchList in this order.
        EXPECT_EQ (w.switchList[first + (int) i], row.button);
        EXPECT_EQ (row.button->parameter, row.parameter);
        EXPECT_EQ (row.button->getBounds(), row.bounds);
        EXPECT_EQ (row.button->getNormalImage(), processor.sharedData->uiImages[(size_t) row.off]);
        EXPECT_EQ (row.button->getDownImage(), processor.sharedData->uiImages[(size_t) row.on]);
        EXPECT_EQ (row.button->lockIcon.getBounds(), Rect (row.bounds.getX() + 2, row.bounds.getY() + 2, 13, 13));
        EXPECT_TRUE (row.button->lockEnabled);
    }

    struct ButtonRow { int index; int off, on; Rect bounds; };
    // Buttons 6 to 9 carry no parameter and are kept out of switchList.
    for (const auto& row : { ButtonRow { 8, 21, 20, { 350, 76, 23, 23 } }, ButtonRow { 9, 23, 22, { 579, 76, 23, 23 } },
                             ButtonRow { 6, 15, 14, { 635, 76, 23, 23 } }, ButtonRow { 7, 17, 16, { 292, 76, 23, 23 } } })
    {
        const auto& button = w.buttons[(size_t) row.index];
        SCOPED_TRACE (row.index);
        EXPECT_EQ (button.parameter, nullptr);
        EXPECT_FALSE (w.switchList.contains (&w.buttons[(size_t) row.index]));
        EXPECT_EQ (button.getBounds(), row.bounds);
        EXPECT_EQ (button.getNormalImage(), processor.sharedData->uiImages[(size_t) row.off]);
        EXPECT_EQ (button.getDownImage(), processor.sharedData->uiImages[(size_t) row.on]);
    }

    ASSERT_EQ (w.boxList.size(), 2);
    EXPECT_EQ (w.boxList[0], &w.pictureBox);
    EXPECT_EQ (w.boxList[1], &w.modelListBox);
    EXPECT_EQ (w.pictureBox.getBounds(), Rect (288, 103, 375, 170));
    // Given directly, unlike the 2-pixel inset from the bounds that knobs and switches use.
    EXPECT_EQ (w.pictureBox.lockIcon.getBounds(), Rect (10, 35, 13, 13));
    EXPECT_TRUE (w.pictureBox.pictureMode);
    EXPECT_TRUE (w.pictureBox.hoverArrows);
    EXPECT_TRUE (w.pictureBox.threeZoneClicks);
    EXPECT_EQ (w.pictureBox.arrowSize, 45);
    EXPECT_EQ (w.pictureBox.arrowInset, -2);
    EXPECT_TRUE (w.pictureBox.lockEnabled);
    EXPECT_EQ (w.modelListBox.getBounds(), Rect (365, 75, 220, 25));
    EXPECT_EQ (w.modelListBox.getName(), "SpringType");
    EXPECT_FALSE (w.modelListBox.pictureMode);
    EXPECT_FALSE (w.modelListBox.lockEnabled) << "the picture box holds the lock of Spring Type";
    EXPECT_FALSE (w.modelListBox.randomLockEnabled);
    EXPECT_TRUE (w.modelListBox.randomLocked);

    struct OtherRow { const juce::Component* component; Rect bounds; };
    // Each helper must be a direct child of the window at exactly these bounds.
    for (const auto& row : { OtherRow { &w.bandwidthMarker, { 140, 202, 3, 18 } }, OtherRow { &w.inputBandwidthLink, { 77, 235, 25, 21 } },
                             OtherRow { &w.loadingProgress, { 390, 56, 169, 8 } }, OtherRow { &w.disabledOverlay, { 288, 103, 375, 167 } },
                             OtherRow { &w.noiseEnvelopeLink, { 579, 327, 30, 9 } }, OtherRow { &w.pitchSeparator, { 336, 303, 6, 45 } },
                             OtherRow { &w.endSeparator, { 432, 303, 6, 45 } }, OtherRow { &w.fadeInCurveLink, { 483, 339, 21, 9 } },
                             OtherRow { &w.fadeOutCurveLink, { 599, 339, 17, 9 } }, OtherRow { &w.lengthLabel, { 304, 270, 346, 25 } },
                             OtherRow { &w.filterGraphLines, { 714, 73, 268, 128 } }, OtherRow { &w.filterGraph, { 714, 74, 268, 126 } },
                             OtherRow { &w.filterGraphNumbers, { 714, 73, 268, 128 } } })
    {
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.bounds.toString();
        EXPECT_EQ (row.component->getParentComponent(), &w);
    }

    EXPECT_EQ (w.bandwidthMarker.getImage(), processor.sharedData->uiImages[24]);
    // Later children are drawn in front, so the lines lie under the graph and the numbers over it.
    EXPECT_LT (w.getIndexOfChildComponent (&w.filterGraphLines), w.getIndexOfChildComponent (&w.filterGraph));
    EXPECT_LT (w.getIndexOfChildComponent (&w.filterGraph), w.getIndexOfChildComponent (&w.filterGraphNumbers));
    // The 270 points must exist when the panel is built, not only after a paint.
    EXPECT_EQ (w.filterGraph.curve.size(), 270u) << "the curve is there before the graph is first drawn";
}

TEST_F (MainPanelLayout, BothBoxesListTheModelsInTheirOwnOrderThenNone)
{
    auto& w = window();
    const auto& shared = *processor.sharedData;
    // Model slots in list order; item i has id order[i] + 1, so item 1 is model 8 with id 9.
    const int order[] { 0, 8, 17, 18, 1, 12, 13, 9, 20, 21, 16, 19, 22, 2, 3, 14, 15, 11, 4, 5, 6, 7, 10 };

    for (auto* box : { &w.pictureBox, &w.modelListBox })
    {
        ASSERT_EQ (box->getNumItems(), 24);

        for (int i = 0; i < 23; ++i)
        {
            const auto model = shared.springModels[order[i]];
            EXPECT_EQ (box->getItemId (i), order[i] + 1);
            EXPECT_EQ (box->getItemText (i), model.name + " - " + model.springCountText);
        }

        // The 24th item, "none", has id 30 rather than following the models' ids.
        EXPECT_EQ (box->getItemId (23), 30);
        EXPECT_EQ (box->getItemText (23), "none");
        EXPECT_FALSE (box->skipLastItem) << "stepping reaches none";
    }

    // Images run parallel to the items: images[1] is the picture of model 8, and the "none" item
    // shows uiImages[25].
    ASSERT_EQ (w.pictureBox.images.size(), 24);
    EXPECT_EQ (w.pictureBox.images[1], shared.modelPictures[8]);
    EXPECT_EQ (w.pictureBox.images[23], shared.uiImages[25]);
    EXPECT_TRUE (w.modelListBox.images.isEmpty());
}

TEST_F (MainPanelLayout, ASpringListTallerThanTheWindowShowsThatItScrolls)
{
    if (! showOnDesktop())
        GTEST_SKIP() << "a list places itself within its parent's area on the screen";

    auto& w = window();
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (auto* box : { &w.pictureBox, &w.modelListBox })
    {
        SCOPED_TRACE (box->getName());
        box->showPopup();
        // The popup appears only after messages are pumped, so this waits up to three seconds for
        // it to go modal.
        ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000));

        auto* list = modal.getModalComponent (0);
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getParentComponent(), &w);
        EXPECT_LE (list->getBottom(), w.getHeight()) << "the list is cut to the window";

        // The lower scroll zone, where the list goes on: the menu's panel with a dark chevron
        // in its middle, and no row text cut in half.
        const auto shown = list->createComponentSnapshot (list->getLocalBounds());
        // The lower 24 pixels form the scroll zone. Its chevron is 18 by 10, centred and 7 below
        // the zone's top: on a list 220 wide it spans x 101 to 118.
        const int zoneTop = shown.getHeight() - 24;
        const juce::Rectangle<int> chevron (shown.getWidth() / 2 - 9, zoneTop + 7, 18, 10);
        int darkInChevron = 0, darkElsewhere = 0;

        // The scan skips the zone's top two rows and three columns at each side. Any dark pixel
        // outside the chevron would be row text showing through the zone.
        for (int y = zoneTop + 2; y < shown.getHeight(); ++y)
            for (int x = 3; x < shown.getWidth() - 3; ++x)
                if (shown.getPixelAt (x, y).getBrightness() < 0.5f)
                    ++(chevron.contains (x, y) ? darkInChevron : darkElsewhere);

        EXPECT_GT (darkInChevron, 20);
        EXPECT_EQ (darkElsewhere, 0);

        // Waiting for the popup to close lets the next box open on an empty modal stack.
        list->exitModalState (0);
        ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&modal] { return modal.getNumModalComponents() == 0; }, 3000));
    }
}

TEST_F (MainPanelLayout, NoRowCutByASpringListsScrollStripShowsBesideIt)
{
    if (! showOnDesktop())
        GTEST_SKIP() << "a list places itself within its parent's area on the screen";

    auto& w = window();
    auto& modal = *juce::ModalComponentManager::getInstance();
    constexpr int zone = 24; // the height of a menu's scroll strips

    struct Case
    {
        const char* name;
        halvex::HalvexBox* box;
        bool scrolledToTheEnd;
        bool cutsARow; // where a strip's inner edge is known to cut a row
    };

    // Only the cases marked cutsARow must find a straddling row; in the others, finding none is
    // fine.
    const Case cases[] = {
        { "spring list at the top", &w.modelListBox, false, true },
        { "spring list at the end", &w.modelListBox, true, false },
        { "picture list at the top", &w.pictureBox, false, false },
        { "picture list at the end", &w.pictureBox, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.box->showPopup();
        ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000));
        auto* list = modal.getModalComponent (0);
        ASSERT_NE (list, nullptr);

        // Ten downward wheel steps are taken as enough to reach the end, after which the top strip
        // must show instead of the bottom one.
        if (c.scrolledToTheEnd)
            for (int i = 0; i < 10; ++i)
                list->mouseWheelMove (tolvane::test::makeMouseEvent (*list, list->getLocalBounds().getCentre().toFloat(), {}),
                                      juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });

        const auto shown = list->createComponentSnapshot (list->getLocalBounds());
        const int width = shown.getWidth(), height = shown.getHeight();

        // Rows are clipped to the snapshot but columns are not. The default leftOut is empty,
        // contains no point, and so excludes nothing.
        const auto darkPixels = [&shown] (juce::Rectangle<int> area, juce::Rectangle<int> leftOut = {})
        {
            int count = 0;

            for (int y = juce::jmax (0, area.getY()); y < juce::jmin (shown.getHeight(), area.getBottom()); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += ! leftOut.contains (x, y) && shown.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;

            return count;
        };

        // A strip shows where a chevron lies alone in the zone's panel.
        const auto stripAt = [&] (int zoneTop)
        {
            const juce::Rectangle<int> chevron (width / 2 - 9, zoneTop + 7, 18, 10);
            // A strip counts as shown when its chevron has more than 20 dark pixels and the rest
            // of the zone's inner area has none.
            return darkPixels (chevron) > 20 && darkPixels ({ 3, zoneTop + 2, width - 6, zone - 4 }, chevron) == 0;
        };

        const bool topStrip = stripAt (0);
        const bool bottomStrip = stripAt (height - zone);
        // Only the strip the case expects is asserted; the other one may show as well.
        EXPECT_TRUE (c.scrolledToTheEnd ? topStrip : bottomStrip);
        int cutRows = 0;

        for (auto* row : list->getChildren())
        {
            // The strip covers are children of the list too, but they are not rows.
            if (dynamic_cast<halvex::MenuScrollZoneCover*> (row) != nullptr)
                continue;

            const auto bounds = row->getBounds();
            juce::Range<int> beside;

            // beside is the part of a straddling row outside the strip. A row spanning y 10 to 40
            // under a top strip gives 24 to 40, which is probed for text and, at y 32, for hits.
            if (topStrip && bounds.getY() < zone && bounds.getBottom() > zone)
                beside = { zone, bounds.getBottom() };
            else if (bottomStrip && bounds.getY() < height - zone && bounds.getBottom() > height - zone)
                beside = { bounds.getY(), height - zone };
            else
                continue;

            ++cutRows;
            EXPECT_EQ (darkPixels ({ 3, beside.getStart(), width - 6, beside.getLength() }), 0)
                << "text of a cut row at " << bounds.toString();

            const auto* reached = list->getComponentAt (bounds.getCentreX(), beside.getStart() + beside.getLength() / 2);
            // The visible part of a cut row must neither draw text nor let a click reach the row
            // or its children.
            EXPECT_FALSE (reached == row || row->isParentOf (reached)) << "a hidden row cannot be chosen";
        }

        if (c.cutsARow)
        {
            EXPECT_GT (cutRows, 0) << "the case shows no cut row to probe";
        }

        list->exitModalState (0);
        ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&modal] { return modal.getNumModalComponents() == 0; }, 3000));
    }
}

TEST_F (MainPanelLayout, CaptionsAreMadeInOrderAtTheirPlaces)
{
    struct Caption { const char* text; Rect bounds; };
    const Caption captions[] {
        { "BANDWIDTH", { 41, 230, 200, 12 } }, { "INPUT", { 37, 345, 86, 12 } },    { "DRIVE", { 159, 345, 86, 12 } },
        { "DRY", { 37, 461, 86, 12 } },        { "WET", { 159, 461, 86, 12 } },     { "PRE DELAY", { 265, 461, 96, 12 } },
        { "STEREO WIDTH", { 372, 461, 96, 12 } }, { "EMPHASIS", { 484, 461, 86, 12 } }, { "COMPRESS", { 591, 461, 86, 12 } },
        { "FREQ", { 702, 301, 68, 12 } },      { "GAIN", { 700, 396, 74, 12 } },    { "FREQ", { 779, 301, 68, 12 } },
        { "Q", { 847, 301, 68, 12 } },         { "GAIN", { 811, 396, 74, 12 } },    { "FREQ", { 924, 301, 68, 12 } },
        { "GAIN", { 923, 396, 74, 12 } },
    };
    const Caption smallCaptions[] {
        { "DECAY", { 305, 325, 59, 12 } },   { "PHASE", { 452, 325, 59, 12 } },    { "HQ", { 378, 325, 59, 12 } },
        { "NOISE", { 531, 325, 50, 12 } },   { "ENV", { 599, 325, 59, 12 } },      { "PITCH", { 285, 336, 60, 12 } },
        { "START", { 336, 336, 60, 12 } },   { "END", { 381, 336, 60, 12 } },      { "FADE IN", { 433, 336, 60, 12 } },
        { "CURVE", { 500, 336, 44, 12 } },   { "FADE OUT", { 545, 336, 60, 12 } }, { "CURVE", { 612, 336, 44, 12 } },
        { "ENABLE", { 732, 467, 59, 12 } },  { "MODE", { 818, 467, 59, 12 } },     { "SOFT CLIP", { 905, 467, 59, 12 } },
    };
    // By slot of switchOptionLabels.
    const Caption options[] {
        { "SHORT", { 285, 285, 59, 12 } }, { "LONG", { 324, 285, 59, 12 } },   { " OFF", { 358, 285, 59, 12 } },
        { "ON ", { 397, 285, 59, 12 } },   { " OFF", { 432, 285, 59, 12 } },   { "INVERT", { 471, 285, 59, 12 } },
        { " OFF", { 579, 285, 59, 12 } },  { "ON ", { 618, 285, 59, 12 } },    { " OFF", { 712, 426, 59, 12 } },
        { "ON ", { 751, 426, 59, 12 } },   { " MIX", { 798, 426, 59, 12 } },   { "WET ", { 837, 426, 59, 12 } },
        { " OFF", { 885, 426, 59, 12 } },  { "ON ", { 924, 426, 59, 12 } },
    };
    const Caption sections[] { { "BASS", { 700, 216, 74, 12 } }, { "MID", { 811, 216, 74, 12 } }, { "TREBLE", { 923, 216, 74, 12 } } };

    auto& w = window();
    // A colour of 0 skips the colour check. clickable means both that the label intercepts clicks
    // and that an onClick handler is set.
    const auto check = [&w] (const juce::OwnedArray<HalvexLabel>& labels, const auto& expected, float height, juce::uint32 colour,
                             bool clickable)
    {
        ASSERT_EQ (labels.size(), (int) std::size (expected));

        for (int i = 0; i < labels.size(); ++i)
        {
            const auto* label = labels[i];
            SCOPED_TRACE (label->getText());
            EXPECT_EQ (label->getText(), expected[(size_t) i].text);
            EXPECT_EQ (label->getBounds(), expected[(size_t) i].bounds);
            EXPECT_EQ (label->getParentComponent(), &w);
            EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), height);

            if (colour != 0)
            {
                EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), colour);
            }

            bool self = false, children = false;
            label->getInterceptsMouseClicks (self, children);
            EXPECT_EQ (self, clickable);
            EXPECT_EQ (label->onClick != nullptr, clickable);
        }
    };

    check (w.captionLabels, captions, 14.0f, 0xffd2d2d2, false);
    check (w.smallCaptionLabels, smallCaptions, 12.0f, 0xffd2d2d2, false);
    check (w.sectionLabels, sections, 14.0f, 0xffc0c0c0, false);
    // The option labels are made pair by pair in caption order, which is not slot order.
    Caption optionsInOrder[std::size (options)];
    // Entry i gives the slot of the i-th label made: the PHASE pair (slots 4 and 5) is made before
    // the HQ pair (slots 2 and 3).
    const size_t creationOrder[] { 0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13 };

    for (size_t i = 0; i < std::size (creationOrder); ++i)
        optionsInOrder[i] = options[creationOrder[i]];

    check (w.optionLabels, optionsInOrder, 10.5f, 0, true);
    EXPECT_TRUE (w.sectionLabels[0]->getFont().isBold());

    // switchOptionLabels is indexed by slot, so it is compared with options directly.
    for (size_t slot = 0; slot < std::size (options); ++slot)
    {
        ASSERT_NE (w.switchOptionLabels[slot], nullptr);
        EXPECT_EQ (w.switchOptionLabels[slot]->getText(), options[slot].text) << slot;
        EXPECT_EQ (w.switchOptionLabels[slot]->getBounds(), options[slot].bounds) << slot;
    }
}

TEST_F (MainPanelLayout, ASecondRunLeavesTheSamePanel)
{
    auto& w = window();
    const auto before = describePanel();

    // Two more runs of initUI must reproduce the first build exactly, so the lists must not grow
    // and no child may be added twice.
    w.initUI();
    w.initUI();

    EXPECT_EQ (describePanel(), before);
    EXPECT_EQ (w.knobList.size(), 25);
    EXPECT_EQ (w.boxList.size(), 2);
    EXPECT_EQ (w.editPanelComponents.size(), 20);
    EXPECT_EQ (w.mainPanelComponents.size(), 19);
    // 16 captions, 15 small captions, 14 option labels and 3 section labels make 48.
    EXPECT_EQ (w.captionLabels.size() + w.smallCaptionLabels.size() + w.optionLabels.size() + w.sectionLabels.size(), 48);

    // One registration per control, however often the panel is built.
    host.events.clear();
    w.knobs[3].setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (host.count ("set Drive"), 1);
}

TEST_F (MainPanelLayout, TheMainRowShowsUnlessTheEditOverlayWasOpen)
{
    auto& w = window();

    for (auto* component : w.mainPanelComponents)
        EXPECT_TRUE (component->isVisible());

    for (auto* component : w.editPanelComponents)
        EXPECT_FALSE (component->isVisible());

    EXPECT_FALSE (w.lengthLabel.isVisible());
    EXPECT_FALSE (w.springEditWindow.isVisible());

    // An editor opened on a state saved with the edit overlay open.
    editor.reset();
    // Set between destroying the old editor and creating the new one, so the new window is built
    // from it.
    processor.editPanelOpen = true;
    editor = std::make_unique<TolvaneProcessorEditor> (processor);
    auto& reopened = window();

    EXPECT_TRUE (reopened.springEditWindow.isVisible());
    EXPECT_TRUE (processor.editPanelOpen);

    for (auto* component : reopened.mainPanelComponents)
        EXPECT_FALSE (component->isVisible());

    for (auto* component : reopened.editPanelComponents)
        EXPECT_TRUE (component->isVisible());

    EXPECT_TRUE (reopened.lengthLabel.isVisible());
    // With the overlay open, button 7 shows uiImages 19 and 18 instead of the 17 and 16 it shows
    // on the main row.
    EXPECT_EQ (reopened.buttons[7].getNormalImage(), processor.sharedData->uiImages[19]) << "the edit button closes";
    EXPECT_EQ (reopened.buttons[7].getDownImage(), processor.sharedData->uiImages[18]);
}

TEST_F (MainPanelLayout, PowerAndEqualiserStatesChooseTheLook)
{
    // By the table, bypass 0 turns off the meter's colour, shows the veil and deactivates the
    // graph even with the EQ on. EQ 0 deactivates only the graph.
    struct Case { float bypass, eqEnable; bool vuOn, veil, graphActive; };

    for (const auto c : { Case { 1.0f, 1.0f, true, false, true }, Case { 1.0f, 0.0f, true, false, false },
                          Case { 0.0f, 1.0f, false, true, false } })
    {
        editor.reset();
        // Both values are set before the editor exists, so the new window reads them when it is
        // built.
        processor.bypass->setValueNotifyingHost (c.bypass);
        processor.eqEnable->setValueNotifyingHost (c.eqEnable);
        editor = std::make_unique<TolvaneProcessorEditor> (processor);
        auto& w = window();
        SCOPED_TRACE ("Bypass " + juce::String (c.bypass) + ", EQ Enable " + juce::String (c.eqEnable));

        // One meter strip; switched off, the meter is drawn without colour.
        auto& meter = w.knobs[25];
        EXPECT_EQ (meter.filmstrip, processor.sharedData->uiImages[1]);
        const auto shown = meter.createComponentSnapshot (meter.getLocalBounds());
        // The meter counts as on exactly when its snapshot has any coloured pixel.
        EXPECT_EQ (tolvane::test::countColouredPixels (shown) > 0, c.vuOn);
        EXPECT_EQ (w.disabledOverlay.isVisible(), c.veil);
        EXPECT_EQ (w.filterGraph.active, c.graphActive);
        EXPECT_EQ (w.filterGraphNumbers.active, c.graphActive);
    }
}

TEST_F (MainPanelLayout, NoModelHidesTheInfoAndEditButtons)
{
    editor.reset();
    // Spring type 29 selects the item with id 30, the "none" entry, since every id is the value
    // plus one.
    processor.springType->setValueNotifyingHost (processor.springType->getNormalisableRange().convertTo0to1 (29.0f));
    editor = std::make_unique<TolvaneProcessorEditor> (processor);

    EXPECT_FALSE (window().buttons[6].isVisible());
    EXPECT_FALSE (window().buttons[7].isVisible());
    EXPECT_EQ (window().pictureBox.getSelectedId(), 30);
}
} // namespace
