#include "plugin/processor/SharedData.h"

#include "resources/EmbeddedData.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace
{
struct InstanceHolder
{
    juce::SpinLock lock;
    std::weak_ptr<SharedData> instance;
};

InstanceHolder& instanceHolder()
{
    static InstanceHolder holder;
    return holder;
}

struct EmbeddedImage
{
    const char* data;
    int size;
};

// Interface image sources by index; index 2, the switched-off meter, is drawn from index 1.
const EmbeddedImage interfaceImageSources[SharedData::numInterfaceImages] = {
    { EmbeddedData::background_2x_png, EmbeddedData::background_2x_pngSize },
    { EmbeddedData::vu_png, EmbeddedData::vu_pngSize },
    { nullptr, 0 },
    { EmbeddedData::main_knob_png, EmbeddedData::main_knob_pngSize },
    { EmbeddedData::eq_small_png, EmbeddedData::eq_small_pngSize },
    { EmbeddedData::eq_large_png, EmbeddedData::eq_large_pngSize },
    { EmbeddedData::green_right_png, EmbeddedData::green_right_pngSize },
    { EmbeddedData::green_left_png, EmbeddedData::green_left_pngSize },
    { EmbeddedData::orange_knob_png, EmbeddedData::orange_knob_pngSize },
    { EmbeddedData::orange_knob_2_png, EmbeddedData::orange_knob_2_pngSize },
    { EmbeddedData::bg_switch_on_png, EmbeddedData::bg_switch_on_pngSize },
    { EmbeddedData::bg_switch_off_png, EmbeddedData::bg_switch_off_pngSize },
    { EmbeddedData::mainbox_switch_on_png, EmbeddedData::mainbox_switch_on_pngSize },
    { EmbeddedData::mainbox_switch_off_png, EmbeddedData::mainbox_switch_off_pngSize },
    { EmbeddedData::more_on_png, EmbeddedData::more_on_pngSize },
    { EmbeddedData::more_off_png, EmbeddedData::more_off_pngSize },
    { EmbeddedData::edit_on_png, EmbeddedData::edit_on_pngSize },
    { EmbeddedData::edit_off_png, EmbeddedData::edit_off_pngSize },
    { EmbeddedData::closebig_on_png, EmbeddedData::closebig_on_pngSize },
    { EmbeddedData::closebig_off_png, EmbeddedData::closebig_off_pngSize },
    { EmbeddedData::back_on_png, EmbeddedData::back_on_pngSize },
    { EmbeddedData::back_off_png, EmbeddedData::back_off_pngSize },
    { EmbeddedData::forward_on_png, EmbeddedData::forward_on_pngSize },
    { EmbeddedData::forward_off_png, EmbeddedData::forward_off_pngSize },
    { EmbeddedData::green_cover_png, EmbeddedData::green_cover_pngSize },
    { EmbeddedData::off_png, EmbeddedData::off_pngSize },
};

juce::Image decode (const void* data, juce::int64 size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

struct DecodeJob
{
    const void* data;
    juce::int64 size;
    juce::Image* target;
    bool adjust;
};

void runDecodeJob (const DecodeJob& job, float brightness, float contrast)
{
    auto image = decode (job.data, job.size);
    *job.target = job.adjust ? SharedData::applyBrightnessContrast (image, brightness, contrast) : image;
}

/** An editor that opens waits for this. The largest file (the meter's strip, over 40 MB
    decoded, longer to decode than all the rest together) is decoded on a thread of its own
    while this thread decodes the rest. Not more threads: memory that other threads take for
    the smaller images stays in their own heaps after it is freed, which the allocator does not
    hand back to the system; a strip that large is mapped and unmapped on its own. Each job
    writes only its own target. */
void decodeAll (std::vector<DecodeJob>& jobs, float brightness, float contrast)
{
    if (jobs.empty())
        return;

    std::stable_sort (jobs.begin(), jobs.end(), [] (const DecodeJob& x, const DecodeJob& y) { return x.size > y.size; });
    std::thread largest;

    try
    {
        largest = std::thread ([&] { runDecodeJob (jobs.front(), brightness, contrast); });
    }
    catch (const std::system_error&)
    {
        runDecodeJob (jobs.front(), brightness, contrast); // no thread to be had: one after another
    }

    for (size_t i = 1; i < jobs.size(); ++i)
        runDecodeJob (jobs[i], brightness, contrast);

    if (largest.joinable())
        largest.join();
}

/** Hands the pages of freed images back to the system: the allocator would otherwise keep
    much of them for later use, and the process would stay as large as with the images. */
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}
} // namespace

