// This project's own arp and route tools touch only what carries Quillon's mark, and their exit
// status says whether there was nothing to delete or what they left alone: their word stands.
#include "tools/checked_deletes.h"

std::optional<DeletionTables> PlatformDeletionTables() {
    return std::nullopt;
}
