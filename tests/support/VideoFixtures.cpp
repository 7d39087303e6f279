/*
 * Builds small test movies and sounds from ffmpeg's synthetic sources, with no input files, and
 * reads back the frame number drawn into the index clip. makeIndexClip and indexShown must agree
 * on the bar layout. The makers return the file, or an empty juce::File when ffmpeg fails.
 */
#include "VideoFixtures.h"

#include "MediaFixtures.h"

namespace orvanthe::test
{

juce::File makeIndexClip (const juce::File& file, double seconds, const juce::StringArray& extraArgs)
{
    // Column X belongs to bar floor(X/16), and the bar's bit of frame number N picks luma 235 or
    // 16. Frame 5 (binary 101) lights bars 0 and 2. The commas are escaped because a bare one
    // would end the filter.
    const auto source = "nullsrc=s=" + juce::String (indexClipWidth) + "x" + juce::String (indexClipHeight)
                      + ":r=" + juce::String (indexClipRate) + ":d=" + juce::String (seconds)
                      + ",geq=lum='if(mod(floor(N/pow(2\\,floor(X/16)))\\,2)\\,235\\,16)':cb=128:cr=128";
    juce::StringArray args { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source,
                             "-c:v", "mpeg4", "-q:v", "2", "-g", juce::String (indexClipRate), "-bf", "2",
                             "-pix_fmt", "yuv420p" };
    args.addArray (extraArgs);
    args.add (file.getFullPathName());
    return runTool (args) && file.existsAsFile() ? file : juce::File();
}

int indexShown (const juce::uint8* pixels, int width, int height)
{
    // Eight bars count to 255, so from frame 256 (10.24 s) the numbers start again at 0.
    int value = 0;
    for (int bar = 0; bar < 8; ++bar)
    {
        // Samples the middle of the bar, away from edges blurred by scaling: bar 3 in a picture
        // 256 wide is read at x = 112.
        const int x = (bar * 16 + 8) * width / indexClipWidth;
        const int y = height / 2;
        // Rows are taken as packed, width * 4 bytes each, with no padding.
        const auto green = pixels[((size_t) y * (size_t) width + (size_t) x) * 4 + 1];
        if (green > 128)
            value |= 1 << bar;
    }
    return value;
}

juce::File makeSoundWithCover (const juce::File& file)
{
    const bool mp3 = file.hasFileExtension ("mp3");
    juce::StringArray args { "ffmpeg", "-nostdin", "-v", "error", "-y",
                             "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                             "-f", "lavfi", "-i", "color=c=red:s=32x32:d=0.04",
                             "-map", "0:a", "-map", "1:v", "-frames:v", "1",
                             "-c:a", mp3 ? "libmp3lame" : "aac", "-c:v", mp3 ? "mjpeg" : "png",
                             "-disposition:v", "attached_pic" };
    if (mp3)
        args.addArray ({ "-id3v2_version", "3" });
    args.add (file.getFullPathName());
    return runTool (args) && file.existsAsFile() ? file : juce::File();
}

juce::File makeFlashAndBeep (const juce::File& file)
{
    // Frames 25 to 27 are white, from 1.0 s to 1.12 s. The offset applies to the input after it,
    // so the tone at 0.5 to 0.6 s of its own clock lands at 1.0 to 1.1 s.
    const juce::StringArray args {
        "ffmpeg", "-nostdin", "-v", "error", "-y",
        "-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=2,geq=lum='if(between(N\\,25\\,27)\\,235\\,16)':cb=128:cr=128",
        "-itsoffset", "0.5",
        "-f", "lavfi", "-i", "aevalsrc='if(between(t\\,0.5\\,0.6)\\,0.5*sin(2*PI*1000*t)\\,0)':s=48000:d=1.5",
        "-c:v", "mpeg4", "-q:v", "2", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac",
        file.getFullPathName()
    };
    return runTool (args) && file.existsAsFile() ? file : juce::File();
}

} // namespace orvanthe::test
