#include "platform/ui/FileChooser.h"

#include "platform/foundation/RunLoop.h"

namespace ui {

namespace {
FileChooser::Chooser& installed()
{
    static auto* chooser = new FileChooser::Chooser;
    return *chooser;
}
}

void FileChooser::setChooser(Chooser chooser)
{
    installed() = std::move(chooser);
}

void FileChooser::choose(const FileChooserRequest& request, Result result)
{
    if (installed()) {
        installed()(request, std::move(result));
        return;
    }
    ns::RunLoop::main().post([result = std::move(result)] { result(std::nullopt); });
}

}
