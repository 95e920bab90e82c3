// OpenAL Soft is not built with the thread sanitizer: its own threads meet
// the caller's through atomics the sanitizer cannot see, so the copies it
// makes inside itself look like races. Reports from inside the library are
// left out; everything the engine's code touches is still checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libopenal.so.1\n";
}
