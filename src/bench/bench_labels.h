// The texts of the bench window's labels, as the bench writes them: every label starts with its
// design caption, Load writes Label1 and Label49, and the display refresh of every tick writes
// the others.
#pragma once

#include <string>

struct TBenchLabels {
    // --- written by Load ------------------------------------------------------------------------
    std::string Label1 = "TypeName";        // type names of the consist, or status and lines
    std::string Label1Hint;                 // tooltip of Label1: what a failed load means
    std::string Label49 = "ilosc pojazdow"; // vehicle count
    std::string Label50 = "Ostatni wagon:"; // fixed

    // --- the current block: the leading vehicle, or the last powered vehicle ----------------
    std::string Label2 = "Current";  // motor current, A
    std::string Label3 = "Traction"; // tractive force, kN
    std::string Label13 = "MCP";
    std::string Label18 = "SCP";
    std::string Label20 = "MCAP";
    std::string Label21 = "SCAP";

    // --- the leading vehicle ----------------------------------------------------------------
    std::string Label4 = "Lokacja x";      // position, m
    std::string Label5 = "predkosc";       // speed, km/h
    std::string Label6 = "przyspieszenie"; // acceleration, m/s²
    std::string Label9 = "sila hamowania"; // brake force, kN
    std::string Label10 = "zasilanie";     // main reservoir, MPa
    std::string Label11 = "rura";          // brake pipe, MPa
    std::string Label12 = "cylindry";      // brake cylinders, MPa
    std::string Label14 = "BCP";
    std::string Label15 = "LBP";
    std::string Label16 = "Amperomierz1"; // ammeter 1, A
    std::string Label17 = "Amperomierz2"; // ammeter 2, A
    std::string Label19 = "Poslizg";      // wheel slip
    std::string Label25 = "obroty";       // wheel speed, 1/s
    std::string Label30 = "dpLocalValve"; // MPa/s
    std::string Label31 = "dpBrake";      // MPa/s
    std::string Label32 = "dpMainValve";  // MPa/s
    std::string Label33 = "dpPipe";       // MPa/s
    std::string Label39 = "moc silnikow"; // motor power, kW
    std::string Label40 = "Energia";      // energy drawn, kWh
    std::string Label41 = "Sand on";      // shown while the sander runs
    bool Label41Visible = true;
    std::string Label45 = "dir";
    std::string Label48 = "mains";
    std::string Label51 = "komenda"; // the command in the leading vehicle's slot
    std::string Label52 = "wartosc"; // its first value
    std::string lczas = "Czas";      // simulated time, s

    // --- the vehicles behind ----------------------------------------------------------------
    std::string Label22 = "Lokacja2 x";     // slot 1 position, m
    std::string Label23 = "predkosc2";      // slot 1 speed, km/h
    std::string Label24 = "Odleglosc";      // gap between slots 0 and 1, m
    std::string Label28 = "Lokacja3 x";     // slot 2 position, m
    std::string Label29 = "predkosc3";      // slot 2 speed, km/h
    std::string Label35 = "lokacja4 x";     // slot 3 position, m
    std::string Label34 = "rura-ost";       // last vehicle: brake pipe, MPa
    std::string Label36 = "predkosc-ost";   // last vehicle: speed, km/h
    std::string Label37 = "Sila na haku I"; // last vehicle: coupler force at end 1, kN
    std::string Label38 = "cylindry-ost";   // last vehicle: brake cylinders, MPa
    std::string Label44 = "lokacja-ost";    // last vehicle: position, m

    // --- the automatic driver ---------------------------------------------------------------
    std::string Label42 = "AccDesired"; // m/s²
    std::string Label43 = "VelDesired"; // km/h
    std::string Label46 = "rozkaz";     // current order code
    std::string Label47 = "nr";         // index of the current order
};