std::shared_ptr<SharedData> SharedData::getInstance()
{
    auto& holder = instanceHolder();
    const juce::SpinLock::ScopedLockType lock (holder.lock);

    if (auto living = holder.instance.lock())
        return living;

    std::shared_ptr<SharedData> created (new SharedData());
    holder.instance = created;
    return created;
}

SharedData::SharedData() : juce::Thread ("TolvaneGraphicUpdate")
{
    buildSpringModels();
}

SharedData::ImageHold::ImageHold (std::shared_ptr<SharedData> sharedData) : shared (std::move (sharedData))
{
    jassert (shared != nullptr);
    shared->addHold();
}

SharedData::ImageHold::~ImageHold()
{
    shared->removeHold();
}

void SharedData::addHold()
{
    const juce::ScopedLock hold (holdLock);
    ++holders;
    releaseDueMs = 0;

    if (! imagesHeld)
        loadImages();
}

void SharedData::removeHold()
{
    const juce::ScopedLock hold (holdLock);
    jassert (holders > 0);

    if (--holders > 0)
        return;

    if (retentionMs <= 0)
    {
        releaseImages();
        return;
    }

    // The thread lets them go when the time has passed, unless a hold comes first.
    releaseDueMs = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter() + (juce::uint32) retentionMs);

    if (! isThreadRunning())
        startThread();

    notify();
}

void SharedData::setRetentionMs (int milliseconds)
{
    const juce::ScopedLock hold (holdLock);
    retentionMs = juce::jmax (0, milliseconds);
}

bool SharedData::hasImages() const
{
    const juce::ScopedLock lock (requestLock);
    return imagesHeld;
}

int SharedData::releaseImagesWhenDue()
{
    const juce::ScopedLock hold (holdLock);

    if (releaseDueMs == 0 || holders > 0)
        return -1;

    const auto remaining = (juce::int32) (releaseDueMs - juce::Time::getMillisecondCounter());

    if (remaining > 0)
        return (int) remaining;

    releaseImages();
    return -1;
}

void SharedData::releaseImages()
{
    // Called with holdLock held and no holder left.
    releaseDueMs = 0;
    std::array<juce::Image, numInterfaceImages> images;
    std::array<juce::Image, numModelPictures> pictures;

    {
        const juce::ScopedLock lock (requestLock);
        imagesHeld = false;
        images.swap (uiImages);
        pictures.swap (modelPictures);
    }

    images = {};
    pictures = {};
    returnFreedMemory();
}

