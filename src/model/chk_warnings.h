// The validator's warnings: what a characteristics file loads as, where that may not be what
// its author meant. A warning never changes the load.
#pragma once

#include "chk_read_log.h"
#include "consist.h"
#include "mover.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One warning about a file.
struct TCheckWarning {
    std::int32_t Line = 0;  // line of the file as an editor counts it; 0 when none applies
    std::size_t Column = 0; // where on the line the figure warned about begins
    std::string Text;       // the warning, without the path and the line
};

// How the loader read the keys it found: a key taken from inside a longer key ("M=" inside
// "BCM=3.0"), a number that is no number and so reads as 0 (where the loader does not stop at
// it), and an 8-bit figure outside 0..255 that keeps only its low 8 bits. Any file, loaded or not.
std::vector<TCheckWarning> KeyReadWarnings(const TChkReadLog& log);

// Figures that their unit makes implausible: a mass outside 1 t..1000 t, a length outside
// 1 m..100 m, a wheel diameter outside 0.2 m..3 m, a top speed not above 0 or above 600 km/h,
// beta outside 0..1, and a negative figure that can only be positive (a height, a spring, a
// pressure, ...). Each figure as it was read from its line.
std::vector<TCheckWarning> ValueWarnings(const TChkReadLog& log);

// Buffer and coupler springs that swing up at steps of dt seconds in a train of vehicles like
// this one (see LargestStableStiffness), for a loaded vehicle whose file gives the springs; one
// warning about the damping instead when it is too strong for the mass whatever the springs.
std::vector<TCheckWarning> LinkWarnings(const TMoverParameters& vehicle, const TChkReadLog& log,
                                        double dt);

// The stiffest spring, N/m, that the link between neighbours in a long train of vehicles of
// this mass (kg) and link damping (beta x the summed force ratings, as the coupler force takes
// it) holds stable at steps of dt seconds; 0 when no stiffness does. "Stable" allows a swing
// that grows no faster than twofold in 10 minutes.
//
// The motion step gives each vehicle the mean of its last acceleration and force / mass, and
// advances speed and place with the weights 3/2 and -1/2; the spring acts on the places at the
// start of the step before (the place a vehicle keeps is where its last step began), the damper
// on the present speeds. In the fastest swing of a long train of equal vehicles, neighbours
// move against each other and each vehicle feels four times k / m and c / m, so with
// W = 4 k dt^2 / m and G = 4 c dt / m one swing advances by the roots z of
//   2 z^4 + (3G/2 - 5) z^3 + (4 + 9W/4 - 2G) z^2 + (G/2 - 3W/2 - 1) z + W/4.
// The lagging spring takes damping away, about c > k dt is needed, and a damper with G >= 3
// overshoots on its own whatever the spring.
double LargestStableStiffness(double mass, double damping, double dt);

// A number in at most three significant digits, without an exponent for the sizes of the
// file's figures ("20900", "37.5", "0.0025").
std::string CheckFigure(double value);

// A characteristics file loaded on its own as the bench loads its leading vehicle, with every
// warning about it: what a validator reports.
struct TVehicleFileCheck {
    TVehicleLoad Load;
    std::string FileRead;      // the file the loader opened (the directory, the type name, ".chk")
    std::string CannotOpenWhy; // when it could not be opened: why, in words; may be empty
    std::vector<TCheckWarning> Warnings; // in the order of the file: by line, along each line
};

// Loads the file at path into a vehicle of its own, as the leading vehicle, with the keys read
// recorded on the side, and gathers the warnings for steps of dt seconds: first whether the
// file read is another than the path names (line 0), then how keys were read, and for a file
// read to its end the figures and the links.
TVehicleFileCheck CheckVehicleFile(const std::string& path, double dt);
