#include "StateBytes.h"

namespace StateBytes
{
namespace
{
    // The XML reader descends one call an element: a hostile state nested thousands deep would
    // overflow the stack. Ours nest three deep.
    bool nestsTooDeep (const char* text, size_t size)
    {
        auto depth = 0;
        auto inTag = false;
        char quote = 0;

        for (size_t i = 0; i < size; ++i)
        {
            const auto c = text[i];
            const auto next = i + 1 < size ? text[i + 1] : '\0';

            if (inTag)
            {
                if (quote != 0)
                    quote = c == quote ? '\0' : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '/' && next == '>')
                    --depth;

                inTag = inTag && (quote != 0 || c != '>');
                continue;
            }

            if (c != '<')
                continue;

            // Comments, sections and declarations could hide tags from this count; a project of ours has none.
            if (next == '!')
                return true;

            if (next == '/')
                --depth;
            else if (next != '?')
                ++depth;

            inTag = true;

            if (depth > deepestNesting)
                return true;
        }

        return false;
    }

    // The framework's binary form: a mark, the text's length, then the text.
    constexpr juce::uint32 binaryMark = 0x21324356;
    constexpr size_t binaryHeader = 8;
} // namespace

std::unique_ptr<juce::XmlElement> read (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    const auto* text = static_cast<const char*> (data);
    auto length = size;

    if (size > binaryHeader && juce::ByteOrder::littleEndianInt (text) == binaryMark)
    {
        length = std::min (size - binaryHeader, (size_t) juce::ByteOrder::littleEndianInt (text + 4));
        text += binaryHeader;
    }

    // The XML reader reads past the end of a text whose last character is cut short: only whole
    // UTF-8 goes to it.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length) || nestsTooDeep (text, length))
        return nullptr;

    // The reader takes a text cut short inside its first tag as a whole element: a whole state
    // ends with the end of a tag.
    const auto whole = juce::String::fromUTF8 (text, (int) length);

    if (! whole.trimEnd().endsWithChar ('>'))
        return nullptr;

    return juce::parseXML (whole);
}
} // namespace StateBytes
