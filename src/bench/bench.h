// The bench: the consist it owns, the test track and supply, the simulated clock and the bench
// log, with the operations that the window's handlers and the headless runner drive.
#pragma once

#include "ai_driver.h"
#include "bench_blowup.h"
#include "bench_labels.h"
#include "bench_readings.h"
#include "chk_warnings.h"
#include "consist.h"
#include "mctools.h"
#include "mover.h"
#include "mtable.h"
#include "track.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// Which of the run controls accept input. A front end copies these to its own controls; the
// fields bear the names of the window's controls.
struct TBenchControls {
    bool Button1 = true;           // "Load": until the consist is full, a Load fails, or Start
    bool Edit1 = true;             // the coupling-flags box: until Start
    bool BStart = false;           // "Start": from the first successful Load until Start
    bool Button15 = false;         // "AI": from Start on
    bool Button14 = false;         // "V=30": from Start on
    bool CheckBox1 = false;        // "Autorelay": while the leading vehicle's relay is optional
    bool CheckBox1Checked = false; // its check mark
};

// The operator controls that act on the leading vehicle, named after the window's controls.
enum class TOperatorControl : std::uint8_t {
    Button3,   // "N+": main controller up
    Button4,   // "N-": main controller down
    BSInc,     // "S+": secondary controller up
    BSDec,     // "S-": secondary controller down
    Button9,   // "A+": reverser forward
    Button10,  // "A-": reverser backward
    BMains,    // "Mains": close the main switch (the bench cannot open it)
    Button11,  // "F": reset the overload relay
    Button5,   // "B+": train brake up
    Button6,   // "B-": train brake down
    Button7,   // "BA+": local brake up
    Button8,   // "BA-": local brake down
    Button16,  // "Luz": brake release
    Button12,  // "ASB": anti-slip brake
    Button13,  // "Sand": sander on or off
    CheckBox1, // "Autorelay": automatic relay on or off
};

// What became of one press of "Load".
enum class TLoadResult : std::uint8_t {
    Loaded,       // the vehicle joined the consist
    Failed,       // the load, the preparation or a coupling failed: Load is locked for good
    NotAnInteger, // the coupling flags are not an integer: nothing changed
    InputError,   // a table entry of the file is not a number: nothing counted, Load stays
};

struct TLoadReport {
    TLoadResult Result = TLoadResult::Loaded;
    std::string Message;  // for NotAnInteger and InputError, the text for the operator; for
                          // Failed, what the failure means
    std::string TypeName; // for Loaded, the type of the vehicle that joined
    TVehicleLoad Load;    // what the loader reported, when it ran
};

// The longest run a time limit may ask for, s of simulated time: 20 million ticks, whose bench
// log takes 2.46 GB.
constexpr int LongestRunSeconds = 400000;

class TBench {
public:
    // Slot 0 is the leading vehicle, 1..30 follow it.
    static constexpr int SlotCount = TConsist::Capacity;
    static constexpr const char* DefaultLogPath = "log.dat";
    // A bench log line: five numbers of 23 characters with a blank after each, then a blank and
    // CR LF; one line per tick.
    static constexpr std::size_t LogLineBytes = 5 * (LogRealWidth + 1) + 3;

    TBench() = default;
    // Couplers keep pointers into Consist, so the bench never moves and is never copied.
    TBench(const TBench&) = delete;
    TBench& operator=(const TBench&) = delete;
    TBench(TBench&&) = delete;
    TBench& operator=(TBench&&) = delete;
    ~TBench() = default;

    // Sets up an empty bench: timer off, no vehicle counted, the bench log created empty at
    // logPath (an existing file is truncated), the clock at 0 s, a vehicle object in the
    // all-zero state in slot 0 (its Create comes with the first Load), the records of the
    // track and the supply line, all positions and orientations at 0, the run controls as
    // before any Load. When the log cannot be created the bench runs without it and LogError
    // says why; an empty logPath asks for no log at all (a batch of runs keeps none).
    void FormCreate(const std::string& logPath = DefaultLogPath);

    // Starts the run: the counter becomes the slot of the last vehicle, Load and the coupling
    // flags are locked, the timer runs, Start is locked and the driver buttons are unlocked.
    // Refused (false, nothing changed) while Start is not enabled, that is before any
    // successful Load, after Start and after Close. Readings of the start that hold a number
    // that is not finite stop the run at once, as a tick's would.
    bool Start();

    // Ends the run: timer off, bench log written out and closed (a failed write shows in
    // LogError), the driver's log closed (its failure stays in DriverLogError), every vehicle
    // freed, slot 0 first and then slots 1..30 in ascending order. Only the first call acts.
    void Close();

    // One press of "Load" with the chosen file and the coupling-flags text: the next free slot
    // gets a vehicle of that type, loaded, prepared, placed behind the vehicle ahead and
    // coupled to it with the flags. A cancelled file choice is no press at all.
    TLoadReport Load(const std::string& chosenPath, const std::string& couplingFlagsText);

    // One tick of the timer: the time step, the track under the train, the step of the
    // consist, the driver, the track's speed commands, the readings, the display (unless the
    // caller reads no labels) and one line of the bench log. A tick whose readings hold a
    // number that is not finite stops the run instead of showing and logging them: the timer
    // goes off and BlowUp says where and why.
    void Tick(bool refreshDisplay = true);

    // Loads the file as a Load into the leading slot would, into a vehicle of its own that is
    // let go afterwards, with the warnings for the bench's step: what a validator reports.
    static TVehicleFileCheck CheckVehicleFile(const std::string& path);

