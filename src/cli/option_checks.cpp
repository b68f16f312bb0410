// Checks of option values shared by the runner's commands.
#include "option_checks.h"

#include "chart_format.h"

#include <string>

const CLI::Validator ChartFileName(
    [](std::string& text) {
        return ChartFileFormatOf(text) ? std::string()
                                       : std::string("must end in .png, .svg or .pdf");
    },
    "");
