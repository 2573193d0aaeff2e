# The sanitizers' settings for a run of the sanitized build (sourced by scripts/test.sh --sanitize;
# source it by hand to run single tests in build-sanitize/).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A fault stops the program with its report. Leaks inside the libraries' own caches are
# suppressed by name (lsan.supp), none of ours. The libraries are built without frame pointers,
# so only the slow unwinder records the whole stack of an allocation made through them, which
# the suppressions match on.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:fast_unwind_on_malloc=0:malloc_context_size=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# GLib hands out plain malloc blocks, so its slices read as leaks only when they are.
export G_SLICE=always-malloc G_DEBUG=gc-friendly
# Whole-program tests that wait on a window or a second start stretch their deadlines by this.
export PELK_TEST_TIME_SCALE=${PELK_TEST_TIME_SCALE:-6}
unset here