    // The coupling flags of an edit-box text: a decimal integer with an optional sign, of
    // which the low 8 bits count (256 gives 0, -1 gives 255). False when it is no integer.
    static bool ParseCouplingFlags(const std::string& text, std::uint8_t& flags);
    // The message for an edit-box text that is no integer.
    static std::string NotAnIntegerMessage(const std::string& text);
    // A Load of path that did not load, in the validator's form: "path: line n: status c:
    // meaning", or the loader's own message for a table entry that is not a number.
    static std::string DescribeLoadFailure(const std::string& path, const TLoadReport& report);

    // The operator's controls act on the leading vehicle; a refused control changes nothing.
    void Operate(TOperatorControl control);
    // The operator sets or clears the "Autorelay" check mark, which switches the relay.
    void AutorelayBoxClicked(bool checked);

    // "AI": hands the leading vehicle to the driver or takes it back; with the main switch
    // open the driver gets the orders prepare, obey the train, engine off, and 60 km/h.
    void AIButton();
    // "V=30": the driver's ordered speed becomes 30 km/h.
    void V30Button();

    bool LogOpen() const { return LogFile.is_open(); }
    // The track the consist runs on.
    const TTrack& Track() const { return *CurrentTrack; }
    // Lays another track in place of the built-in one; FormCreate takes its first records.
    void UseTrack(std::unique_ptr<TTrack> track) { CurrentTrack = std::move(track); }
    // Why the driver's log could not be created or written; empty while it is fine. Kept
    // after Close, which writes the log out.
    const std::optional<TFileError>& DriverLogError() const;

    static constexpr int TimerIntervalMs = 20; // the timer's period, and so the time step
    static double SecondsPerTick() { return TimerIntervalMs / 1000.0; }
    // The ticks that a limit of the given simulated seconds allows: the first tick count whose
    // time reaches the limit. A hair below the exact quotient, so that 900 s gives 45000 ticks
    // and not 45001 when the division rounds up.
    static std::int64_t TicksFor(double seconds) {
        return static_cast<std::int64_t>(std::ceil(seconds / SecondsPerTick() - 1e-9));
    }

    // --- settings (the front end's; kept by FormCreate) -----------------------------------
    bool DriverLogEnabled = false; // the driver keeps its log, "<vehicle name>.dat"
    std::string DriverLogPath;     // where the driver keeps it; empty: that name in the current
                                   // directory

    // --- the consist and its places (FormCreate; Load places, the tick moves X) ---------------
    TConsist Consist;                // the vehicles, their places and force-step coupler forces
    std::int32_t VehicleCounter = 0; // before Start: vehicles loaded, the slot the next Load
                                     // fills; from Start on: the slot of the last vehicle

    // --- the records of the track under the train (FormCreate; the tick surveys them) ---------
    TTrackGeometry TrackGeometry;
    TTrackCondition TrackCondition;
    TSupplyLine SupplyLine;
    // Per slot, for a track whose vehicles each get the records of their own place; the shared
    // records above then hold the leading vehicle's.
    std::array<TTrackRecords, SlotCount> SlotRecords{};

    // --- run state (FormCreate, Load, Start, the tick, the display) --------------------------
    double SimTime = 0.0;           // s, simulated time
    bool LoadOK = false;            // outcome of the last Load
    std::uint8_t CouplingFlags = 0; // 1 mechanical, 2 brake pipe, 4 control; read at each Load
    double EnergyKWh = 0.0;         // kWh, traction energy drawn by the leading vehicle
    bool TimerOn = false;           // the 20 ms tick is running
    TBenchControls Controls;        // which run controls accept input
    bool Closed = false;            // Close has run
    // What failed with the bench log: its creation (the bench runs without it) or a write
    // (LogErrorAt holds the simulated time, s); empty while the log is fine.
    std::optional<TFileError> LogError;
    double LogErrorAt = 0.0;
    TBenchLabels Labels; // the texts of the window's labels
    // The state the last tick (or Start) left, for every front end. After a blow-up they are
    // the readings of the tick that went unstable, which no front end shows or reports: the
    // display, the bench log and the runner's figures keep those of the tick before.
    TBenchReadings Readings;
    // The first reading of the run that was no finite number; empty while the run is sound.
    // It stops the run for good (until FormCreate).
    std::optional<TBlowUp> BlowUp;

    // --- the automatic driver (Start; the tick; Close frees the driver) ----------------------
    std::unique_ptr<TController> Driver; // drives slot 0; holds pointers to Consist[0], Timetable
    TTrainSlot Timetable;                // the train record handed to the driver

private:
    void StoreSpeedCommands();
    void AdvanceEnergyMeter();
    // Fills Readings from the consist and the driver; counts events against the readings
    // before, unless this is the run's first reading.
    void TakeReadings(bool countEvents);
    // Checks the readings just taken; at the first number that is not finite, stops the timer
    // and keeps the blow-up. True when it did.
    bool StopIfUnstable();
    void RefreshDisplay();
    void WriteLogLine();
    void NoteLogFailure();

    std::unique_ptr<TTrack> CurrentTrack = std::make_unique<TTestTrack>();
    std::ofstream LogFile;    // the bench log: one line per tick, each ending with CR LF
    std::string ShownLogPath; // its path as messages show it: absolute where it can be made so
    std::optional<TFileError> DriverLogErrorAtClose; // the driver's, once Close has freed it
};
