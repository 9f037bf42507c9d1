/*
 * Tests SharedData, a single object handed out by getInstance for as long as any shared_ptr holds
 * it. Its interface images and model pictures are decoded only while at least one ImageHold
 * exists, and they are kept for a set retention time after the last hold goes. requestImageUpdate
 * re-renders the images at a given brightness and contrast. Without a callback it renders at once
 * on the caller's thread; with one it renders on a thread named TolvaneGraphicUpdate, which calls
 * back under the message-manager lock. The tests therefore pump messages to let callbacks run.
 */
#include "plugin/processor/SharedData.h"

#include "resources/EmbeddedData.h"
#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using tolvane::test::pumpMessagesFor;
using tolvane::test::pumpMessagesUntil;

// A reference decoding straight from the embedded bytes, to compare with what SharedData holds.
juce::Image decodeResource (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Compares content: equal bounds, then each row's pixel bytes, width × pixelStride, so any row
// padding is skipped. juce::Image's own == only tells whether two images share the same pixel
// data, which the tests use to detect a new decoding.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pa.height; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (pa.width * pa.pixelStride)) != 0)
            return false;

    return true;
}

// The test thread is the message thread: callbacks that take the message-manager lock run
// only while it pumps.
class SharedDataTest : public ::testing::Test
{
protected:
    // Each test gets its own GUI initialiser, so the message manager exists for the callbacks and
    // locks.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (SharedDataTest, OneInstanceLivesWhileAnyoneHoldsIt)
{
    auto first = SharedData::getInstance();
    auto second = SharedData::getInstance();
    EXPECT_EQ (first, second);

    std::weak_ptr<SharedData> old = first;
    first.reset();
    // The instance lives while any holder remains. After the last holder is released the weak
    // pointer expires, and getInstance builds a new instance.
    EXPECT_FALSE (old.expired());
    second.reset();
    EXPECT_TRUE (old.expired());

    auto third = SharedData::getInstance();
    EXPECT_NE (third, nullptr);
    EXPECT_EQ (third->getThreadName(), "TolvaneGraphicUpdate");
    // A fresh instance has not started its graphic thread.
    EXPECT_FALSE (third->isThreadRunning());
}

TEST_F (SharedDataTest, DecodesTheInterfaceImagesAndPictures)
{
    const auto shared = SharedData::getInstance();
    const SharedData::ImageHold hold (shared);
    // Index and expected bounds. Indices 1 and 3 are 129-frame strips, so 380 × 27864 and 132 ×
    // 17028; index 25 is compared with off_png below.
    const std::pair<int, juce::Rectangle<int>> sizes[] = {
        { 0, { 2060, 1000 } }, { 1, { 380, 216 * 129 } }, { 3, { 132, 132 * 129 } },
        { 10, { 78, 44 } }, { 12, { 78, 42 } }, { 24, { 6, 36 } }, { 25, { 750, 340 } },
    };

    // Every interface image is decoded except the one at desaturatedVuIndex, which stays invalid
    // here.
    for (int index = 0; index < SharedData::numInterfaceImages; ++index)
        EXPECT_EQ (shared->uiImages[(size_t) index].isValid(), index != SharedData::desaturatedVuIndex) << "image " << index;

    for (const auto& [index, bounds] : sizes)
        EXPECT_EQ (shared->uiImages[(size_t) index].getBounds(), bounds) << "image " << index;

    EXPECT_TRUE (sameImage (shared->uiImages[1], decodeResource (EmbeddedData::vu_png, EmbeddedData::vu_pngSize)));
    EXPECT_TRUE (sameImage (shared->uiImages[25], decodeResource (EmbeddedData::off_png, EmbeddedData::off_pngSize)));

    for (const auto& picture : shared->modelPictures)
        EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (750, 340));
}

