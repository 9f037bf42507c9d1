#include "framework/convolution/RunBoth.h"

#include <exception>
#include <system_error>
#include <thread>

namespace halvex
{
void runBoth (const std::function<void()>& aside, const std::function<void()>& here)
{
    std::exception_ptr asideFailure, hereFailure;
    std::thread helper;

    try
    {
        helper = std::thread ([&aside, &asideFailure]
                              {
                                  try
                                  {
                                      aside();
                                  }
                                  catch (...)
                                  {
                                      asideFailure = std::current_exception();
                                  }
                              });
    }
    catch (const std::system_error&)
    {
        aside();
    }

    try
    {
        here();
    }
    catch (...)
    {
        hereFailure = std::current_exception();
    }

    if (helper.joinable())
        helper.join();

    if (hereFailure != nullptr)
        std::rethrow_exception (hereFailure);

    if (asideFailure != nullptr)
        std::rethrow_exception (asideFailure);
}
} // namespace halvex
