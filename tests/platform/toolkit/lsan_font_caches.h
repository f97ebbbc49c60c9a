#pragma once

// Text layout fills process-lifetime caches in fontconfig and pango that are
// never freed (freeing them at exit races pango's own threads). Leak checks
// in sanitizer builds leave those two libraries out; include this in exactly
// one source file of a program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n";
}
