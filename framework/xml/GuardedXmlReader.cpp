#include "framework/xml/GuardedXmlReader.h"

#include <cstring>
#include <limits>

namespace halvex
{
namespace
{
using Pointer = juce::String::CharPointerType;
using juce::juce_wchar;

/** Walks a text once, front to back, the way JUCE's parser would, and stops at the first thing
    outside the strict form. It never recurses: the nesting is a counter. Where the form is
    stricter than JUCE (comments inside tags, a space after '<', unknown entities), the text is
    refused, so that JUCE can never be in a different place of the document than the screen. */
class XmlScreen
{
public:
    XmlScreen (const juce::String& textToScreen, int deepestLevel)
        : text (textToScreen), position (text.getCharPointer()), maxDepth (deepestLevel)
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
                    return refuse (badReference ? referenceProblem : "it holds a malformed tag or attribute");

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
        for (;;)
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
        return digits > 0 && code > 0 && code <= 0x10ffff;
    }

    static constexpr const char* referenceProblem = "it holds an unknown or malformed entity reference";

    const juce::String& text;
    Pointer position;
    const int maxDepth;
    int depth = 0;
    bool badReference = false;
};

juce::Result tooLarge (size_t maxBytes)
{
    return juce::Result::fail ("The XML was refused: it is larger than " + juce::String ((juce::int64) maxBytes) + " bytes.");
}
} // namespace

juce::Result GuardedXmlReader::screen (const juce::String& text, Limits limits)
{
    if (text.getNumBytesAsUTF8() > limits.maxBytes)
        return tooLarge (limits.maxBytes);

    return XmlScreen (text, limits.maxDepth).run();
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
    Outcome outcome;

    if (! file.existsAsFile())
    {
        outcome.status = juce::Result::fail ("There is no file " + file.getFullPathName() + ".");
        return outcome;
    }

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        outcome.status = juce::Result::fail ("The file " + file.getFullPathName() + " could not be opened.");
        return outcome;
    }

    if (stream.getTotalLength() > (juce::int64) limits.maxBytes)
    {
        outcome.status = tooLarge (limits.maxBytes);
        return outcome;
    }

    // One byte more than allowed, in case the file grew since its length was taken.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (ssize_t) limits.maxBytes + 1);

    const auto* data = static_cast<const char*> (bytes.getData());
    size_t size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    return readUtf8 (data, size, limits);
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

    return readUtf8 (bytes + headerBytes, textBytes, limits);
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
    else if (! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        outcome.status = juce::Result::fail ("The XML was refused: it is not valid UTF-8 text.");

    if (outcome.status.failed())
        return outcome;

    return readText (juce::String::fromUTF8 (bytes, (int) numBytes), limits);
}
} // namespace halvex