TEST_F (SharedDataTest, ImagesAreDecodedOnlyWhileHeldAndSharedByEveryHold)
{
    const auto shared = SharedData::getInstance();
    // With a retention of 0, the images go as soon as the last hold is released.
    shared->setRetentionMs (0);
    EXPECT_FALSE (shared->hasImages()) << "a processor without an editor decodes no artwork";
    EXPECT_FALSE (shared->uiImages[0].isValid());
    EXPECT_FALSE (shared->modelPictures[0].isValid());

    auto first = std::make_unique<SharedData::ImageHold> (shared);
    ASSERT_TRUE (shared->hasImages());
    const auto background = shared->uiImages[0];
    const auto picture = shared->modelPictures[0];
    ASSERT_TRUE (background.isValid());

    auto second = std::make_unique<SharedData::ImageHold> (shared);
    // Image == is true only for the same shared pixel data, so this proves nothing was decoded
    // again.
    EXPECT_EQ (shared->uiImages[0], background) << "a second editor decodes nothing again";
    EXPECT_EQ (shared->modelPictures[0], picture);

    first.reset();
    EXPECT_EQ (shared->uiImages[0], background) << "one editor left";

    second.reset();
    EXPECT_FALSE (shared->hasImages());
    EXPECT_FALSE (shared->uiImages[0].isValid());
    EXPECT_FALSE (shared->modelPictures[0].isValid());

    const SharedData::ImageHold again (shared);
    // Uses sameImage rather than ==, because the new decoding is new pixel data with the same
    // content.
    EXPECT_TRUE (sameImage (shared->uiImages[0], background)) << "decoded anew, the same picture";
}

TEST_F (SharedDataTest, ImagesStayForTheRetentionTimeAfterTheLastHold)
{
    const auto shared = SharedData::getInstance();
    // The images stay for 300 ms after the last hold goes.
    shared->setRetentionMs (300);
    auto hold = std::make_unique<SharedData::ImageHold> (shared);
    const auto background = shared->uiImages[0];
    hold.reset();

    // An editor opened again soon after finds them in place.
    hold = std::make_unique<SharedData::ImageHold> (shared);
    EXPECT_EQ (shared->uiImages[0], background);
    hold.reset();

    // Waits up to 30 s, pumping messages, for the images to be released.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shared->hasImages(); }, 30000));
    EXPECT_FALSE (shared->uiImages[0].isValid());
    // The model pictures are released along with the interface images.
    EXPECT_FALSE (shared->modelPictures[8].isValid());
}

TEST_F (SharedDataTest, ValuesRequestedWithoutImagesApplyWhenTheyAreDecoded)
{
    // A processor built with a stored brightness, no editor open: nothing is rendered until one
    // opens, and that one shows the brightness.
    const auto shared = SharedData::getInstance();
    const auto original = decodeResource (EmbeddedData::background_2x_png, EmbeddedData::background_2x_pngSize).getPixelAt (10, 10);

    // Brightness 0.5 raises each channel by 64, capped at 255. With no hold nothing is decoded, so
    // only the values are stored.
    shared->requestImageUpdate (0.5f, 0.0f, {});
    EXPECT_FALSE (shared->hasImages());

    const SharedData::ImageHold hold (shared);
    // The first hold decodes and applies the stored brightness; for example, a red of 100 becomes
    // 164.
    EXPECT_EQ (shared->uiImages[0].getPixelAt (10, 10).getRed(), juce::jmin (255, original.getRed() + 64));
    EXPECT_TRUE (sameImage (shared->modelPictures[0], decodeResource (EmbeddedData::GBS_png, EmbeddedData::GBS_pngSize)))
        << "the pictures are not adjusted";
}

