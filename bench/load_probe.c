/* Started fresh by bench_load.cpp: dlopen()s the library named by argv[1] the way the JVM's
   System.loadLibrary does (RTLD_LAZY) and prints the CPU time (user + system, nanoseconds) the call
   took. A plain C program, so no C++ runtime or other library is loaded before the measured
   call. */

#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: load_probe <library>\n");
        return 2;
    }
    struct timespec before;
    struct timespec after;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    void* handle = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    if (handle == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    long long ns =
        (long long)(after.tv_sec - before.tv_sec) * 1000000000LL + (after.tv_nsec - before.tv_nsec);
    printf("%lld\n", ns);
    return 0;
}
