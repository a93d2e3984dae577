// The web engine's own code is not clean under the sanitizers this program's
// code is checked with (it frees some objects by a base of another size, and
// keeps allocations for the life of the process); the checks stay on for the
// rest. Only the program of this folder's tests gets these.

extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\nleak:libQt6Quick\nleak:libQt6Qml\nleak:QtWebEngineProcess\nleak:libfontconfig\n";
}
