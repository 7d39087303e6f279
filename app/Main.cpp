/*
 * Supplies the program's entry point, which has JUCE run OrvantheApplication.
 */
#include "app/OrvantheApplication.h"

START_JUCE_APPLICATION (orvanthe::OrvantheApplication)
