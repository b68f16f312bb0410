// The bench window: the controls and labels of the test bench, whose handlers forward to the
// bench layer and copy its enabled states and texts back to the widgets.
#pragma once

#include "bench.h"
#include "scenario_run.h"

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QEvent;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTimer;

// A label at a fixed place that sizes itself to its text and font.
class TBenchLabel : public QLabel {
public:
    TBenchLabel(const char* name, const std::string& caption, int left, int top, QWidget* parent);

    // Sets the text and resizes the label to fit it. Hides QLabel::setText: write the bench
    // labels through this type.
    void setText(const QString& text);

    // Shows a text of the bench. A text equal to the one shown leaves the label alone, so that
    // a tick lays out and repaints only the labels whose texts changed.
    void Show(const std::string& text);

protected:
    void changeEvent(QEvent* event) override; // refits the label when its font changes

private:
    std::optional<std::string> ShownText; // the bench text on show; none after a plain setText
};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window with every control at its place and runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    // Closes the bench if nothing closed the window before (the program quits another way).
    ~TForm1() override;

    TBench Bench; // the bench state; the window shows it and keeps none of its own

    // --- how the window asks the operator ---------------------------------------------------
    // The file choice of "Load" (an empty text for Cancel) and the messages for the operator.
    // The window sets them to OpenDialog1 and a modal message box; a test replaces them, so
    // that a session runs without a person at the screen.
    std::function<QString()> ChooseChkFile;
    std::function<void(const QString& message)> ShowMessage;

    // One press of "Load" with the file already chosen: the bench loads the next vehicle with
    // the coupling flags of Edit1, and the window shows the outcome. The path is the file
    // name's own bytes, as the system gives it (a name need not be UTF-8).
    TLoadReport LoadVehicle(const std::string& path);
    void LoadVehicle(const QString& path);

    // What became of loading the consist named on the command line.
    struct TPreload {
        std::string FailedPath;             // the file whose load locked Load; empty if none
        std::string Failure;                // what that failure means
        bool ConsistFull = false;           // the files ran beyond the consist's slots
        std::vector<std::string> NotLoaded; // the files left unloaded, in order
    };
    // Loads the files in order, one press of "Load" each, as long as Load is enabled.
    TPreload PreloadConsist(const std::vector<std::string>& paths);

    // --- a scenario's run ---------------------------------------------------------------------
    // Before the first Load: lays the scenario's route as the bench's track and loads its
    // consist, one press of "Load" per vehicle with its flags typed into Edit1, from the random
    // generator's default seed as a headless run of it starts, and names the scenario in the
    // title. From Start on its driving acts before every tick; once an end rule holds the timer
    // stops and ShowMessage gives the measures and verdicts. False with the reason when a
    // vehicle does not load or the driving cannot go with the consist as it stands: the bench
    // is then empty on the built-in test track, as before.
    bool OpenScenario(const TScenario& scenario, std::string& error);
    // The measures and verdicts of the scenario's run once an end rule has ended it.
    const std::optional<TScenarioResult>& ScenarioResult() const { return EndedScenario; }

    // --- handlers --------------------------------------------------------------------------
    void FormCreate();
    void Button1Click();               // "Load"
    void BStartClick();                // "Start"
    void Button15Click();              // "AI"
    void Button14Click();              // "V=30"
    void Button2Click();               // "Close"
    void BSIncClick();                 // "S+"
    void BSDecClick();                 // "S-"
    void Button9Click();               // "A+"
    void BMainsClick();                // "Mains"
    void Button3Click();               // "N+"
    void Button4Click();               // "N-"
    void Button10Click();              // "A-"
    void Button11Click();              // "F"
    void Button5Click();               // "B+"
    void Button6Click();               // "B-"
    void Button7Click();               // "BA+"
    void Button8Click();               // "BA-"
    void Button16Click();              // "Luz"
    void Button12Click();              // "ASB"
    void Button13MouseDown();          // "Sand", on pressing any mouse button on it
    void CheckBox1Click(bool checked); // "Autorelay", also when the check mark is set from code
    void Timer1Timer();

    // --- controls --------------------------------------------------------------------------
    QPushButton* Button1 = nullptr;
    QPushButton* BStart = nullptr;
    QPushButton* Button15 = nullptr;
    QPushButton* Button14 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BSInc = nullptr;
    QPushButton* BSDec = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* BMains = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button16 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QFrame* Panel1 = nullptr;
    QTimer* Timer1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

    // --- labels ----------------------------------------------------------------------------
    TBenchLabel* Label1 = nullptr; // inside Panel1
    TBenchLabel* Label2 = nullptr;
    TBenchLabel* Label3 = nullptr;
    TBenchLabel* Label4 = nullptr;
    TBenchLabel* Label5 = nullptr;
    TBenchLabel* Label6 = nullptr;
    TBenchLabel* Label9 = nullptr;
    TBenchLabel* Label10 = nullptr;
    TBenchLabel* Label11 = nullptr;
    TBenchLabel* Label12 = nullptr;
    TBenchLabel* Label13 = nullptr;
    TBenchLabel* Label14 = nullptr;
    TBenchLabel* Label15 = nullptr;
    TBenchLabel* Label16 = nullptr;
    TBenchLabel* Label17 = nullptr;
    TBenchLabel* Label18 = nullptr;
    TBenchLabel* Label19 = nullptr;
    TBenchLabel* Label20 = nullptr;
    TBenchLabel* Label21 = nullptr;
    TBenchLabel* Label22 = nullptr;
    TBenchLabel* Label23 = nullptr;
    TBenchLabel* Label24 = nullptr;
    TBenchLabel* Label25 = nullptr;
    TBenchLabel* Label28 = nullptr;
    TBenchLabel* Label29 = nullptr;
    TBenchLabel* Label30 = nullptr;
    TBenchLabel* Label31 = nullptr;
    TBenchLabel* Label32 = nullptr;
    TBenchLabel* Label33 = nullptr;
    TBenchLabel* Label34 = nullptr;
    TBenchLabel* Label35 = nullptr;
    TBenchLabel* Label36 = nullptr;
    TBenchLabel* Label37 = nullptr;
    TBenchLabel* Label38 = nullptr;
    TBenchLabel* Label39 = nullptr;
    TBenchLabel* Label40 = nullptr;
    TBenchLabel* Label41 = nullptr;
    TBenchLabel* Label42 = nullptr;
    TBenchLabel* Label43 = nullptr;
    TBenchLabel* Label44 = nullptr;
    TBenchLabel* Label45 = nullptr;
    TBenchLabel* Label46 = nullptr;
    TBenchLabel* Label47 = nullptr;
    TBenchLabel* Label48 = nullptr;
    TBenchLabel* Label49 = nullptr;
    TBenchLabel* Label50 = nullptr;
    TBenchLabel* Label51 = nullptr;
    TBenchLabel* Label52 = nullptr;
    TBenchLabel* lczas = nullptr;

