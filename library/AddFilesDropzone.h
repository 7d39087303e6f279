#pragma once

#include "look/Controls.h"

namespace orvanthe
{

/** The dashed "Drop a file here" zone of the sidebar; a click opens the file chooser.
    Message thread only. */
class AddFilesDropzone : public FlatButtonBase
{
public:
    AddFilesDropzone();
    ~AddFilesDropzone() override;

    void paint (juce::Graphics&) override;
};

} // namespace orvanthe
