#include "model/LibraryJson.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace
{

std::optional<std::string> writtenOrNothing (const std::function<orvanthe::LibraryDocument()>& read)
{
    try
    {
        return orvanthe::json::writeDocument (read());
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<std::string> streamedAndWritten (const std::string& text)
{
    juce::MemoryInputStream in (text.data(), text.size(), false);
    return writtenOrNothing ([&] { return orvanthe::json::readDocument (in); });
}

} // namespace

// Any text either reads as a document, whose written form reads back to the same text,
// or fails with an exception the store catches. Nothing else may happen, and reading the
// same text from a stream comes to the same. (Records without an id get a random one, so
// only written texts, which hold every id, compare byte for byte.)
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    const auto written = writtenOrNothing ([&] { return orvanthe::json::parseDocument (text); });
    if (streamedAndWritten (text).has_value() != written.has_value())
        __builtin_trap();

    if (written.has_value()
        && (writtenOrNothing ([&] { return orvanthe::json::parseDocument (*written); }) != written
            || streamedAndWritten (*written) != written))
        __builtin_trap();
    return 0;
}
