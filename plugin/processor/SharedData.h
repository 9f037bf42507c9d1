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

    The images take well over a hundred megabytes decoded, and a plug-in mostly runs without an
    editor: they are decoded only while someone holds them (an ImageHold, one per open editor),
    and let go retentionMs after the last hold has gone, so an editor closed and opened again
    soon after finds them in place.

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
    /** Index of the switched-off meter. It holds no pixels of its own: the meter's strip
        (image 1) is drawn desaturated instead, as the editor paints it. */
    static constexpr int desaturatedVuIndex = 2;
    /** How long the images stay decoded after the last hold has gone, unless set otherwise. */
    static constexpr int defaultRetentionMs = 30000;

    /** Keeps the interface images and model pictures decoded while it lives. The first hold
        decodes them (with the brightness and contrast last requested) on the calling thread
        before its constructor returns; later ones find them in place. */
    class ImageHold
    {
    public:
        explicit ImageHold (std::shared_ptr<SharedData> sharedData);
        ~ImageHold();

    private:
        std::shared_ptr<SharedData> shared;
        JUCE_DECLARE_NON_COPYABLE (ImageHold)
    };

    /** The living instance, or a new one when there is none. Safe from any thread. */
    static std::shared_ptr<SharedData> getInstance();

    ~SharedData() override;

    /** Re-renders the interface images with the given brightness and contrast (-0.5..0.5 in use;
        values that are not finite leave the previous ones). With an empty callback the render
        runs at once on the calling thread (and is skipped when the images already show these
        values); otherwise it is queued for the thread and the callback is called there, under
        the message-manager lock, once images with the newest values requested so far are in
        place. While nobody holds the images nothing is rendered: the values are kept for the
        next decoding, and a callback is called back at once on the thread. A queued render that has not started yet is replaced by a newer one; its callback
        is not: it runs after the newer render. The callback must not hold the last reference
        to this object. Returns the callback's id (0 without a callback). */
    CallbackId requestImageUpdate (float newBrightness, float newContrast, std::function<void()> onLoaded);

    /** Makes sure the callback never runs after this returns (it waits for it when it is
        running on the thread, unless called from inside a callback). For an editor that
        closes. An id that is no longer pending is ignored. */
    void withdrawImageCallback (CallbackId id);

    /** Fills both tables; the constructor calls it. */
    void buildSpringModels();

    /** Decodes every image again from the embedded artwork with the brightness and contrast
        last requested, and marks the stereo units' pictures. Called by the first hold. */
    void loadImages();

    /** Whether the images are decoded (some hold lives, or the last one went less than the
        retention time ago). */
    bool hasImages() const;

    /** How long the images stay decoded after the last hold has gone; 0 lets them go with it.
        Applies from the next time the last hold goes. */
    void setRetentionMs (int milliseconds);

    /** A copy of the image with every colour channel stretched about 128 by the contrast and
        shifted by the brightness; alpha stays. */
    static juce::Image applyBrightnessContrast (const juce::Image& image, float brightness, float contrast);

    /** Marks a two-tank unit's picture with two rings, and "L+R" when the unit sums its input.
        A picture that failed to decode is left alone. */
    static void drawStereoMarks (juce::Image& picture, bool summed);

    // Interface images by index, model pictures by row index: null while nobody holds them.
    // Replaced by a re-render; readers on the message thread hold them (ImageHold) and take
    // them in the callback or while no re-render is pending.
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
    void addHold();
    void removeHold();
    /** Lets the images go when the retention time since the last hold has passed; returns the
        milliseconds still to wait for it, or -1 when no let-go is due. */
    int releaseImagesWhenDue();
    void releaseImages();
    bool hasWorkForThread() const;
    void runPass (std::optional<RenderRequest> request);
    void callPendingCallbacks();
    /** Decodes the interface images and adjusts them; with pictures given, decodes and marks
        the model pictures alongside. */
    std::array<juce::Image, numInterfaceImages> renderInterfaceImages (float b, float c,
                                                                       std::array<juce::Image, numModelPictures>* pictures = nullptr) const;
    void publishIfLatest (std::array<juce::Image, numInterfaceImages>& images, const RenderRequest& request);

    juce::CriticalSection holdLock;         // taken before renderLock and requestLock
    int holders = 0;                        // guarded by holdLock
    juce::uint32 releaseDueMs = 0;          // guarded by holdLock; 0: no let-go is due
    int retentionMs = defaultRetentionMs;   // guarded by holdLock

    juce::CriticalSection requestLock;      // guards everything below
    bool imagesHeld = false;                // written under holdLock as well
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
