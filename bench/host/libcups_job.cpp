// The floor of a headless job: libcups alone opens the printer's PPD, marks
// its defaults and the job's options, and prints the marked choices, as the
// host's --cups-options does.
// usage: libcups_job PPD [OPTIONS]

#include <cstdio>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    ppd_file_t* ppd = ppdOpenFile(argv[1]);
    if (!ppd)
        return 1;
    ppdMarkDefaults(ppd);
    cups_option_t* options = nullptr;
    const int count = argc > 2 ? cupsParseOptions(argv[2], 0, &options) : 0;
    cupsMarkOptions(ppd, count, options);
    for (ppd_option_t* o = ppdFirstOption(ppd); o; o = ppdNextOption(ppd))
        if (ppd_choice_t* c = ppdFindMarkedChoice(ppd, o->keyword))
            printf("%s=%s\n", o->keyword, c->choice);
    cupsFreeOptions(count, options);
    ppdClose(ppd);
    return 0;
}
