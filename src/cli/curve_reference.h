// A published tractive-effort curve to hold the model's against: one point a line, the speed in
// km/h and the force in kN.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

struct TReferencePoint {
    double SpeedKmh = 0.0;
    double ForceKn = 0.0;
    int Line = 0; // 1-based line of the file
};

// Why a reference file cannot be used: the file, the line (0 for the file as a whole) and
// what is wrong there.
struct TReferenceError {
    std::string Path;
    int Line = 0;
    std::string Message;

    // "<path>: line <n>: <message>", or "<path>: <message>" for the whole file.
    std::string Text() const;
};

struct TReference {
    std::vector<TReferencePoint> Points;
    std::optional<TReferenceError> Error; // set: Points is not to be used
};

// The points of a reference text. Each line holds two numbers, speed (km/h, not negative) and
// force (kN, not negative), separated by a comma or by spaces or tabs; blank lines and lines
// whose first character other than a space is "#" are skipped; lines may end in CR LF. The
// first line that is none of these is an error, and so is a text without a point. path only
// names the text in the error.
TReference ParseCurveReference(std::istream& in, const std::string& path);

// Reads the file at path with ParseCurveReference; a file that cannot be opened is an error
// of line 0.
TReference ReadCurveReference(const std::string& path);
