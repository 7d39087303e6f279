#include "model/Trash.h"

#include "model/GLibLibrary.h"

#include <gio/gio.h>

namespace orvanthe
{

bool moveToTrash (const juce::File& item)
{
    if (item.getFullPathName().isEmpty() || ! glib::loadLibrary())
        return false;

    GFile* file = g_file_new_for_path (item.getFullPathName().toRawUTF8());
    GError* error = nullptr;
    const bool moved = g_file_trash (file, nullptr, &error) != FALSE;
    if (error != nullptr)
        g_error_free (error);
    g_object_unref (file);
    return moved;
}

} // namespace orvanthe
