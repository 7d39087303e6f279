#pragma once

#include <atomic>

namespace orvanthe::test
{

/** Registers, once, a format for files ending in ".counted" that are WAV inside
   and counts every reader opened on one, whichever thread opens it. Call on the
   test thread before any model or worker reads. Returns the count. */
std::atomic<int>& countedReaderOpens();

/** The name a WAV file gets so that its readers are counted. */
inline const char* countedExtension = ".counted";

} // namespace orvanthe::test
