/*
 * Tests GuardedXmlReader, which checks XML text, files and binary state blocks against size, depth
 * and attribute limits and against constructs it refuses, before JUCE's parser sees them.
 * readText, readFile and readBinaryBlock return a result whose status carries the refusal message
 * and whose element is set only on success; screen runs the check alone. Accepted documents must
 * parse exactly as juce::parseXML parses them, refused ones must name their reason, and fuzzed
 * text shows that screen and parser agree on where tags are. File tests cover byte-order marks,
 * encodings, special files and a file whose size reads as zero.
 */
#include "framework/xml/GuardedXmlReader.h"
#include "support/HostileXml.h"
#include "support/PipeReleaser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using halvex::GuardedXmlReader;

namespace
{
// Limits at their defaults; the refusal messages below show a default maximum depth of 32.
const GuardedXmlReader::Limits defaultLimits {};

// Wrapping in CharPointer_UTF8 makes juce::String decode the multi-byte characters as UTF-8 rather
// than as single 8-bit bytes.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A shared scratch folder under the test-home variable, or /tmp when it is unset; files in it are
// overwritten by each test that uses them.
juce::File workFolder()
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("TOLVANE_TEST_HOME", "/tmp")).getChildFile ("xml");
    folder.createDirectory();
    return folder;
}

// Returns a document exactly levels elements deep, the root counted: nested (3) is
// <r><a><a></a></a></r>. levels must be at least 1.
juce::String nested (int levels)
{
    return "<r>" + juce::String::repeatedString ("<a>", levels - 1) + juce::String::repeatedString ("</a>", levels - 1) + "</r>";
}

/** What our own writers produce must pass unchanged: the reader's element equals JUCE's. */
TEST (GuardedXmlReader, AcceptsWhatJuceWritesAndParsesItAsJuceDoes)
{
    // Quotes, an ampersand, angle brackets, a tab and non-ASCII characters make JUCE's writer emit
    // escapes, which the reader must take exactly as JUCE's parser does.
    juce::XmlElement settings ("Tolvane_SETTINGS");
    settings.setAttribute ("Input", 0.123456789);
    settings.setAttribute ("SpringType", "RE-201 (dark)");
    settings.setAttribute ("Preset", utf8 ("/home/u/Presets/Tom & \"Jerry\" <1>\t\u00e9\u00f8.mkp"));
    for (int i = 0; i < 40; ++i)
        settings.setAttribute ("Attribute" + juce::String (i), i * 0.25);

    juce::XmlElement tree ("Root");
    auto* child = tree.createNewChildElement ("Child");
    child->setAttribute ("a", "1");
    child->addTextElement (utf8 ("text with & and < and \u00fc"));
    tree.createNewChildElement ("Empty");

    // The hand-written document mixes comments, a processing instruction, upper-case and numeric
    // references and CDATA, and the last one sits exactly at the depth limit.
    const juce::String documents[] = {
        settings.toString(),
        settings.toString (juce::XmlElement::TextFormat().singleLine()),
        settings.toString (juce::XmlElement::TextFormat().withoutHeader()),
        tree.toString(),
        "<!-- a comment --><?pi data?>\r\n<r x='1' y = \"&amp;&LT;&#65;&#x42;\"><![CDATA[<not a tag>]]><!-- <a> --><b/>text</r> trailing, never read",
        utf8 ("<element attribute=\"\u20ac \u00e9\"/>"),
        nested (defaultLimits.maxDepth),
    };

    for (const auto& text : documents)
    {
        const auto read = GuardedXmlReader::readText (text, defaultLimits);
        ASSERT_TRUE (read.succeeded()) << read.status.getErrorMessage() << "\n" << text;
        EXPECT_TRUE (read.status.wasOk());
        // false makes attribute order count, so the reader must yield the same element as JUCE
        // down to the order of its attributes.
        EXPECT_TRUE (read.element->isEquivalentTo (juce::parseXML (text).get(), false)) << text;
    }
}