signals:
    // After every tick of Timer1, once the bench has ticked and the labels show its texts:
    // the bench's readings are those of the new tick.
    void Ticked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Delivers presses of any mouse button on Button13 to Button13MouseDown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateButtons();
    void CreateOtherControls();
    void CreateLabels();
    QString ChooseWithOpenDialog();  // OpenDialog1 at the previous choice; empty after Cancel
    void ShowLabels();               // copies the bench's label texts and Label41's visibility
    void ShowControlStates();        // copies the bench's enabled states to the widgets
    void ShowCheckMark();            // copies CheckBox1's check mark without raising its action
    void ShowTimerState();           // runs Timer1 exactly while the bench's timer is on
    QString BenchLogMessage() const; // the bench log's failure in the operator's words
    void ShowLogError();             // the bench log's failure, once, from the event loop
    QString BlowUpMessage() const;   // the run that went unstable, in the operator's words
    void ShowBlowUp();               // stops Timer1 and says once why the run went unstable
    void EndRun();                   // Close of the bench, once, whichever way the window closes
    void ShowBench();                // the labels, controls, check mark and timer of the bench
    void EndScenario();              // an end rule held: stops the timer and shows the verdicts

    QString PreviousChoice;            // the file chosen last, where OpenDialog1 starts
    bool LogErrorShown = false;        // the bench log's failure has been shown to the operator
    bool BlowUpShown = false;          // the run that went unstable has been shown to the operator
    std::optional<TScenario> Scenario; // the scenario being run, from OpenScenario
    std::optional<TScenarioSession> Session;      // its driving, end rules and measures
    std::optional<TScenarioResult> EndedScenario; // once an end rule has held
};
