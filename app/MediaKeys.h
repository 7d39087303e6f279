#pragma once

#include <functional>
#include <juce_core/juce_core.h>

namespace orvanthe
{

/** Media keys and now-playing information through MPRIS (org.mpris.MediaPlayer2) on the session
    bus, over GDBus. Desktops route the play/pause key, headphone buttons and their sound applets'
    controls there; with no session bus, or without GIO (model/GLibLibrary.h, opened by `install`),
    there are simply no media keys, and nothing is reported.
    Only play, pause and the toggle are offered: no skip, seek or track list.

    Right after the machine wakes or the screen is unlocked a stray media key must not start
    playback: for 8 s afterwards Play is dropped and the toggle only pauses. Wakes come from
    logind's PrepareForSleep on the system bus and unlocks from the screen saver's ActiveChanged
    on the session bus.

    Threads: `install`, `uninstall`, `setNowPlaying` and the handler run on the message thread.
    A GLib thread of its own answers the bus: it reads the now-playing state behind the lock in
    MediaKeys.cpp, writes the atomic wake time stamp, and posts commands to the message thread. */
namespace MediaKeys
{
enum class Command
{
    TogglePlayPause = 0,
    Play = 1,
    Pause = 2
};

/** Receives each command. [[ message_thread ]] */
using Handler = std::function<void (Command)>;

/** The time in milliseconds on a steady clock; called on both threads, so it must be
    thread-safe. Tests inject their own. */
using Clock = std::function<double()>;

/** Publishes the player on the session bus and routes its commands to `handler`. Does nothing
    when already installed. True when the player is on the bus; false (and no error) when there is
    no session bus. An empty clock means JUCE's high-resolution millisecond counter.
    [[ message_thread ]] */
bool install (Handler handler, Clock clock = {});

/** Leaves the bus and forgets the handler; commands still in flight are dropped. Does nothing
    when not installed. [[ message_thread ]] */
void uninstall();

/** The playing state and the selected track's title and artist (empty texts leave the field out).
    Properties that changed are signalled, unchanged ones are not sent again. Does nothing when
    not installed. [[ message_thread ]] */
void setNowPlaying (bool playing, const juce::String& title, const juce::String& artist);

/** Whether a command reaching the application toggles playback: Play only while paused, Pause
    only while playing, the toggle always. */
bool togglesPlayback (Command command, bool playing);
} // namespace MediaKeys

} // namespace orvanthe