SharedData::~SharedData()
{
    {
        const juce::ScopedLock lock (requestLock);
        queued.reset();
        pendingCallbacks.clear();
    }

    // A pass waiting for the message-manager lock gives up on the exit signal, so this cannot
    // deadlock with the message thread; a pass that holds the lock is waited for.
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

SharedData::CallbackId SharedData::requestImageUpdate (float newBrightness, float newContrast, std::function<void()> onLoaded)
{
    RenderRequest request;

    {
        const juce::ScopedLock lock (requestLock);

        // Non-finite values would turn every pixel into garbage: keep the previous ones. The
        // contrast law has a pole at 2.59, so both stay within a range that keeps it sane.
        if (std::isfinite (newBrightness))
            brightness = juce::jlimit (-1.0f, 1.0f, newBrightness);

        if (std::isfinite (newContrast))
            contrast = juce::jlimit (-1.0f, 1.0f, newContrast);

        request = { brightness, contrast, ++latestRequestId };

        if (onLoaded != nullptr)
        {
            queued = request;
            pendingCallbacks.push_back ({ request.id, std::move (onLoaded) });

            if (! isThreadRunning())
                startThread();

            notify();
            return request.id;
        }

        queued.reset(); // superseded by this one

        // Every processor asks once when it is built, mostly with no editor open: without
        // images the values wait for the next decoding; with images that already show these
        // values a render would only decode them again.
        if (! imagesHeld || (request.brightness == publishedBrightness && request.contrast == publishedContrast))
        {
            publishedRequestId = request.id;

            // Callbacks waiting for an older request are satisfied by the images in place.
            if (! pendingCallbacks.empty())
                notify();

            return 0;
        }
    }

    auto images = renderInterfaceImages (request.brightness, request.contrast);
    const juce::ScopedLock lock (requestLock);
    publishIfLatest (images, request);

    // The callbacks run on the thread, which can wait for the message-manager lock.
    if (! pendingCallbacks.empty() && publishedRequestId == latestRequestId)
        notify();

    return 0;
}

void SharedData::withdrawImageCallback (CallbackId id)
{
    const juce::ScopedLock lock (requestLock);

    pendingCallbacks.erase (std::remove_if (pendingCallbacks.begin(), pendingCallbacks.end(),
                                            [id] (const PendingCallback& pending) { return pending.id == id; }),
                            pendingCallbacks.end());
}

bool SharedData::hasWorkForThread() const
{
    return queued.has_value() || (! pendingCallbacks.empty() && publishedRequestId == latestRequestId);
}

void SharedData::run()
{
    while (! threadShouldExit())
    {
        std::optional<RenderRequest> next;
        bool work = false;

        {
            const juce::ScopedLock lock (requestLock);
            work = hasWorkForThread();
            next.swap (queued);

            // Nobody holds the images: nothing to render, and the callbacks need not wait.
            if (next.has_value() && ! imagesHeld)
            {
                if (next->id == latestRequestId)
                    publishedRequestId = next->id;

                next.reset();
            }
        }

        if (work)
            runPass (next);
        else
            wait (releaseImagesWhenDue());
    }
}

void SharedData::runPass (std::optional<RenderRequest> request)
{
    std::array<juce::Image, numInterfaceImages> images;

    if (request.has_value())
        images = renderInterfaceImages (request->brightness, request->contrast);

    // Without a message manager there is no message thread to keep in step with.
    std::unique_ptr<juce::MessageManagerLock> messageLock;

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        messageLock = std::make_unique<juce::MessageManagerLock> (this);

        if (! messageLock->lockWasGained())
            return; // told to exit while waiting
    }

    const juce::ScopedLock lock (requestLock);

    if (request.has_value())
        publishIfLatest (images, *request);

    callPendingCallbacks();
}

void SharedData::callPendingCallbacks()
{
    // One at a time, each taken out of the list before it runs and called with requestLock
    // held: a callback that withdraws another (an editor closing a second one) or asks for a
    // new render (whose callbacks wait for that render) is seen before the next one runs, and
    // a withdrawal on another thread waits until the running callback has returned.
    while (! pendingCallbacks.empty() && publishedRequestId == latestRequestId)
    {
        auto callback = std::move (pendingCallbacks.front().onLoaded);
        pendingCallbacks.erase (pendingCallbacks.begin());
        callback();
    }
}

std::array<juce::Image, SharedData::numInterfaceImages>
    SharedData::renderInterfaceImages (float b, float c, std::array<juce::Image, numModelPictures>* pictures) const
{
    const juce::ScopedLock lock (renderLock);
    const bool adjust = b != 0.0f || c != 0.0f;
    std::array<juce::Image, numInterfaceImages> images;
    std::vector<DecodeJob> jobs;

    for (int i = 0; i < numInterfaceImages; ++i)
        jobs.push_back ({ interfaceImageSources[i].data, interfaceImageSources[i].size, &images[(size_t) i], adjust });

    const int rows = pictures != nullptr ? juce::jmin (modelCount, numModelPictures) : 0;

    for (int row = 0; row < rows; ++row)
    {
        const auto& model = springModels.getReference (row);
        jobs.push_back ({ model.pictureData, model.pictureSize, &(*pictures)[(size_t) row], false });
    }

    decodeAll (jobs, b, c);

    if (pictures != nullptr)
    {
        // Rows 8, 17 and 18 are the stereo units; 18 sums its input.
        drawStereoMarks ((*pictures)[8], false);
        drawStereoMarks ((*pictures)[17], false);
        drawStereoMarks ((*pictures)[18], true);
    }

    return images;
}

