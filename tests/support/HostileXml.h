#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tolvane::test
{
/** A document that no reader may hand to JUCE's parser. */
struct HostileDocument
{
    const char* name;
    juce::String text;
};

/** Hostile documents whose root element is `rootTag` and which set `attribute` to `value` (plainly
    or through an entity), so that a reader that parses them anyway takes the value and a test
    sees it. Parsed unguarded, the deep nesting and the self-referencing entity overflow the
    stack and the instruction before text hangs; the others load quietly. */
inline std::vector<HostileDocument> hostileDocuments (const juce::String& rootTag, const juce::String& attribute,
                                                      const juce::String& value)
{
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto plainRoot = "<" + rootTag + " " + attribute + "=\"" + value + "\"";

    // Each level repeats the one below ten times: 300 kB of "lol" from a few hundred bytes.
    juce::String laughs = "<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 5; ++level)
        laughs << "<!ENTITY l" << level << " \"" << juce::String::repeatedString ("&l" + juce::String (level - 1) + ";", 10) << "\">";

    constexpr int levels = 30000;
    const auto deep = declaration + plainRoot + ">" + juce::String::repeatedString ("<a>", levels)
                      + juce::String::repeatedString ("</a>", levels) + "</" + rootTag + ">";

    return {
        { "deep nesting", deep },
        // Laid out so that JUCE's entity expansion really recurses into "a" again.
        { "self-referencing entity", declaration + "<!DOCTYPE " + rootTag + " [<!ENTITY b \"1\"> <!ENTITY a \"xxxx&a;\">]>\n"
                                         + plainRoot + " loop=\"&a;\"/>" },
        { "entity expansion", declaration + "<!DOCTYPE " + rootTag + " [" + laughs + "]>\n" + plainRoot + " laughs=\"&l5;\"/>" },
        { "internal entity", declaration + "<!DOCTYPE " + rootTag + " [<!ENTITY v \"" + value + "\">]>\n<" + rootTag + " "
                                 + attribute + "=\"&v;\"/>" },
        { "document type", declaration + "<!DOCTYPE " + rootTag + ">\n" + plainRoot + "/>" },
        // JUCE's parser loops for ever on a processing instruction that text follows.
        { "instruction before text", declaration + plainRoot + "><?x?>text</" + rootTag + ">" },
    };
}

/** A document whose DOCTYPE names a file beside it ("ext.dtd"), from which an unguarded parser
    takes `attribute`'s value; writeExternalDeclaration puts that file into a folder. */
inline juce::String externalDocumentType (const juce::String& rootTag, const juce::String& attribute)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE " + rootTag + " SYSTEM \"ext.dtd\">\n<" + rootTag + " "
           + attribute + "=\"&v;\"/>\n";
}

inline bool writeExternalDeclaration (const juce::File& folder, const juce::String& value)
{
    return folder.getChildFile ("ext.dtd").replaceWithText ("<!ENTITY v \"" + value + "\">\n");
}
} // namespace tolvane::test
