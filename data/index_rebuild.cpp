#include "data/index_rebuild.h"

#include "data/platform/host_path.h"
#include "xbase/cdx/production_index.h"

// Maps the OS/2 path to a host path and rebuilds that table's production index there.
void rebuildIndexOf(const std::string& os2Path) { xbase::cdx::rebuildProductionIndex(toHostPath(os2Path)); }