struct RefusedCase
{
    const char* name;
    juce::String text;
    // Matched with contains, so a distinctive part of the message is enough.
    const char* reason; // a part of the message
};

TEST (GuardedXmlReader, RefusesWhatJucesParserMustNotSee)
{
    // The surrogate cases sit at both ends of the surrogate range; the document-type cases include
    // lower case and a declaration hidden in a comment, and the truncated cases stop inside a
    // value, between attributes and in the content.
    const RefusedCase cases[] = {
        { "document type", "<!DOCTYPE r><r/>", "document type or an entity" },
        { "lower-case document type", "<!doctype r><r/>", "document type or an entity" },
        { "entity inside a comment", "<r><!-- <!ENTITY x \"y\"> --></r>", "document type or an entity" },
        { "other declaration", "<r><!ELEMENT r ANY></r>", "markup declaration" },
        { "one level too deep", nested (defaultLimits.maxDepth + 1), "deeper than 32" },
        { "unknown entity", "<r a=\"&x;\"/>", "entity reference" },
        { "entity without semicolon", "<r a=\"&amp\"/>", "entity reference" },
        { "reference to character 0", "<r a=\"&#0;\"/>", "entity reference" },
        { "reference beyond Unicode", "<r a=\"&#x110000;\"/>", "entity reference" },
        { "reference to the first surrogate", "<r a=\"&#xD800;\"/>", "entity reference" },
        { "reference to the last surrogate", "<r>&#57343;</r>", "entity reference" },
        { "surrogate held by the text", "<r a=\"" + juce::String::charToString (0xdc00) + "\"/>", "not valid UTF-8" },
        { "too many digits", "<r a=\"&#0000000000065;\"/>", "entity reference" },
        { "entity in text", "<r>&x;</r>", "entity reference" },
        { "truncated inside a value", "<?xml version=\"1.0\"?><r a=\"1\" b=\"2", "malformed tag or attribute" },
        { "truncated between attributes", "<?xml version=\"1.0\"?><r a=\"1\" ", "malformed tag or attribute" },
        { "truncated in the content", "<r><a/>", "before its root element is closed" },
        { "text before the root", "hello <r/>", "text outside its root element" },
        { "space after '<'", "< r/>", "malformed tag" },
        { "comment inside a tag", "<r <!-- c --> a=\"1\"/>", "malformed tag or attribute" },
        { "value without quotes", "<r a=1/>", "malformed tag or attribute" },
        { "a quote where an attribute belongs", "<r><a \"" + juce::String::repeatedString ("<x>", 100) + "\"/></r>", "malformed tag" },
        { "unclosed comment", "<r><!-- </r>", "comment is not closed" },
        { "processing instruction in an element", "<r><?p?>text</r>", "processing instruction inside an element" },
        { "CDATA before the root", "<![CDATA[x]]><r/>", "CDATA" },
        { "stray closing tag", "</r>", "malformed closing tag" },
        { "nothing", "", "holds no element" },
        { "only a declaration", "<?xml version=\"1.0\"?>", "holds no element" },
    };

    for (const auto& c : cases)
    {
        const auto read = GuardedXmlReader::readText (c.text, defaultLimits);
        EXPECT_FALSE (read.succeeded()) << c.name;
        EXPECT_TRUE (read.status.getErrorMessage().contains (c.reason)) << c.name << ": " << read.status.getErrorMessage();
    }
}

TEST (GuardedXmlReader, RefusesEveryHostileDocument)
{
    // Every document the shared helper builds on root r, attribute a and value 1 is refused.
    for (const auto& document : tolvane::test::hostileDocuments ("r", "a", "1"))
        EXPECT_FALSE (GuardedXmlReader::readText (document.text, defaultLimits).succeeded()) << document.name;
}

/** The deepest nesting of elements (text nodes not counted), walked without recursion. */
int elementDepth (const juce::XmlElement& root)
{
    // Each pending entry pairs an element with its depth, the root counting as 1; text nodes are
    // skipped because JUCE keeps text as child elements.
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);

        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, depth + 1);
    }

    return deepest;
}

