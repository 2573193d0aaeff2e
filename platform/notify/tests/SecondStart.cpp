// The program started a second time, for the channel tests: `notify_second_start ID args...`.
// Exits with the status the running copy gave, or 3 when it found no running copy.

#include "platform/notify/ApplicationChannel.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 4;
    un::ApplicationChannel channel(argv[1], "marlowen");
    std::vector<std::string> arguments = {"marlowen"};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    if (channel.start(arguments) != un::ApplicationChannel::Role::handedOver)
        return 3;
    return channel.exitStatus();
}
