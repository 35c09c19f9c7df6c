// Options the sanitizer runtimes read at start-up, so the test programs report the same way under
// ctest, under a debugger and when a test starts its own program as a helper.

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1";
}

const char* __lsan_default_options()
{
    return "suppressions=" MOSSGATE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
}
