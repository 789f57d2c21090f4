#!/usr/bin/env bash
# Installs every dependency, builds the launcher and its tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole suite
# under a private X server and D-Bus session with an unlocked keyring.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

build="$here/build/asan"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELL_SANITIZE=ON >/dev/null
cmake --build "$build"

# intercept_tls_get_addr=0: the sanitizer's record of dynamic TLS blocks goes
# stale in processes that load the GL drivers (glibc 2.36, GCC 12), and the
# leak check at exit then scans a bogus range and dies ("Tracer caught
# signal 11" in ScanRangeForPointers). Without that record the check skips
# dynamic TLS; static TLS and every stack are still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Each test has 300 s; the whole suite 45 minutes (about 6 on 8 cores, 12 on
# 2), so that anything that hangs ends as a failure with what it printed.
status=0
"$here/scripts/with-test-services.sh" timeout --kill-after=30s 45m \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 || status=$?
if ((status == 124 || status == 137)); then
  echo "The suite did not finish within 45 minutes." >&2
fi
exit $status
