// Checks of option values shared by the runner's commands.
#pragma once

#include <CLI/CLI.hpp>

// A file for the charts: its name ends in .png, .svg or .pdf.
extern const CLI::Validator ChartFileName;
