#pragma once

namespace orvanthe
{

/** Update checks. Linux has no software-update framework for a program like this one (the
    distribution's package manager updates it), so this build is never configured: no update menu
    item, no preference, no background checks. The functions keep the interface the menu and the
    about window expect. [[ message_thread ]] */
namespace Updater
{
/** Always false here: there is no update feed or signing key to check against. */
bool isConfigured();

/** Nothing: only a configured build checks. */
void start();

/** Nothing: only a configured build offers the manual check. */
void checkForUpdates();

/** False when not configured, which is always. */
bool automaticChecksEnabled();

/** Nothing when not configured, which is always. */
void setAutomaticChecksEnabled (bool enabled);
} // namespace Updater

} // namespace orvanthe