/** Whatever the screen lets through, JUCE parses to the end (a processing instruction followed by
    text inside an element once made it loop for ever) and no deeper than the limit: the screen
    and the parser never disagree on where a tag starts, even in mangled text. */
TEST (GuardedXmlReader, MangledDocumentsThatPassNeverNestDeeperThanTheLimit)
{
    // The base document nests r, a, a and a self-closing a, exactly 4 deep, so one inserted "<a>"
    // in the right place breaks the limit; its CDATA holds tags that must not count.
    constexpr int limit = 4;
    const char* pieces[] = { "<a>", "</a>", "<a/>", "<a b=\"", "<a b='", "\"", "'", "=", ">", "/>", "<", "&amp;", "&",
                             ";", "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>", " ", "x", "<a b=\"1\">", "</", "<?p?>",
                             "&#65;", "&#x", "\n", "\t", "<!-", "</a >", "<a\tb='1'>", "-", "?" };
    const juce::String base = "<?xml version=\"1.0\"?>\n<r v=\"1\"><a b=\"&lt;\">t<a><!-- c --><a c='2'/>x</a></a>"
                              "<![CDATA[<a><a><a>]]><a/></r>";

    // A fixed seed gives the same 20000 documents on every run, so a failure can be repeated.
    juce::Random random (20240611);
    int accepted = 0;

    for (int round = 0; round < 20000; ++round)
    {
        auto text = base;

        // One to six edits at random places: one in four deletes one to four characters, the rest
        // insert a random piece.
        for (int edits = 1 + random.nextInt (6); --edits >= 0;)
        {
            const int at = random.nextInt (text.length() + 1);

            if (random.nextInt (4) == 0)
                text = text.substring (0, at) + text.substring (at + 1 + random.nextInt (4));
            else
                text = text.substring (0, at) + pieces[random.nextInt ((int) std::size (pieces))] + text.substring (at);
        }

        // A size limit of 4096 bytes and a depth limit of 4.
        const auto read = GuardedXmlReader::readText (text, { 4096, limit });

        if (read.succeeded())
        {
            ++accepted;
            ASSERT_LE (elementDepth (*read.element), limit) << text;
        }
    }

    EXPECT_GT (accepted, 1000) << "too few mangled documents passed to show anything";
}

TEST (GuardedXmlReader, ScreensAMillionLevelsWithoutRecursing)
{
    // A million opening and a million closing tags, seven million characters, well within 16 MiB;
    // screen is called alone, without a parse.
    const auto deep = juce::String::repeatedString ("<a>", 1000000) + juce::String::repeatedString ("</a>", 1000000);
    const auto result = GuardedXmlReader::screen (deep, { 16 * 1024 * 1024, 2000000 });
    EXPECT_TRUE (result.wasOk()) << "a nesting within the limits passes, however deep";

    // The document is exactly 1000000 deep, so a limit of 999999 is one short and refused.
    EXPECT_TRUE (GuardedXmlReader::screen (deep, { 16 * 1024 * 1024, 999999 }).failed());
}

TEST (GuardedXmlReader, SizeLimitCountsBytes)
{
    // Each é is two bytes in UTF-8, so the document is 209 bytes but only 109 characters; a limit
    // of size - 1 is refused only if bytes are counted.
    const auto document = "<r a=\"" + juce::String::repeatedString (utf8 ("\u00e9"), 100) + "\"/>"; // 200 bytes of value
    const auto size = document.getNumBytesAsUTF8();

    EXPECT_TRUE (GuardedXmlReader::readText (document, { size, 32 }).succeeded());
    const auto refused = GuardedXmlReader::readText (document, { size - 1, 32 });
    EXPECT_FALSE (refused.succeeded());
    EXPECT_TRUE (refused.status.getErrorMessage().contains ("larger than")) << refused.status.getErrorMessage();
}

