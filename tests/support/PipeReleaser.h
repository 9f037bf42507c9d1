#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tolvane::test
{
/** Opening a named pipe for reading waits until a writer comes. While one of these lives, its
    thread opens the pipe's writer side once the deadline has passed, so code that wrongly opens
    the pipe returns, and its test fails, instead of hanging the run. */
class PipeReleaser
{
public:
    PipeReleaser (const juce::File& pipeToRelease, int deadlineMs)
        : pipe (pipeToRelease),
          thread ([this, deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs]
          {
              while (! finished.load())
              {
                  if (juce::Time::getMillisecondCounter() > deadline)
                  {
                      const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                      if (writer >= 0)
                      {
                          released = true;
                          ::close (writer);
                      }
                  }

                  juce::Thread::sleep (20);
              }
          })
    {
    }

    ~PipeReleaser() { stop(); }

    /** Ends the thread; returns whether it ever had to let a reader go. */
    bool stop()
    {
        finished = true;

        if (thread.joinable())
            thread.join();

        return released.load();
    }

private:
    const juce::File pipe;
    std::atomic<bool> finished { false };
    std::atomic<bool> released { false };
    std::thread thread;
};
} // namespace tolvane::test
