#pragma once

#include "model/LibraryDocument.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanthe::json
{

/** Every reading error; the store catches it and takes the failure path. */
struct ReadError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** The whole document from the text of "library.json", read straight into the records
    (no JSON tree). Throws on any error; nothing of a partly read document escapes.

    A key counts as absent when it is missing or its value is null; absent keys give their
    fallback, wrong types raise ReadError. Integers read floats truncated toward zero and
    booleans as 0/1, and a number outside the range of int is an error. Of a key given twice
    the last value counts. Unknown keys are skipped. */
LibraryDocument parseDocument (std::string_view text);

/** The same, read from a stream a piece at a time, so that a large library's text never sits
    in memory whole (ten thousand tracks are 80 MB of text). A stream that fails midway reads as
    a truncated document; the caller tells the two apart by the stream's status. */
LibraryDocument readDocument (juce::InputStream& in);

/** The text of "library.json": keys in byte order, two-space indent, no final line break,
    numbers and escapes as nlohmann/json writes them. Written straight from the records.
    Never throws on content: invalid UTF-8 is replaced, non-finite numbers become null. */
std::string writeDocument (const LibraryDocument& document);

} // namespace orvanthe::json