TEST_F (SharedDataTest, MarksTheStereoUnitsPicturesOnly)
{
    const auto shared = SharedData::getInstance();
    const SharedData::ImageHold hold (shared);
    const auto gbs = decodeResource (EmbeddedData::GBS_png, EmbeddedData::GBS_pngSize);
    const auto gr1 = decodeResource (EmbeddedData::GR1_png, EmbeddedData::GR1_pngSize);

    // Picture 0 is left exactly as decoded, while pictures 8, 17 and 18 carry marks.
    EXPECT_TRUE (sameImage (shared->modelPictures[0], gbs));
    EXPECT_FALSE (sameImage (shared->modelPictures[8], gbs));

    // The top of the right-hand ring, drawn light over the dark picture.
    for (int row : { 8, 17, 18 })
        EXPECT_GT (shared->modelPictures[(size_t) row].getPixelAt (574, 40).getBrightness(), 0.5f) << "row " << row;

    // "L+R" lies left of the rings on row 18 only.
    auto differsInLabelBox = [] (const juce::Image& a, const juce::Image& b)
    {
        // A 40 × 40 pixel box left of the rings, where only picture 18 gets its label. Pictures 17
        // and 18 are both compared with the GR1 picture.
        for (int y = 29; y < 69; ++y)
            for (int x = 502; x < 542; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    };

    EXPECT_FALSE (differsInLabelBox (shared->modelPictures[17], gr1));
    EXPECT_TRUE (differsInLabelBox (shared->modelPictures[18], gr1));
}

TEST_F (SharedDataTest, StereoMarksLeaveAnUndecodablePictureAlone)
{
    juce::Image missing;
    // An invalid image is left invalid, with nothing drawn.
    SharedData::drawStereoMarks (missing, true);
    EXPECT_FALSE (missing.isValid());
}

TEST_F (SharedDataTest, BrightnessAndContrastFollowTheirLaws)
{
    // One row of four pixels: grey 0, 100 and 200, then white at alpha 128.
    juce::Image image (juce::Image::ARGB, 4, 1, true);
    const juce::uint8 values[] = { 0, 100, 200, 255 };

    for (int x = 0; x < 4; ++x)
        image.setPixelAt (x, 0, juce::Colour (values[x], values[x], values[x], (juce::uint8) 255));

    image.setPixelAt (3, 0, juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 128));

    // Brightness 0.5 adds 64: 0 becomes 64, 100 becomes 164, and 200 would become 264 but is
    // capped at 255.
    const auto brighter = SharedData::applyBrightnessContrast (image, 0.5f, 0.0f);
    EXPECT_EQ (brighter.getPixelAt (0, 0).getRed(), 64);
    EXPECT_EQ (brighter.getPixelAt (1, 0).getGreen(), 164);
    EXPECT_EQ (brighter.getPixelAt (2, 0).getBlue(), 255);

    // Contrast 0.5 scales the distance from 128 by 1.48222. For example, 200 gives 72 × 1.48222 +
    // 128 ≈ 234.7, truncated to 234, and 0 gives about −61.7, clamped to 0.
    const auto stretched = SharedData::applyBrightnessContrast (image, 0.0f, 0.5f);
    EXPECT_EQ (stretched.getPixelAt (0, 0).getRed(), 0);
    EXPECT_EQ (stretched.getPixelAt (1, 0).getRed(), (int) ((100.0f - 128.0f) * 1.48222f + 128.0f));
    EXPECT_EQ (stretched.getPixelAt (2, 0).getRed(), 234);

    // Neither adjustment changes alpha, including on the half-transparent pixel.
    for (const auto& adjusted : { brighter, stretched })
    {
        EXPECT_EQ (adjusted.getPixelAt (0, 0).getAlpha(), 255);
        EXPECT_EQ (adjusted.getPixelAt (3, 0).getAlpha(), 128);
    }

    const auto unchanged = SharedData::applyBrightnessContrast (image, 0.0f, 0.0f);

    // Zero brightness and zero contrast give back the same colours; the half-transparent pixel is
    // left out of this check.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ (unchanged.getPixelAt (x, 0), image.getPixelAt (x, 0));

    // An invalid image gives an invalid result.
    EXPECT_FALSE (SharedData::applyBrightnessContrast (juce::Image(), 0.5f, 0.5f).isValid());
}

