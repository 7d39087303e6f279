/*
 * Gives the update calls empty bodies: queries answer false, and nothing is started or stored.
 */
#include "app/Updater.h"

namespace orvanthe
{

bool Updater::isConfigured()
{
    return false;
}

void Updater::start() { }

void Updater::checkForUpdates() { }

bool Updater::automaticChecksEnabled()
{
    return false;
}

void Updater::setAutomaticChecksEnabled (bool) { }

} // namespace orvanthe
