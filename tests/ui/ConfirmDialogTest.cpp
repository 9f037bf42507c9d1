#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/dialogs/Dialogs.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using tolvane::test::generousWaitMs;
using tolvane::test::modal;

class ConfirmDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent->setLookAndFeel (&lookAndFeel);
        parent->setSize (400, 200);
    }

    void TearDown() override
    {
        tolvane::test::closeOpenBoxes();

        if (parent != nullptr)
            parent->setLookAndFeel (nullptr);
    }

    /** Asks, and returns the box that opened. */
    juce::Component* ask (std::function<void()> onConfirm)
    {
        halvex::Dialogs::confirm (*parent, "Delete Preset", "Are you sure you want to delete Warm?", std::move (onConfirm));
        EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([] { return modal().getNumModalComponents() == 1; }, generousWaitMs));
        return modal().getModalComponent (0);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    halvex::HalvexLookAndFeel lookAndFeel;
    std::unique_ptr<juce::Component> parent = std::make_unique<juce::Component>();
};

TEST_F (ConfirmDialogTest, OnlyOkRunsTheAction)
{
    struct Case
    {
        const char* name;
        int answer;
        int expectedRuns;
    };

    const Case cases[] = { { "OK", 1, 1 }, { "Cancel", 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int runs = 0;
        auto* box = ask ([&runs] { ++runs; });

        ASSERT_NE (dynamic_cast<juce::AlertWindow*> (box), nullptr);
        EXPECT_EQ (box->getName(), "Delete Preset");
        EXPECT_EQ (runs, 0) << "the question returns before any answer";

        box->exitModalState (c.answer);
        EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([] { return modal().getNumModalComponents() == 0; }, generousWaitMs));
        tolvane::test::pumpMessagesFor (30);
        EXPECT_EQ (runs, c.expectedRuns);
    }
}

TEST_F (ConfirmDialogTest, OkWithoutAnActionDoesNothing)
{
    ask ({})->exitModalState (1);
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([] { return modal().getNumModalComponents() == 0; }, generousWaitMs));
}

TEST_F (ConfirmDialogTest, BoxClosesWithItsParentAndNeverActs)
{
    int runs = 0;
    ask ([&runs] { ++runs; });

    parent.reset();

    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([] { return modal().getNumModalComponents() == 0; }, generousWaitMs));
    tolvane::test::pumpMessagesFor (30);
    EXPECT_EQ (runs, 0);
}

TEST_F (ConfirmDialogTest, AnswerThatArrivesAfterTheParentIsGoneIsDropped)
{
    int runs = 0;
    auto* box = ask ([&runs] { ++runs; });

    // The answer is given in the same breath as the editor closes: the callback runs later.
    box->exitModalState (1);
    parent.reset();

    tolvane::test::pumpMessagesUntil ([] { return modal().getNumModalComponents() == 0; }, generousWaitMs);
    tolvane::test::pumpMessagesFor (30);
    EXPECT_EQ (runs, 0);
}
} // namespace
