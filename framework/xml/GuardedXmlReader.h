#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

namespace halvex
{
/** The one way XML from outside the program (host state, presets, the clipboard, settings
    files, the notice feed and its cache) becomes an element.

    JUCE's parser expands DTD entities recursively, reads files that a DOCTYPE names and recurses
    once per nesting level, so hostile text can hang it, exhaust memory or overflow the stack.
    Every text is therefore screened before JUCE sees it, in one linear pass without recursion,
    against a strict form that covers everything JUCE's own writer produces:
    - no DOCTYPE, ENTITY or other markup declaration, anywhere;
    - no more bytes, no deeper nesting and no more attributes in one element than the caller's
      limits;
    - strictly valid UTF-8 without zero bytes: no overlong forms, no surrogates, nothing above
      U+10FFFF, no cut sequences, so that no text can hide a character behind another encoding;
    - tags, attributes and character references exactly as JUCE reads them (only the five
      predefined entities and numeric references to Unicode scalar values), and a root element
      that is closed.
    Whatever fails the screen is refused with a reason and never parsed. Nothing is read from
    disk but the one file a caller names, and only when it is a regular file. */
class GuardedXmlReader
{
public:
    struct Limits
    {
        /** Largest accepted document, in bytes of UTF-8. */
        size_t maxBytes = 1024 * 1024;
        /** Deepest accepted nesting; the root element is level 1. */
        int maxDepth = 32;
        /** Most attributes accepted in one element. */
        int maxAttributes = std::numeric_limits<int>::max();
    };

    /** The parsed root element, or none and the reason the input was refused. */
    struct Outcome
    {
        std::unique_ptr<juce::XmlElement> element;
        juce::Result status = juce::Result::ok();

        bool succeeded() const noexcept { return element != nullptr; }
    };

    static Outcome readText (const juce::String& text, Limits limits);

    /** Reads at most limits.maxBytes of the file; a leading UTF-8 byte-order mark is skipped.
        Anything but a regular file (a named pipe, a device, a folder) is refused unopened, as
        opening it could wait for ever. */
    static Outcome readFile (const juce::File& file, Limits limits);

    /** A block in the layout of juce::AudioProcessor::copyXmlToBinary: a 32-bit magic number,
        the 32-bit byte count of the text (both little-endian), the text, and a zero byte that
        may be missing. A block shorter than its header says is refused, not read in part. */
    static Outcome readBinaryBlock (const void* data, size_t sizeInBytes, Limits limits);

    /** The screen alone: whether the text may be handed to the parser. */
    static juce::Result screen (const juce::String& text, Limits limits);

    /** The magic number that opens a binary block. */
    static constexpr juce::uint32 binaryBlockMagic = 0x21324356;

private:
    static Outcome readUtf8 (const char* bytes, size_t numBytes, Limits limits);
};
} // namespace halvex
