// Every test process gets a private HOME and XDG_DATA_HOME, so no test ever reads or
// writes the real user's settings, presets or caches.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::string makePrivateHome()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base != '\0' ? base : "/tmp") + "/tolvane-test-XXXXXX";

    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (2);
    }

    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makePrivateHome();
    const auto dataHome = home + "/.local/share";
    std::filesystem::create_directories (dataHome);

    // No test may reach the maker's server: switch the notice fetch off in the maker-wide
    // settings. Tests of the notification service switch it back on against a local server.
    const auto settingsDir = dataHome + "/Marrowkind/Settings";
    std::filesystem::create_directories (settingsDir);
    std::ofstream (settingsDir + "/Marrowkind.mks")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MARROWKIND_GLOBAL_SETTINGS MK-pn1=\"0\"/>\r\n";

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv ("TOLVANE_TEST_HOME", home.c_str(), 1);

    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
