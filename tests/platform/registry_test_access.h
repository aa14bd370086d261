#pragma once
// What the registry tests ask of a store beyond its handle: the clean
// rewrite of its file on demand, which the program leaves to the store.
#include "platform/regedit_store.h"
#include "platform/registry.h"

struct RegStoreTestAccess {
    static void compact(RegStore& store) { store.impl().compact(); }
};

inline void compactStore(RegStore& store) {
    RegStoreTestAccess::compact(store);
}
