// A bench for the bench-layer tests, set up in its own temporary directory with its log there,
// and the small characteristics texts that its Load presses read from the same directory.
#pragma once

#include "bench.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// Screw couplers at both ends: 100 kN/m coupler and 200 kN/m buffer springs, no damping, so a
// coupling stretched by a gap pulls with 100 kN/m times the gap.
inline const std::string ScrewCouplers =
    "BuffCoupl. CType=Screw kC=100 DmaxC=0.1 FmaxC=500 kB=200 DmaxB=0.1 FmaxB=1000\n";

// An unpowered 20 t four-axle wagon without brakes, of the given length in metres.
inline std::string WagonChk(const std::string& length = "14") {
    return "Param. Category=train M=20000 Vmax=100\n"
           "Dimensions: L=" +
           length +
           " H=4 W=3\n"
           "Wheels: D=0.9 Tw=1.435 Axle=2'2' Ad=1\n" +
           ScrewCouplers;
}

// A powered 80 t, 16 m engine with the simple traction model, main controller 0..5 and sand;
// extraControls are appended to its "Cntrl." line.
inline std::string EngineChk(const std::string& extraControls = "") {
    return "Param. Category=train M=80000 Vmax=100 PWR=2000 SandCap=100\n"
           "Dimensions: L=16 H=4 W=3\n"
           "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n" +
           ScrewCouplers + "Cntrl. MCPN=5 " + extraControls +
           "\n"
           "Engine: EngineType=Dumb Ftmax=200\n";
}

// A 16 m series-motor locomotive with every control the bench's buttons reach: train brake
// 0..2 with four shoes an axle and a hand anti-slip brake, main controller 0..4, field shunts 0..2,
// an optional automatic relay, sand, an overload relay of 700 A and a main switch that rests 0.5 s.
inline const std::string SeriesMotorLocomotiveChk =
    "Param. Category=train M=80000 Vmax=100 PWR=2000 SandCap=100\n"
    "Dimensions: L=16 H=4 W=3\n"
    "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n"
    "Brake: NBpA=4 MaxBP=0.4 BCN=2 BCR=0.15 BCD=0.1 BCM=3 HiPP=0.5 LoPP=0.35\n" +
    ScrewCouplers +
    "Cntrl. BrakeSystem=Pneumatic BCPN=2 ASB=Manual LocalBrake=PneumaticBrake MCPN=4 SCPN=2 "
    "AutoRelay=Optional SCDelay=0.5\n"
    "-1 0.5 -1 1 Pneumatic\n"
    "0 0.5 -1 1 Pneumatic\n"
    "1 0.45 -1 1 Pneumatic\n"
    "2 0.35 -1 1 Pneumatic\n"
    "Engine: EngineType=ElectricSeriesMotor Volt=1500 nmax=1800\n"
    "Circuit: IminLo=300 ImaxLo=700\n"
    "RList: Size=4\n"
    "0 5 0 0 1\n"
    "1 5 1 4 1\n"
    "2 2 1 4 1\n"
    "3 0 1 4 1\n"
    "4 0 2 2 0\n";

// The control state a button or the driver can move, for before-and-after comparisons.
inline auto ControlState(const TMoverParameters& v) {
    return std::make_tuple(int{v.MCP}, int{v.SCP}, v.ReverserPos, v.Mains, v.BCP, int{v.LBP},
                           int{v.BrakeState}, v.EmergencyBrake, v.SandOn, v.AutoRelayOn,
                           v.OverloadTripped);
}

class TTestBench {
public:
    TTestBench() { Bench.FormCreate(LogPath()); }

    std::string LogPath() const { return Dir.Dir() + "log.dat"; }

    // Writes text as typeName.chk into the directory and presses Load with that file.
    TLoadReport Load(const std::string& typeName, const std::string& text,
                     const std::string& flags = "3") {
        return Bench.Load(Dir.Write(typeName + ".chk", text), flags);
    }

    // Load that must succeed; reports the failure and returns false otherwise.
    bool Join(const std::string& typeName, const std::string& text,
              const std::string& flags = "3") {
        const TLoadReport report = Load(typeName, text, flags);
        EXPECT_EQ(report.Result, TLoadResult::Loaded)
            << typeName << ": " << report.Message << " (Label1 " << Bench.Labels.Label1 << ")";
        return report.Result == TLoadResult::Loaded;
    }

    TMoverParameters& Vehicle(int slot) { return *Bench.Consist[slot]; }
    TPosition& Position(int slot) {
        return Bench.Consist.Positions[static_cast<std::size_t>(slot)];
    }

    // Moves the whole consist along the track so that the leading vehicle stands at x, keeping
    // the gaps: the bench's positions and the places the vehicles hold alike.
    void MoveConsistTo(double x) {
        const double shift = x - Position(0).X;
        for (int slot = 0; slot <= Bench.VehicleCounter; ++slot) {
            Position(slot).X += shift;
            Vehicle(slot).Loc.X += shift;
        }
    }

    // The bytes of the bench log cut after each CR LF, the line ends kept.
    std::vector<std::string> LogLines() const {
        const std::string bytes = FileBytes(LogPath());
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
             end = bytes.find("\r\n", start)) {
            lines.push_back(bytes.substr(start, end + 2 - start));
            start = end + 2;
        }
        if (start < bytes.size())
            lines.push_back(bytes.substr(start)); // an unfinished last line
        return lines;
    }

    TTempDir Dir; // declared first, so the bench closes its log before the directory goes
    TBench Bench;
};
