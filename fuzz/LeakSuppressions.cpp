// LeakSanitizer's suppressions, built into every fuzz target: memory that system libraries
// keep for the whole process on purpose (fontconfig's font cache, GLib's and Qt's type and
// plug-in registries, the dynamic loader) is no leak of ours, and would otherwise turn the
// end of a clean run into a "crash" of whatever input came last. Our own code is never named.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:ld-linux-x86-64.so\n";
}
