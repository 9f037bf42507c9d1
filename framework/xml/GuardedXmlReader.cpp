#include "framework/xml/GuardedXmlReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvex
{
namespace
{
using Pointer = juce::String::CharPointerType;
using juce::juce_wchar;

bool isContinuationByte (unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

/** Well-formed UTF-8 as Unicode defines it: each character in its shortest form, no surrogate
    halves, nothing above U+10FFFF, no sequence cut short. JUCE's own check lets overlong forms
    through, and its decoder then turns an overlong "/" into a real one. */
bool isStrictUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int continuations = 0;
        unsigned char secondLowest = 0x80, secondHighest = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            continuations = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            continuations = 3;
        else
            return false; // a stray continuation byte, an overlong lead (c0, c1) or beyond U+10FFFF

        // The second byte rules out the overlong forms, the surrogates and the values above U+10FFFF.
        if (lead == 0xe0)
            secondLowest = 0xa0;
        else if (lead == 0xed)
            secondHighest = 0x9f;
        else if (lead == 0xf0)
            secondLowest = 0x90;
        else if (lead == 0xf4)
            secondHighest = 0x8f;

        if (numBytes - i <= (size_t) continuations)
            return false;

        if (bytes[i + 1] < secondLowest || bytes[i + 1] > secondHighest)
            return false;

        for (int k = 2; k <= continuations; ++k)
            if (! isContinuationByte (bytes[i + (size_t) k]))
                return false;

        i += (size_t) continuations + 1;
    }

    return true;
}

juce::Result notUtf8()
{
    return juce::Result::fail ("The XML was refused: it is not valid UTF-8 text.");
}

/** Walks a text once, front to back, the way JUCE's parser would, and stops at the first thing
    outside the strict form. It never recurses: the nesting is a counter. Where the form is
    stricter than JUCE (comments inside tags, a space after '<', unknown entities), the text is
    refused, so that JUCE can never be in a different place of the document than the screen. */
class XmlScreen
{
public:
    XmlScreen (const juce::String& textToScreen, GuardedXmlReader::Limits limits)
        : text (textToScreen), position (text.getCharPointer()), maxDepth (limits.maxDepth),
          maxAttributes (limits.maxAttributes)
    {
    }

    juce::Result run()
    {
        // Refused anywhere, even inside comments or values, since nothing of ours writes them.
        if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
            return refuse ("it declares a document type or an entity");

        for (;;)
        {
            const auto c = *position;

            if (c == 0)
                return refuse (depth > 0 ? "it ends before its root element is closed" : "it holds no element");

            if (c != '<')
            {
                if (depth == 0 && ! juce::CharacterFunctions::isWhitespace (c))
                    return refuse ("it has text outside its root element");

                if (c != '&')
                    ++position;
                else if (! skipReference())
                    return refuse (referenceProblem);

                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return refuse ("a comment is not closed");
            }
            else if (startsWith ("<?"))
            {
                // Inside an element, JUCE's parser loops for ever on one that text follows.
                if (depth > 0)
                    return refuse ("it holds a processing instruction inside an element");

                if (! skipPast (2, "?>"))
                    return refuse ("a processing instruction is not closed");
            }
            else if (startsWith ("<![CDATA["))
            {
                if (depth == 0 || ! skipPast (9, "]]>"))
                    return refuse ("it holds a misplaced or unclosed CDATA section");
            }
            else if (startsWith ("<!"))
            {
                return refuse ("it holds a markup declaration");
            }
            else if (startsWith ("</"))
            {
                if (! readClosingTag())
                    return refuse ("it holds a malformed closing tag");

                // JUCE reads nothing after the root element.
                if (--depth == 0)
                    return juce::Result::ok();
            }
            else
            {
                ++position;

                if (! skipName())
                    return refuse ("it holds a malformed tag");

                if (++depth > maxDepth)
                    return refuse ("it nests deeper than " + juce::String (maxDepth) + " levels");

                bool selfClosing = false;

                if (! readAttributes (selfClosing))
                {
                    if (tooManyAttributes)
                        return refuse ("an element holds more than " + juce::String (maxAttributes) + " attributes");

                    return refuse (badReference ? referenceProblem : "it holds a malformed tag or attribute");
                }

                if (selfClosing && --depth == 0)
                    return juce::Result::ok();
            }
        }
    }

private:
    static juce::Result refuse (const juce::String& reason) { return juce::Result::fail ("The XML was refused: " + reason + "."); }

    // The characters JUCE's parser accepts in tag and attribute names.
    static bool isNameCharacter (juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* ascii) const noexcept
    {
        return position.compareUpTo (juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
    }

    /** Steps over the opening of `length` characters, then past the terminator, as JUCE does. */
    bool skipPast (int length, const char* terminator) noexcept
    {
        position += length;
        const auto index = position.indexOf (juce::CharPointer_ASCII (terminator));

        if (index < 0)
            return false;

        position += index + (int) std::strlen (terminator);
        return true;
    }

    void skipWhitespace() noexcept
    {
        while (*position != 0 && juce::CharacterFunctions::isWhitespace (*position))
            ++position;
    }

    bool skipName() noexcept
    {
        const auto start = position;

        while (isNameCharacter (*position))
            ++position;

        return position != start;
    }

    /** At '<' of "</name>", with optional white space before the '>'. */
    bool readClosingTag() noexcept
    {
        if (depth == 0)
            return false;

        position += 2;

        if (! skipName())
            return false;

        skipWhitespace();

        if (*position != '>')
            return false;

        ++position;
        return true;
    }

    /** After the tag name: attributes up to "/>" or ">". */
    bool readAttributes (bool& selfClosing) noexcept
    {
        for (int count = 0;; ++count)
        {
            skipWhitespace();

            if (startsWith ("/>"))
            {
                position += 2;
                selfClosing = true;
                return true;
            }

            if (*position == '>')
            {
                ++position;
                return true;
            }

            if (! skipName())
                return false;

            if (count == maxAttributes)
            {
                tooManyAttributes = true;
                return false;
            }

            skipWhitespace();

            if (*position != '=')
                return false;

            ++position;
            skipWhitespace();

            if (! readQuotedValue())
                return false;
        }
    }

    bool readQuotedValue() noexcept
    {
        const auto quote = *position;

        if (quote != '"' && quote != '\'')
            return false;

        ++position;

        for (;;)
        {
            const auto c = *position;

            if (c == 0)
                return false;

            if (c == quote)
            {
                ++position;
                return true;
            }

            if (c == '&')
            {
                if (! skipReference())
                {
                    badReference = true;
                    return false;
                }
            }
            else
            {
                ++position;
            }
        }
    }

    /** At '&': one of the five predefined entities (in any letter case, as JUCE reads them) or
        a numeric reference to a Unicode scalar value. */
    bool skipReference() noexcept
    {
        ++position;

        if (*position == '#')
            return skipNumericReference();

        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (name);

            if (position.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                position += length;
                return true;
            }
        }

        return false;
    }

    bool skipNumericReference() noexcept
    {
        ++position;
        const bool hexadecimal = *position == 'x' || *position == 'X';

        if (hexadecimal)
            ++position;

        // JUCE reads at most 8 hexadecimal or 12 decimal digits.
        const int maxDigits = hexadecimal ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;

        for (; *position != ';'; ++position)
        {
            const int digit = hexadecimal ? juce::CharacterFunctions::getHexDigitValue (*position)
                                          : (juce::CharacterFunctions::isDigit (*position) ? (int) (*position - '0') : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            code = code * (hexadecimal ? 16 : 10) + digit;
        }

        ++position;

        // A surrogate half is no character: JUCE would store it and write it out as invalid UTF-8.
        const bool isSurrogate = code >= 0xd800 && code <= 0xdfff;
        return digits > 0 && code > 0 && code <= 0x10ffff && ! isSurrogate;
    }

    static constexpr const char* referenceProblem = "it holds an unknown or malformed entity reference";

    const juce::String& text;
    Pointer position;
    const int maxDepth;
    const int maxAttributes;
    int depth = 0;
    bool badReference = false;
    bool tooManyAttributes = false;
};

juce::Result tooLarge (size_t maxBytes)
{
    return juce::Result::fail ("The XML was refused: it is larger than " + juce::String ((juce::int64) maxBytes) + " bytes.");
}

GuardedXmlReader::Outcome refused (const juce::String& reason)
{
    GuardedXmlReader::Outcome outcome;
    outcome.status = juce::Result::fail (reason);
    return outcome;
}

/** An open file descriptor, closed when it goes. */
struct ScopedDescriptor
{
    explicit ScopedDescriptor (int openedDescriptor) noexcept : descriptor (openedDescriptor) {}
    ~ScopedDescriptor()
    {
        if (isOpen())
            ::close (descriptor);
    }

    bool isOpen() const noexcept { return descriptor >= 0; }

    /** Reads to the end of the file, but never more than maxBytes; the block starts at the
        expected size and grows only for a file that grew. False on a read error. */
    bool readAll (juce::MemoryBlock& block, size_t expectedBytes, size_t maxBytes) const
    {
        block.setSize (std::min (expectedBytes, maxBytes));
        size_t filled = 0;

        for (;;)
        {
            if (filled == block.getSize())
            {
                if (filled == maxBytes)
                    return true;

                block.setSize (std::min (maxBytes, filled * 2 + 4096));
            }

            const auto got = ::read (descriptor, static_cast<char*> (block.getData()) + filled, block.getSize() - filled);

            if (got == 0)
                break;

            if (got < 0)
            {
                if (errno == EINTR)
                    continue;

                return false;
            }

            filled += (size_t) got;
        }

        block.setSize (filled);
        return true;
    }

    const int descriptor;

    JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
};
} // namespace

juce::Result GuardedXmlReader::screen (const juce::String& text, Limits limits)
{
    if (text.getNumBytesAsUTF8() > limits.maxBytes)
        return tooLarge (limits.maxBytes);

    // A juce::String keeps whatever bytes it was made from, so a text that arrives as one (the
    // clipboard) is checked here, not only the bytes of files and blocks.
    const auto* bytes = text.toRawUTF8();

    if (! isStrictUtf8 (bytes, std::strlen (bytes)))
        return notUtf8();

    return XmlScreen (text, limits).run();
}

GuardedXmlReader::Outcome GuardedXmlReader::readText (const juce::String& text, Limits limits)
{
    Outcome outcome;
    outcome.status = screen (text, limits);

    if (outcome.status.failed())
        return outcome;

    // Parsed from the text alone: a document made from a file could reach other files.
    juce::XmlDocument document (text);
    outcome.element = document.getDocumentElement();

    if (outcome.element == nullptr)
        outcome.status = juce::Result::fail ("The XML could not be read: " + document.getLastParseError() + ".");

    return outcome;
}

GuardedXmlReader::Outcome GuardedXmlReader::readFile (const juce::File& file, Limits limits)
{
    const auto path = file.getFullPathName();
    const auto notRegular = [&path] { return refused ("The file " + path + " was refused: it is not a regular file."); };

    // Asked before opening: opening a named pipe waits for a writer, and a device may act on it.
    struct stat info {};

    if (::stat (path.toRawUTF8(), &info) != 0)
        return refused ("There is no file " + path + ".");

    if (! S_ISREG (info.st_mode))
        return notRegular();

    // Never blocking, and asked again of what was opened, in case the path changed in between.
    const ScopedDescriptor opened (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    if (! opened.isOpen())
        return refused ("The file " + path + " could not be opened.");

    if (::fstat (opened.descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        return notRegular();

    if (info.st_size > (off_t) limits.maxBytes)
        return refused (tooLarge (limits.maxBytes).getErrorMessage());

    // One byte more than allowed, so a file that grew past the limit since is caught by it.
    juce::MemoryBlock bytes;

    if (! opened.readAll (bytes, (size_t) info.st_size + 1, limits.maxBytes + 1))
        return refused ("The file " + path + " could not be read.");

    auto* data = static_cast<const char*> (bytes.getData());
    auto numBytes = bytes.getSize();

    // The bound counts the byte-order mark, as the size asked above did: a file that grew
    // during the read is refused, not read cut short.
    if (numBytes > limits.maxBytes)
        return refused (tooLarge (limits.maxBytes).getErrorMessage());

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        numBytes -= 3;
    }

    return readUtf8 (data, numBytes, limits);
}

GuardedXmlReader::Outcome GuardedXmlReader::readBinaryBlock (const void* data, size_t sizeInBytes, Limits limits)
{
    Outcome outcome;
    constexpr size_t headerBytes = 8;

    if (data == nullptr || sizeInBytes < headerBytes || juce::ByteOrder::littleEndianInt (data) != binaryBlockMagic)
    {
        outcome.status = juce::Result::fail ("The block was refused: it has no valid header.");
        return outcome;
    }

    const auto* bytes = static_cast<const char*> (data);
    const auto textBytes = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textBytes == 0)
    {
        outcome.status = juce::Result::fail ("The block was refused: its header announces no text.");
        return outcome;
    }

    if (textBytes > limits.maxBytes)
    {
        outcome.status = tooLarge (limits.maxBytes);
        return outcome;
    }

    if (sizeInBytes - headerBytes < textBytes)
    {
        outcome.status = juce::Result::fail ("The block was refused: it is shorter than its header says.");
        return outcome;
    }

    // JUCE's own reader stops at the first zero byte, and some writers count the closing one in:
    // one zero byte ending the counted text is that terminator, not part of the text.
    const auto* text = bytes + headerBytes;
    const auto counted = text[textBytes - 1] == 0 ? textBytes - 1 : textBytes;

    return readUtf8 (text, counted, limits);
}

GuardedXmlReader::Outcome GuardedXmlReader::readUtf8 (const char* bytes, size_t numBytes, Limits limits)
{
    Outcome outcome;

    if (numBytes > limits.maxBytes || numBytes > (size_t) std::numeric_limits<int>::max())
        outcome.status = tooLarge (limits.maxBytes);
    else if (numBytes == 0)
        outcome.status = juce::Result::fail ("The XML was refused: it is empty.");
    else if (std::memchr (bytes, 0, numBytes) != nullptr)
        outcome.status = juce::Result::fail ("The XML was refused: it holds a zero byte.");
    else if (! isStrictUtf8 (bytes, numBytes))
        outcome.status = notUtf8();

    if (outcome.status.failed())
        return outcome;

    return readText (juce::String::fromUTF8 (bytes, (int) numBytes), limits);
}
} // namespace halvex
