#!/usr/bin/env bash
# Runs a test program in a mount namespace of its own where one can be made (root, or a user
# allowed to), so that it may mount without touching the machine's mounts; otherwise as it is.
# The program learns which from PELK_OWN_MOUNT_NAMESPACE.
set -euo pipefail
if unshare -m --propagation private true 2>/dev/null; then
  exec unshare -m --propagation private env PELK_OWN_MOUNT_NAMESPACE=1 "$@"
fi
exec "$@"
