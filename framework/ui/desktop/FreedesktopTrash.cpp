#include "framework/ui/desktop/FreedesktopTrash.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvex
{
namespace
{
// Enough for any realistic pile of equally named items; past it the trash is refused.
constexpr int maximumNameAttempts = 10000;

juce::String describeErrno (int error)
{
    return juce::String (std::strerror (error));
}

juce::Result refuse (const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail ("Could not move \"" + file.getFileName() + "\" to the trash: " + reason);
}

/** Creates the folder with access for its owner alone when it is missing. */
bool makePrivateFolder (const juce::File& folder, int& error)
{
    if (folder.isDirectory())
        return true;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
    {
        error = errno;
        return false;
    }

    if (! folder.isDirectory())
    {
        error = ENOTDIR;
        return false;
    }

    return true;
}

bool entryExists (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

/** Moves within one file system by renaming; a regular file on another file system is copied
    and the original removed. Returns 0 or the error. */
int moveEntry (const juce::File& source, const juce::File& target)
{
    if (::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return 0;

    const int error = errno;

    if (error != EXDEV || ! source.existsAsFile() || source.isSymbolicLink())
        return error;

    if (! source.copyFileTo (target))
        return EIO;

    if (! source.deleteFile())
    {
        target.deleteFile();
        return EACCES;
    }

    return 0;
}
} // namespace

FreedesktopTrash::FreedesktopTrash (juce::File trashFolder) : folder (std::move (trashFolder)) {}

juce::File FreedesktopTrash::homeTrashFolderFor (const juce::String& xdgDataHome, const juce::String& home)
{
    if (juce::File::isAbsolutePath (xdgDataHome))
        return juce::File (xdgDataHome).getChildFile ("Trash");

    const auto homeFolder = juce::File::isAbsolutePath (home) ? juce::File (home)
                                                             : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return homeFolder.getChildFile (".local/share/Trash");
}

FreedesktopTrash FreedesktopTrash::forCurrentUser()
{
    return FreedesktopTrash (homeTrashFolderFor (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
                                                 juce::SystemStats::getEnvironmentVariable ("HOME", {})));
}

juce::String FreedesktopTrash::encodePath (const juce::String& path)
{
    juce::String encoded;
    const char* hex = "0123456789ABCDEF";

    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;

        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
        {
            encoded << (char) c;
        }
        else
        {
            encoded << '%' << hex[c >> 4] << hex[c & 15];
        }
    }

    return encoded;
}

juce::String FreedesktopTrash::makeTrashInfo (const juce::String& originalPath, juce::Time deletionTime)
{
    return "[Trash Info]\nPath=" + encodePath (originalPath)
         + "\nDeletionDate=" + deletionTime.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

juce::String FreedesktopTrash::candidateName (const juce::String& fileName, int n)
{
    if (n <= 1)
        return fileName;

    // A leading dot starts a hidden name, not an extension.
    const int dot = fileName.lastIndexOfChar ('.');

    if (dot <= 0)
        return fileName + "." + juce::String (n);

    return fileName.substring (0, dot) + "." + juce::String (n) + fileName.substring (dot);
}

juce::Result FreedesktopTrash::moveToTrash (const juce::File& file, juce::Time deletionTime) const
{
    if (file.getFullPathName().isEmpty() || ! entryExists (file))
        return refuse (file, "it does not exist");

    if (file == folder || folder.isAChildOf (file))
        return refuse (file, "it holds the trash itself");

    int error = 0;
    folder.getParentDirectory().createDirectory();

    for (const auto& needed : { folder, getFilesFolder(), getInfoFolder() })
        if (! makePrivateFolder (needed, error))
            return refuse (file, "the trash folder " + needed.getFullPathName().quoted() + " cannot be created ("
                                     + describeErrno (error) + ")");

    const auto info = makeTrashInfo (file.getFullPathName(), deletionTime);

    for (int n = 1; n <= maximumNameAttempts; ++n)
    {
        const auto name = candidateName (file.getFileName(), n);
        const auto infoFile = getInfoFolder().getChildFile (name + ".trashinfo");
        const auto target = getFilesFolder().getChildFile (name);

        // The info file is created first and exclusively: it reserves the name against any
        // other program trashing an item of the same name at the same moment.
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return refuse (file, "its info file cannot be written (" + describeErrno (errno) + ")");
        }

        if (entryExists (target))
        {
            ::close (fd);
            ::unlink (infoFile.getFullPathName().toRawUTF8());
            continue;
        }

        const bool written = writeAll (fd, info.toRawUTF8(), info.getNumBytesAsUTF8());
        const int writeError = errno;

        if (::close (fd) != 0 || ! written)
        {
            ::unlink (infoFile.getFullPathName().toRawUTF8());
            return refuse (file, "its info file cannot be written (" + describeErrno (written ? errno : writeError) + ")");
        }

        if (const int moveError = moveEntry (file, target); moveError != 0)
        {
            ::unlink (infoFile.getFullPathName().toRawUTF8());
            return refuse (file, describeErrno (moveError));
        }

        return juce::Result::ok();
    }

    return refuse (file, "the trash holds too many items of that name");
}
} // namespace halvex
