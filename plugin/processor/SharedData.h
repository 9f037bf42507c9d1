#pragma once

#include "plugin/processor/SpringDriveSettings.h"
#include "plugin/processor/SpringModel.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** What every plug-in instance in the process shares: the spring-unit tables and the editor's
    decoded images. One instance lives at a time; processors hold it through getInstance().

    Its thread, "TolvaneGraphicUpdate", re-renders the interface images with a new brightness
    and contrast. Requests that arrive while a pass runs are queued (the newest values win),
    but every callback handed in stays pending until a render publishes the newest values: with
    several editors open, each one that asked is called back, whichever request wins. The
    finished images are published and the callbacks are called while the thread holds the
    message-manager lock, so the message thread never sees a half-replaced image table. That
    lock is taken so that destroying this object or withdrawing a callback never waits for a
    callback that waits for the message thread. */
class SharedData : public juce::Thread
{
public:
    /** Names a callback handed to requestImageUpdate, for withdrawing it; 0 names none. */
    using CallbackId = juce::uint64;

    static constexpr int numInterfaceImages = 26;
    static constexpr int numModelPictures = 23;

    /** The living instance, or a new one when there is none. Safe from any thread. */
    static std::shared_ptr<SharedData> getInstance();

    ~SharedData() override;

    /** Re-renders the interface images with the given brightness and contrast (-0.5..0.5 in use;
        values that are not finite leave the previous ones). With an empty callback the render
        runs at once on the calling thread (and is skipped when the images already show these
        values); otherwise it is queued for the thread and the callback is called there, under
        the message-manager lock, once images with the newest values requested so far are in
        place. A queued render that has not started yet is replaced by a newer one; its callback
        is not: it runs after the newer render. The callback must not hold the last reference
        to this object. Returns the callback's id (0 without a callback). */
    CallbackId requestImageUpdate (float newBrightness, float newContrast, std::function<void()> onLoaded);

    /** Makes sure the callback never runs after this returns (it waits for it when it is
        running on the thread, unless called from inside a callback). For an editor that
        closes. An id that is no longer pending is ignored. */
    void withdrawImageCallback (CallbackId id);

    /** Fills both tables; the constructor calls it. */
    void buildSpringModels();

    /** Decodes every image again from the embedded artwork and marks the stereo units' pictures. */
    void loadImages();

    /** A copy of the image with every colour channel stretched about 128 by the contrast and
        shifted by the brightness; alpha stays. */
    static juce::Image applyBrightnessContrast (const juce::Image& image, float brightness, float contrast);

    /** Marks a two-tank unit's picture with two rings, and "L+R" when the unit sums its input.
        A picture that failed to decode is left alone. */
    static void drawStereoMarks (juce::Image& picture, bool summed);

    // Interface images by index, model pictures by row index. Replaced by a re-render; readers
    // on the message thread take them in the callback or while no re-render is pending.
    std::array<juce::Image, numInterfaceImages> uiImages;
    std::array<juce::Image, numModelPictures> modelPictures;

    // Written only while the constructor runs, read-only afterwards.
    juce::Array<SpringModel> springModels;
    int modelCount = 0;
    juce::Array<SpringDriveSettings> driveSettings;

private:
    SharedData();

    struct RenderRequest
    {
        float brightness = 0.0f;
        float contrast = 0.0f;
        juce::uint64 id = 0;
    };

    struct PendingCallback
    {
        CallbackId id = 0;
        std::function<void()> onLoaded;
    };

    void run() override;
    bool hasWorkForThread() const;
    void runPass (std::optional<RenderRequest> request);
    void callPendingCallbacks();
    std::array<juce::Image, numInterfaceImages> renderInterfaceImages (float b, float c) const;
    std::array<juce::Image, numInterfaceImages> decodeInterfaceImages() const;
    std::array<juce::Image, numModelPictures> decodeModelPictures() const;
    void publishIfLatest (std::array<juce::Image, numInterfaceImages>& images, const RenderRequest& request);

    juce::CriticalSection requestLock;      // guards everything below
    std::optional<RenderRequest> queued;
    std::vector<PendingCallback> pendingCallbacks; // in the order they were handed in
    juce::uint64 latestRequestId = 0;
    juce::uint64 publishedRequestId = 0;    // the newest request the images in uiImages satisfy
    float brightness = 0.0f;
    float contrast = 0.0f;
    float publishedBrightness = 0.0f;       // what the images in uiImages show
    float publishedContrast = 0.0f;

    juce::CriticalSection renderLock;       // one render at a time

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
