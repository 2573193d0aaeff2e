#!/usr/bin/env bash
# Runs a test program in a mount namespace of its own where one can be made (root, or a user
# allowed to), so that it may mount without touching the machine's mounts; otherwise as it is.
# The program is told the namespace it came from (PELK_OUTER_MOUNT_NAMESPACE, an inode number)
# and mounts only when its own differs.
set -euo pipefail
if unshare -m --propagation private true 2>/dev/null; then
  outer=$(stat -L -c %i /proc/self/ns/mnt)
  exec unshare -m --propagation private env PELK_OUTER_MOUNT_NAMESPACE="$outer" "$@"
fi
exec "$@"