TEST (GuardedXmlReader, FilesAreReadWithinTheirLimitAndAloneWithoutWhatTheyName)
{
    const auto folder = workFolder();
    const auto external = folder.getChildFile ("ext.dtd");
    // The external file defines entity v, which the case "external document type" names through
    // its document type and uses in a=&v;; that case is refused rather than resolved.
    ASSERT_TRUE (external.replaceWithText ("<!ENTITY v \"taken from another file\">"));

    struct FileCase
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool accepted;
    };

    const auto bytesOf = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    juce::MemoryBlock withByteOrderMark ("\xef\xbb\xbf", 3);
    withByteOrderMark.append ("<r a=\"1\"/>", 10);

    // The limits here are 1024 bytes and depth 32: the zero-byte case is 15 bytes with a NUL
    // before a second element, and 2000 x's put the last case past the size limit.
    const FileCase cases[] = {
        { "plain", bytesOf ("<?xml version=\"1.0\"?>\r\n<r a=\"1\"/>\r\n"), true },
        { "byte-order mark", withByteOrderMark, true },
        { "external document type", bytesOf ("<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"ext.dtd\">\n<r a=\"&v;\"/>"), false },
        { "zero byte", juce::MemoryBlock ("<r a=\"1\"/>\0<x/>", 15), false },
        { "not UTF-8", juce::MemoryBlock ("<r a=\"\xe9\"/>", 10), false },
        { "empty", juce::MemoryBlock(), false },
        { "above the limit", bytesOf ("<r a=\"" + juce::String::repeatedString ("x", 2000) + "\"/>"), false },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case.xml");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto read = GuardedXmlReader::readFile (file, { 1024, 32 });
        EXPECT_EQ (read.succeeded(), c.accepted) << c.name << ": " << read.status.getErrorMessage();

        if (read.succeeded())
        {
            // Every accepted case holds a="1", the byte-order-mark case included, so the mark is
            // skipped rather than taken into the document.
            EXPECT_EQ (read.element->getStringAttribute ("a"), "1") << c.name;
        }
    }

    // A missing path and a directory are refused as well.
    EXPECT_FALSE (GuardedXmlReader::readFile (folder.getChildFile ("missing.xml"), defaultLimits).succeeded());
    EXPECT_FALSE (GuardedXmlReader::readFile (folder, defaultLimits).succeeded());
}

TEST (GuardedXmlReader, AFileThatGrowsPastTheLimitDuringTheReadIsRefusedEvenWithAByteOrderMark)
{
    // A file may grow between the size asked before the read and the read itself. A process's
    // command line looks the same to the reader (its size reads as zero, and its bytes are ours
    // to choose): a byte-order mark, a document within the limit, then enough blanks that the
    // whole is past the limit only when the mark is counted.
    constexpr size_t limit = 100;
    const std::string firstArgument = "\xef\xbb\xbf<r a=\"1\"/>" + std::string (limit, ' ');
    // sleep gets the document as argv[0], which it does not read, and 30 as the seconds to wait;
    // the const_cast only fits posix_spawnp's char* const array, nothing writes the strings.
    char* const arguments[] = { const_cast<char*> (firstArgument.c_str()), const_cast<char*> ("30"), nullptr };
    pid_t child = 0;
    ASSERT_EQ (posix_spawnp (&child, "sleep", nullptr, nullptr, arguments, environ), 0);

    // The command line shows once the new program has set it up, a moment after the spawn.
    const auto commandLine = juce::File ("/proc/" + juce::String (child) + "/cmdline");
    juce::MemoryBlock shown;
    // The comma expression loads the file, then tests for emptiness: up to 1000 tries 2 ms apart,
    // about two seconds.
    for (int attempt = 0; attempt < 1000 && (commandLine.loadFileAsData (shown), shown.getSize() == 0); ++attempt)
        juce::Thread::sleep (2);

    // The size asked before the read is zero for this file, so only a count kept during the read
    // can find that the bytes exceed the limit.
    const auto read = GuardedXmlReader::readFile (commandLine, { limit, 32 });
    // The child is killed and reaped right after the read, before any assertion, so no sleep
    // process outlives the test.
    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);

    EXPECT_FALSE (read.succeeded()) << "read cut short instead of refused";
    EXPECT_TRUE (read.status.getErrorMessage().contains ("larger than")) << read.status.getErrorMessage();
}

