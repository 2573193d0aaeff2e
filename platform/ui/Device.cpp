#include "platform/ui/Device.h"

namespace ui {

Device& Device::currentDevice()
{
    static Device* device = new Device; // one per process, never freed
    return *device;
}

}
