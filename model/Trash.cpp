/*
 * Hands one file or folder to GIO's trash call and reports whether it was moved.
 */
#include "model/Trash.h"

#include "model/GLibLibrary.h"

namespace orvanthe
{

bool moveToTrash (const juce::File& item)
{
    const auto* gio = glib::library();
    if (item.getFullPathName().isEmpty() || gio == nullptr)
        return false;

    GFile* file = gio->g_file_new_for_path (item.getFullPathName().toRawUTF8());
    GError* error = nullptr;
    const bool moved = gio->g_file_trash (file, nullptr, &error) != FALSE;
    // A failed call leaves an error the caller owns, released here like the file object.
    if (error != nullptr)
        gio->g_error_free (error);
    gio->g_object_unref (file);
    return moved;
}

} // namespace orvanthe