/** Only Unicode's well-formed byte sequences pass: a character in any longer form than its
    shortest could hide a "/" or a "<" from whatever checks the text before or after us. */
TEST (GuardedXmlReader, AcceptsOnlyWellFormedUtf8)
{
    struct ByteCase
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool accepted;
    };

    // Accepted cases lie on the edges of each sequence length and either side of the surrogates;
    // refused ones are overlong forms, surrogates alone or paired, values above U+10FFFF,
    // impossible lead bytes, lone continuations and cut or broken sequences.
    const ByteCase cases[] = {
        { "ASCII", { 'a' }, true },
        { "two bytes, lowest", { 0xc2, 0x80 }, true },
        { "two bytes, highest", { 0xdf, 0xbf }, true },
        { "three bytes, lowest", { 0xe0, 0xa0, 0x80 }, true },
        { "just below the surrogates", { 0xed, 0x9f, 0xbf }, true },
        { "just above the surrogates", { 0xee, 0x80, 0x80 }, true },
        { "three bytes, highest", { 0xef, 0xbf, 0xbf }, true },
        { "four bytes, lowest", { 0xf0, 0x90, 0x80, 0x80 }, true },
        { "U+10FFFF", { 0xf4, 0x8f, 0xbf, 0xbf }, true },
        { "overlong slash in two bytes", { 0xc0, 0xaf }, false },
        { "overlong in two bytes, highest", { 0xc1, 0xbf }, false },
        { "overlong slash in three bytes", { 0xe0, 0x80, 0xaf }, false },
        { "overlong in three bytes, highest", { 0xe0, 0x9f, 0xbf }, false },
        { "overlong slash in four bytes", { 0xf0, 0x80, 0x80, 0xaf }, false },
        { "overlong in four bytes, highest", { 0xf0, 0x8f, 0xbf, 0xbf }, false },
        { "first surrogate", { 0xed, 0xa0, 0x80 }, false },
        { "last surrogate", { 0xed, 0xbf, 0xbf }, false },
        { "a surrogate pair", { 0xed, 0xa0, 0xbd, 0xed, 0xb8, 0x80 }, false },
        { "just above U+10FFFF", { 0xf4, 0x90, 0x80, 0x80 }, false },
        { "lead byte f5", { 0xf5, 0x80, 0x80, 0x80 }, false },
        { "five-byte form", { 0xf8, 0x88, 0x80, 0x80, 0x80 }, false },
        { "byte ff", { 0xff }, false },
        { "lone continuation byte", { 0x80 }, false },
        { "two bytes cut", { 0xc3 }, false },
        { "three bytes cut", { 0xe2, 0x82 }, false },
        { "four bytes cut", { 0xf0, 0x9f, 0x98 }, false },
        { "continuation replaced by ASCII", { 0xe2, 0x28, 0xa1 }, false },
    };

    // Wraps the bytes in the binary block layout: the magic number and the text length, each
    // written by MemoryOutputStream as a little-endian int, then the text with no closing zero.
    const auto blockAround = [] (const std::vector<unsigned char>& bytes, bool inValue)
    {
        const juce::String before (inValue ? "<r a=\"" : "<r a=\"1\"/>"), after (inValue ? "\"/>" : "");
        juce::MemoryBlock text;
        text.append (before.toRawUTF8(), before.getNumBytesAsUTF8());
        text.append (bytes.data(), bytes.size());
        text.append (after.toRawUTF8(), after.getNumBytesAsUTF8());

        juce::MemoryOutputStream block;
        block.writeInt ((int) GuardedXmlReader::binaryBlockMagic);
        block.writeInt ((int) text.getSize());
        block << text;
        return block.getMemoryBlock();
    };

    for (const auto& c : cases)
    {
        // Inside a value, and after the root element, where JUCE reads nothing but we still look.
        for (bool inValue : { true, false })
        {
            const auto block = blockAround (c.bytes, inValue);
            const auto read = GuardedXmlReader::readBinaryBlock (block.getData(), block.getSize(), defaultLimits);
            EXPECT_EQ (read.succeeded(), c.accepted) << c.name << (inValue ? " in a value" : " after the root");

            if (! c.accepted)
            {
                EXPECT_TRUE (read.status.getErrorMessage().contains ("not valid UTF-8")) << c.name << ": " << read.status.getErrorMessage();
            }
            else if (inValue)
            {
                // The expected value is JUCE's own decoding of the same bytes, bounded by a start
                // and an end pointer because the bytes carry no closing zero.
                const juce::String expected (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (c.bytes.data())),
                                             juce::CharPointer_UTF8 (reinterpret_cast<const char*> (c.bytes.data() + c.bytes.size())));
                EXPECT_EQ (read.element->getStringAttribute ("a"), expected) << c.name;
            }
        }
    }
}

