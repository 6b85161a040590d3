# The sanitizers' settings for the programs of build-asan/ (sourced by test-sanitizers.sh; source
# it to run one of them by hand).
_qx_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_odr_violation=0:strict_string_checks=0:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$_qx_scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$_qx_scripts/ubsan.supp
unset _qx_scripts