TEST_F (SharedDataTest, RequestWithoutCallbackRendersOnTheCallersThread)
{
    const auto shared = SharedData::getInstance();
    const SharedData::ImageHold hold (shared);
    const auto original = shared->uiImages[0].getPixelAt (10, 10);

    // With no callback, the render happens inside the call and the graphic thread is not started.
    shared->requestImageUpdate (0.5f, 0.0f, {});
    EXPECT_FALSE (shared->isThreadRunning());
    EXPECT_EQ (shared->uiImages[0].getPixelAt (10, 10).getRed(), juce::jmin (255, original.getRed() + 64));

    // Values that are not numbers are ignored: the previous brightness stays.
    shared->requestImageUpdate (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), {});
    EXPECT_EQ (shared->uiImages[0].getPixelAt (10, 10).getRed(), juce::jmin (255, original.getRed() + 64));

    // Setting the values back to 0, 0 restores the original pixels.
    shared->requestImageUpdate (0.0f, 0.0f, {});
    EXPECT_EQ (shared->uiImages[0].getPixelAt (10, 10), original);
}

TEST_F (SharedDataTest, RequestForTheValuesShownKeepsTheImages)
{
    // Each processor asks once when it is built; that must not decode everything again.
    const auto shared = SharedData::getInstance();
    const SharedData::ImageHold hold (shared);
    const auto background = shared->uiImages[0];

    shared->requestImageUpdate (0.0f, 0.0f, {});
    // Image == compares shared pixel data, so equality shows the values already shown caused no
    // new decoding.
    EXPECT_EQ (shared->uiImages[0], background) << "the same pixel data, not a new decoding";
}

TEST_F (SharedDataTest, RequestWithCallbackCallsBackOnTheGraphicThread)
{
    const auto shared = SharedData::getInstance();
    const SharedData::ImageHold hold (shared);
    const auto original = shared->uiImages[0].getPixelAt (10, 10);
    std::atomic<int> calls { 0 };
    juce::String threadName;

    // Brightness −0.25 lowers each channel by 32, floored at 0.
    shared->requestImageUpdate (-0.25f, 0.0f, [&]
    {
        threadName = juce::Thread::getCurrentThread() != nullptr ? juce::Thread::getCurrentThread()->getThreadName() : "";
        EXPECT_TRUE (juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager());
        ++calls;
    });

    // The callback runs only while this thread pumps messages, since it needs the message-manager
    // lock.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }, 30000));
    EXPECT_EQ (threadName, "TolvaneGraphicUpdate");
    EXPECT_EQ (shared->uiImages[0].getPixelAt (10, 10).getRed(), juce::jmax (0, original.getRed() - 32));
    EXPECT_EQ (calls, 1);
}

TEST_F (SharedDataTest, RequestsDuringARenderAreQueuedTheNewestWinsAndEveryCallbackRuns)
{
    // Three editors ask in a row: the newest values are rendered, and each editor is called
    // back once, after the images show them (an editor left out would keep its loading overlay).
    const auto shared = SharedData::getInstance();
    const SharedData::ImageHold hold (shared);
    const auto original = shared->uiImages[0].getPixelAt (10, 10);
    // The newest request, 0.25, raises red by 32.
    const auto expectedRed = juce::jmin (255, original.getRed() + 32);
    std::atomic<int> calls[3] {}, running { 0 }, overlaps { 0 }, staleImages { 0 };

    // Builds a callback for one counter. running counts callbacks in progress, so overlaps grows
    // if two ever run at once. staleImages grows if a callback sees a red other than the newest
    // value.
    auto callback = [&] (std::atomic<int>& counter)
    {
        return [&]
        {
            overlaps += running++ > 0 ? 1 : 0;
            staleImages += shared->uiImages[0].getPixelAt (10, 10).getRed() != expectedRed ? 1 : 0;
            ++counter;
            --running;
        };
    };

    // Each request with a callback returns an id, which is later used to withdraw it.
    const auto first = shared->requestImageUpdate (0.1f, 0.0f, callback (calls[0]));
    const auto second = shared->requestImageUpdate (0.2f, 0.0f, callback (calls[1]));
    const auto third = shared->requestImageUpdate (0.25f, 0.0f, callback (calls[2]));
    EXPECT_NE (first, second);
    EXPECT_NE (second, third);
    EXPECT_NE (first, 0u);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls[0] > 0 && calls[1] > 0 && calls[2] > 0; }, 30000));
    // Pumps 100 ms more, so a late second call of any callback would be counted.
    pumpMessagesFor (100);

    for (auto& count : calls)
        EXPECT_EQ (count, 1);

    EXPECT_EQ (overlaps, 0);
    EXPECT_EQ (staleImages, 0) << "no callback runs before the newest values are shown";
    EXPECT_EQ (shared->uiImages[0].getPixelAt (10, 10).getRed(), expectedRed);
}