TEST (GuardedXmlReader, AttributeLimitHoldsForEachElement)
{
    GuardedXmlReader::Limits limits;
    // Only maxAttributes changes; three attributes on each of two elements pass, so the count is
    // per element, not per document.
    limits.maxAttributes = 3;

    EXPECT_TRUE (GuardedXmlReader::readText ("<r a='1' b='2' c='3'><s d='4' e='5' f='6'/></r>", limits).succeeded());

    for (const auto* text : { "<r a='1' b='2' c='3' d='4'/>", "<r><s a='1' b='2' c='3' d='4'></s></r>" })
    {
        const auto read = GuardedXmlReader::readText (text, limits);
        EXPECT_FALSE (read.succeeded()) << text;
        EXPECT_TRUE (read.status.getErrorMessage().contains ("more than 3 attributes")) << read.status.getErrorMessage();
    }
}

TEST (GuardedXmlReader, FilesThatAreNotRegularAreRefusedUnopened)
{
    const auto pipe = workFolder().getChildFile ("pipe.xml");
    // Removes a pipe left from an earlier run so mkfifo can create it again.
    pipe.deleteFile();
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a FIFO for reading blocks until a writer opens it, so the releaser keeps the test
    // from hanging; its stop() returning true is reported as the reader having opened the pipe.
    tolvane::test::PipeReleaser releaser (pipe, 10000);
    const auto read = GuardedXmlReader::readFile (pipe, defaultLimits);

    EXPECT_FALSE (releaser.stop()) << "the reader opened the pipe and waited for a writer";
    EXPECT_FALSE (read.succeeded());
    EXPECT_TRUE (read.status.getErrorMessage().contains ("not a regular file")) << read.status.getErrorMessage();

    // /dev/null, a character device, is refused for the same reason.
    EXPECT_TRUE (GuardedXmlReader::readFile (juce::File ("/dev/null"), defaultLimits).status.getErrorMessage().contains ("not a regular file"));
    pipe.deleteFile();
}

// Builds a block the way a JUCE plugin stores its state, so these tests read exactly what JUCE
// writes.
juce::MemoryBlock binaryBlockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

