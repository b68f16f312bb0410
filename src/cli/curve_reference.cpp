// A published tractive-effort curve, one point a line.
#include "curve_reference.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// A whole field as a finite number.
bool ParseNumber(const std::string& field, double& value) {
    // Without this test an empty field would pass as 0: strtod converts nothing and leaves end at
    // the start, which for an empty text is also its end.
    if (field.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    // The end test refuses trailing text such as "12abc"; isfinite refuses "inf", "nan" and
    // "1e999", which strtod itself accepts.
    return end == field.c_str() + field.size() && std::isfinite(value);
}

// The fields of a line: split at one comma, or else at runs of spaces and tabs.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    const auto trimmed = [](const std::string& text) {
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    // A comma anywhere rules out splitting at blanks, so "10 20, 30" gives "10 20" and "30", and
    // ParseNumber refuses the first. Empty fields are kept: "10,,250" makes three and fails the
    // caller's count.
    if (line.find(',') != std::string::npos) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            // For the last field comma is npos, and the huge count left after the subtraction
            // makes substr take the rest of the line.
            fields.push_back(trimmed(line.substr(start, comma - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return fields;
    }
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \t", at);
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

} // namespace

std::string TReferenceError::Text() const {
    if (Line > 0)
        return Path + ": line " + std::to_string(Line) + ": " + Message;
    return Path + ": " + Message;
}

TReference ParseCurveReference(std::istream& in, const std::string& path) {
    TReference reference;
    const auto fail = [&](int line, const std::string& message) {
        // Points read before the bad line are dropped, so no caller can mistake half a curve for a
        // whole one.
        reference.Points.clear();
        reference.Error = TReferenceError{path, line, message};
        return reference;
    };
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // ReadCurveReference opens the file in binary, so the CR of a CR LF ending arrives here
        // and would make the second number fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::vector<std::string> fields = Fields(line);
        double speed = 0.0;
        double force = 0.0;
        if (fields.size() != 2 || !ParseNumber(fields[0], speed) || !ParseNumber(fields[1], force))
            return fail(number, "expected two numbers, speed km/h and force kN, found \"" +
                                    line.substr(first) + "\"");
        if (speed < 0.0)
            return fail(number, "the speed is negative (" + fields[0] + " km/h)");
        if (force < 0.0)
            return fail(number, "the force is negative (" + fields[1] + " kN)");
        reference.Points.push_back({speed, force, number});
    }
    // The normal end of the text sets eof and fail but not bad. Testing bad before the empty case
    // keeps a read error from being reported as a text without points.
    if (in.bad())
        return fail(0, "cannot be read to its end");
    if (reference.Points.empty())
        return fail(0, "holds no point (one a line: speed km/h, force kN)");
    return reference;
}

TReference ReadCurveReference(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // errno is saved before the string building below, whose library calls could overwrite it.
        // A value of 0 leaves the reason out.
        const int error = errno;
        TReference reference;
        reference.Error =
            TReferenceError{path, 0,
                            std::string("cannot be opened") + (error != 0 ? ": " : "") +
                                (error != 0 ? std::strerror(error) : "")};
        return reference;
    }
    return ParseCurveReference(file, path);
}
