// Systems whose window system itself serves the windows.

#include "platform/CompositorServices.h"

namespace kleevo {

bool UseCompositorServices() {
    return false;
}

std::unique_ptr<WindowServices> CreateCompositorServices() {
    return nullptr;
}

} // namespace kleevo
