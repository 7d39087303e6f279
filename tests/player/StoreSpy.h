#pragma once

#include "model/LibraryStore.h"

namespace orvanthe::test
{

/** Counts the store's notifications: every edit through the store notifies
   once, so a count of 0 shows that nothing was written. */
class StoreSpy : public LibraryStore::Listener
{
public:
    explicit StoreSpy (LibraryStore& s)
        : store (s)
    {
        store.addListener (this);
    }
    ~StoreSpy() override { store.removeListener (this); }
    StoreSpy (const StoreSpy&) = delete;
    StoreSpy& operator= (const StoreSpy&) = delete;

    void libraryChanged() override { ++changes; }

    int changes = 0;

private:
    LibraryStore& store;
};

} // namespace orvanthe::test