void SharedData::publishIfLatest (std::array<juce::Image, numInterfaceImages>& images, const RenderRequest& request)
{
    // A pass overtaken by a newer request leaves the newer images in place; one that ends
    // after the images were let go keeps them let go.
    if (request.id != latestRequestId || ! imagesHeld)
        return;

    uiImages.swap (images);
    publishedRequestId = request.id;
    publishedBrightness = request.brightness;
    publishedContrast = request.contrast;
}

void SharedData::loadImages()
{
    RenderRequest request;

    {
        const juce::ScopedLock lock (requestLock);
        imagesHeld = true;
        request = { brightness, contrast, ++latestRequestId };
        queued.reset(); // superseded by this one
    }

    std::array<juce::Image, numModelPictures> pictures;
    auto images = renderInterfaceImages (request.brightness, request.contrast, &pictures);

    const juce::ScopedLock lock (requestLock);
    modelPictures.swap (pictures);

    // A newer request that came meanwhile publishes its own images; until it has, these are
    // the best there are.
    if (request.id == latestRequestId || ! uiImages[0].isValid())
    {
        uiImages.swap (images);
        publishedBrightness = request.brightness;
        publishedContrast = request.contrast;
    }

    if (request.id == latestRequestId)
        publishedRequestId = request.id;

    if (! pendingCallbacks.empty() && publishedRequestId == latestRequestId)
        notify();
}

juce::Image SharedData::applyBrightnessContrast (const juce::Image& image, float b, float c)
{
    if (! image.isValid())
        return {};

    auto copy = image.createCopy();

    const auto factor = 259.0f * (100.0f * c + 255.0f) / (255.0f * (259.0f - 100.0f * c));
    const auto offset = 128.0f * b;
    juce::uint8 table[256];

    for (int v = 0; v < 256; ++v)
    {
        const auto adjusted = ((float) v - 128.0f) * factor + 128.0f + offset;
        table[v] = adjusted <= 0.0f ? 0 : adjusted > 255.0f ? 255 : (juce::uint8) adjusted;
    }

    const juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* pixel = pixels.getPixelPointer (x, y);

            if (copy.getFormat() == juce::Image::RGB)
            {
                auto* rgb = reinterpret_cast<juce::PixelRGB*> (pixel);
                rgb->setARGB (255, table[rgb->getRed()], table[rgb->getGreen()], table[rgb->getBlue()]);
            }
            else if (copy.getFormat() == juce::Image::ARGB)
            {
                auto* argb = reinterpret_cast<juce::PixelARGB*> (pixel);

                // Opaque pixels map directly; a transparent one stays transparent black. The
                // rest go through their unpremultiplied colour, as getPixelColour and
                // setPixelColour do.
                if (argb->getAlpha() == 255)
                    argb->setARGB (255, table[argb->getRed()], table[argb->getGreen()], table[argb->getBlue()]);
                else if (argb->getAlpha() != 0)
                {
                    const auto colour = pixels.getPixelColour (x, y);
                    pixels.setPixelColour (x, y, juce::Colour (table[colour.getRed()], table[colour.getGreen()],
                                                               table[colour.getBlue()], colour.getAlpha()));
                }
            }
        }
    }

    return copy;
}

void SharedData::drawStereoMarks (juce::Image& picture, bool summed)
{
    if (! picture.isValid())
        return;

    juce::Graphics g (picture);
    g.setColour (juce::Colour (0xffd3d3d3).withAlpha (0.8f));
    g.drawEllipse (564.0f, 40.0f, 20.0f, 20.0f, 2.5f);
    g.drawEllipse (550.0f, 40.0f, 20.0f, 20.0f, 2.5f);

    if (summed)
    {
        g.setFont (23.0f);
        g.drawText ("L+R", juce::Rectangle<int> (502, 29, 40, 40), juce::Justification::centred, false);
    }
}
