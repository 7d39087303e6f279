#include "model/LibraryJson.h"

#include <cstddef>
#include <cstdint>

// Any text either reads as a document, whose written form reads back to the same text,
// or fails with an exception the store catches. Nothing else may happen.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    try
    {
        const auto doc = orvanthe::json::parseDocument (text);
        const auto written = orvanthe::json::writeDocument (doc);
        const auto again = orvanthe::json::writeDocument (orvanthe::json::parseDocument (written));
        if (again != written)
            __builtin_trap();
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