TEST (GuardedXmlReader, BinaryBlocksAreReadWholeOrNotAtAll)
{
    juce::XmlElement xml ("Tolvane_SETTINGS");
    for (int i = 0; i < 30; ++i)
        xml.setAttribute ("Parameter" + juce::String (i), i / 30.0);

    const auto block = binaryBlockOf (xml);
    const auto whole = GuardedXmlReader::readBinaryBlock (block.getData(), block.getSize(), defaultLimits);
    ASSERT_TRUE (whole.succeeded()) << whole.status.getErrorMessage();
    EXPECT_TRUE (whole.element->isEquivalentTo (&xml, false));

    // Hosts may store the block without JUCE's closing zero byte; bytes after the text are ignored.
    EXPECT_TRUE (GuardedXmlReader::readBinaryBlock (block.getData(), block.getSize() - 1, defaultLimits).succeeded());
    juce::MemoryBlock padded (block);
    padded.append ("garbage", 7);
    EXPECT_TRUE (GuardedXmlReader::readBinaryBlock (padded.getData(), padded.getSize(), defaultLimits).succeeded());

    // Some writers count the closing zero byte in, as JUCE's own reader allows; one more zero
    // byte is no terminator but part of the text, and refused.
    const auto withCountedZeros = [&block] (int zeros)
    {
        // Copies JUCE's block without its closing zero, appends the given number of zero bytes and
        // rewrites the length, the second 32-bit word stored little-endian, to count them.
        juce::MemoryBlock changed (block.getData(), block.getSize() - 1);
        const auto textBytes = (juce::uint32) (changed.getSize() - 8);
        for (int i = 0; i < zeros; ++i)
            changed.append ("", 1);
        static_cast<juce::uint32*> (changed.getData())[1] = juce::ByteOrder::swapIfBigEndian (textBytes + (juce::uint32) zeros);
        return changed;
    };

    const auto countedTerminator = withCountedZeros (1);
    const auto closed = GuardedXmlReader::readBinaryBlock (countedTerminator.getData(), countedTerminator.getSize(), defaultLimits);
    // With one counted zero the text ends in its terminator and must still parse to the original
    // element.
    ASSERT_TRUE (closed.succeeded()) << closed.status.getErrorMessage();
    EXPECT_TRUE (closed.element->isEquivalentTo (&xml, false));
    const auto twoZeros = withCountedZeros (2);
    EXPECT_FALSE (GuardedXmlReader::readBinaryBlock (twoZeros.getData(), twoZeros.getSize(), defaultLimits).succeeded());

    // Every cut inside the header or the text is refused, even where the cut text would still parse.
    for (size_t size = 0; size < block.getSize() - 1; ++size)
        EXPECT_FALSE (GuardedXmlReader::readBinaryBlock (block.getData(), size, defaultLimits).succeeded()) << size << " bytes";
}

TEST (GuardedXmlReader, BinaryBlocksWithABadHeaderAreRefused)
{
    const auto block = binaryBlockOf (juce::XmlElement ("r"));

    const auto withHeader = [&block] (juce::uint32 magic, juce::uint32 length)
    {
        juce::MemoryBlock changed (block);
        auto* words = static_cast<juce::uint32*> (changed.getData());
        words[0] = juce::ByteOrder::swapIfBigEndian (magic);
        words[1] = juce::ByteOrder::swapIfBigEndian (length);
        return changed;
    };

    // The block less its 8-byte header and JUCE's closing zero byte.
    const auto textLength = (juce::uint32) block.getSize() - 9;

    struct HeaderCase
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // "longer than the block" claims two bytes more than the one byte left after the text;
    // 0xffffffff is also past the default size limit.
    const HeaderCase cases[] = {
        { "wrong magic number", withHeader (0x21324357, textLength) },
        { "no text", withHeader (GuardedXmlReader::binaryBlockMagic, 0) },
        { "longer than the block", withHeader (GuardedXmlReader::binaryBlockMagic, textLength + 2) },
        { "beyond the size limit", withHeader (GuardedXmlReader::binaryBlockMagic, 0xffffffff) },
        { "text of zero bytes", [] {
              // Twenty zero bytes: the header takes the first eight and its length claims the
              // remaining 12, every one of them zero.
              juce::MemoryBlock zeros (20, true);
              static_cast<juce::uint32*> (zeros.getData())[0] = juce::ByteOrder::swapIfBigEndian (GuardedXmlReader::binaryBlockMagic);
              static_cast<juce::uint32*> (zeros.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 12);
              return zeros;
          }() },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (GuardedXmlReader::readBinaryBlock (c.bytes.getData(), c.bytes.getSize(), defaultLimits).succeeded()) << c.name;

    // A null pointer with size 0 is refused, while the untouched block passes, so the refusals
    // above come from the changed headers alone.
    EXPECT_FALSE (GuardedXmlReader::readBinaryBlock (nullptr, 0, defaultLimits).succeeded());
    EXPECT_TRUE (GuardedXmlReader::readBinaryBlock (block.getData(), block.getSize(), defaultLimits).succeeded());
}
} // namespace