TEST_F (SharedDataTest, AWithdrawnCallbackNeverRunsAndTheOthersStill)
{
    const auto shared = SharedData::getInstance();
    std::atomic<int> withdrawnCalls { 0 }, keptCalls { 0 };

    const auto withdrawn = shared->requestImageUpdate (0.3f, 0.0f, [&] { ++withdrawnCalls; });
    shared->requestImageUpdate (0.35f, 0.0f, [&] { ++keptCalls; });
    // Withdrawn before the test pumps, so before it could have been called.
    shared->withdrawImageCallback (withdrawn);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return keptCalls > 0; }, 30000));
    pumpMessagesFor (100);
    EXPECT_EQ (withdrawnCalls, 0);
    EXPECT_EQ (keptCalls, 1);
}

TEST_F (SharedDataTest, ACallbackCanWithdrawAnotherThatIsStillPending)
{
    // The first editor's refresh closes the second editor, which withdraws its callback.
    const auto shared = SharedData::getInstance();
    std::atomic<int> firstCalls { 0 }, secondCalls { 0 };
    // The first callback can run only while the test pumps below, and by then second holds the
    // real id.
    SharedData::CallbackId second = 0;

    shared->requestImageUpdate (0.15f, 0.0f, [&]
    {
        ++firstCalls;
        shared->withdrawImageCallback (second);
    });
    second = shared->requestImageUpdate (0.15f, 0.0f, [&] { ++secondCalls; });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return firstCalls > 0; }, 30000));
    pumpMessagesFor (100);
    // The withdrawn callback is never called, even though it was queued before the first one ran.
    EXPECT_EQ (secondCalls, 0);
}

TEST_F (SharedDataTest, AnImmediateRenderAfterAQueuedOneStillCallsItsCallbackBack)
{
    // A processor built while an editor waits for its images renders on its own thread; the
    // editor is called back once the images show the newest values.
    const auto shared = SharedData::getInstance();
    const SharedData::ImageHold hold (shared);
    const auto original = shared->uiImages[0].getPixelAt (10, 10);
    std::atomic<int> calls { 0 };
    std::atomic<int> redSeen { -1 };

    shared->requestImageUpdate (0.2f, 0.0f, [&]
    {
        redSeen = shared->uiImages[0].getPixelAt (10, 10).getRed();
        ++calls;
    });
    // This render without a callback happens on this thread while the first request is still
    // queued.
    shared->requestImageUpdate (-0.25f, 0.0f, {});

    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }, 30000));
    // The callback sees the newer −0.25 result, with red lowered by 32, not the 0.2 it asked for.
    EXPECT_EQ (redSeen, juce::jmax (0, original.getRed() - 32));
    EXPECT_EQ (calls, 1);
}

TEST_F (SharedDataTest, DestructionDoesNotWaitForACallbackThatWaitsForTheMessageThread)
{
    std::atomic<int> calls { 0 };
    auto shared = SharedData::getInstance();
    shared->requestImageUpdate (0.4f, 0.0f, [&] { ++calls; });

    // Without pumping, the render thread soon waits for the message-manager lock that this
    // (the message) thread cannot give while it is destroying the object.
    juce::Thread::sleep (50);
    // The test completes only if reset returns; the pending callback is never run.
    shared.reset();
    EXPECT_EQ (calls, 0);
}
} // namespace
