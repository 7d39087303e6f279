#include "model/SharedFormatManager.h"

#include <mutex>

namespace orvanthe
{

juce::AudioFormatManager& sharedFormatManager()
{
    static juce::AudioFormatManager manager;
    static std::once_flag once;
    std::call_once (once, [] { manager.registerBasicFormats(); });
    return manager;
}

} // namespace orvanthe
