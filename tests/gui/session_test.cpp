// Sessions at the bench window: loading a consist through the window, the operator's buttons,
// the automatic driver running the sample train (the window showing and logging what the bench
// shows and logs without it), the messages the operator gets, and Close.
// File choices and messages go through the window's seam, so no dialog waits for a person.
#include "Unit1.h"
#include "bench_program.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <limits>

namespace {

// A locomotive with a simple engine and every control the bench's buttons work: main
// controller 0..3, secondary 0..1, train brake 0..2 with a manual anti-slip brake, a sander,
// a local brake and an automatic relay the operator may switch.
const char* const TestLocomotive =
    "Param. Category=train M=80000 Vmax=100 PWR=2000 SandCap=100\n"
    "Dimensions: L=16 H=4 W=3\n"
    "Wheels: D=1.25 Tw=1.435 Axle=4 Ad=0.2\n"
    "Brake: MaxBP=0.4 BCN=4 BCR=0.15 BCD=0.1 BCM=3\n"
    "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 DmaxB=0.1 FmaxB=1000\n"
    "Cntrl. BrakeSystem=Pneumatic BCPN=2 ASB=Manual MCPN=3 SCPN=1 AutoRelay=Optional\n"
    "-1 0.5 0 1 Pneumatic\n"
    "0 0.5 0 1 Pneumatic\n"
    "1 0.45 0.1 1 Pneumatic\n"
    "2 0.3 0.4 1 Pneumatic\n"
    "Engine: EngineType=ElectricSeriesMotor nmax=1800\n"
    "RList: Size=3\n"
    "0 3 1 2 1\n"
    "1 2 1 2 1\n"
    "2 1 1 2 1\n"
    "3 0 1 2 1\n";

// A wagon whose brake table has a word where a number belongs, in its third line.
const char* const WagonWithAWordInItsTable = "Param. Category=train M=20000 Vmax=100\n"
                                             "Dimensions: L=14 H=4 W=3\n"
                                             "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
                                             "-1 0.5 zero 1 Pneumatic\n";

// A locomotive whose mass was typed in tonnes, 82 kg with a simple engine, and a 40 t coach,
// both on 100 MN/m couplers: too stiff for 82 kg at the 0.02 s step.
const char* const ToyLocomotive =
    "Param. Category=train M=82 Vmax=100 PWR=2000\n"
    "Dimensions: L=16 H=4 W=3\n"
    "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n"
    "BuffCoupl. CType=Screw kC=100000 DmaxC=0.1 FmaxC=500 kB=200 DmaxB=0.1 FmaxB=1000\n"
    "Cntrl. MCPN=5\n"
    "Engine: EngineType=Dumb Ftmax=200\n";
const char* const StiffCoupledCoach =
    "Param. Category=train M=40000 Vmax=100\n"
    "Dimensions: L=24 H=4 W=3\n"
    "Wheels: D=0.9 Tw=1.435 Axle=2'2' Ad=1\n"
    "BuffCoupl. CType=Screw kC=100000 DmaxC=0.1 FmaxC=500 kB=200 DmaxB=0.1 FmaxB=1000\n";

// A text a label or message must never show.
bool ShowsNanOrInf(const QString& text) {
    return text.contains(QLatin1String("nan"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("inf"), Qt::CaseInsensitive);
}

QString SampleFile(const char* name) {
    return QString::fromStdString(SampleVehicleDir()) + QLatin1String(name);
}

// Labels that every tick of a run refreshes, along the consist from the leading vehicle to the
// last one, the driver's order and the clock, each with the bench text it shows.
struct TShownLabel {
    const char* Name;
    std::string TBenchLabels::*Text;
};
const TShownLabel RunLabels[] = {
    {"Label2", &TBenchLabels::Label2},   {"Label4", &TBenchLabels::Label4},
    {"Label5", &TBenchLabels::Label5},   {"Label11", &TBenchLabels::Label11},
    {"Label22", &TBenchLabels::Label22}, {"Label23", &TBenchLabels::Label23},
    {"Label24", &TBenchLabels::Label24}, {"Label34", &TBenchLabels::Label34},
    {"Label36", &TBenchLabels::Label36}, {"Label37", &TBenchLabels::Label37},
    {"Label38", &TBenchLabels::Label38}, {"Label44", &TBenchLabels::Label44},
    {"Label46", &TBenchLabels::Label46}, {"Label47", &TBenchLabels::Label47},
    {"lczas", &TBenchLabels::lczas},
};

// The number at the start of a label such as "   12.50 m".
double NumberIn(const QLabel* label) {
    bool ok = false;
    const double value = label->text().trimmed().section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    if (!ok)
        qWarning() << label->objectName() << "shows no number:" << label->text();
    return value;
}

// A window whose file choices come from a list (an empty text stands for Cancel) and whose
// messages are collected instead of shown.
class TScriptedWindow {
public:
    TScriptedWindow() {
        Form.ChooseChkFile = [this] { return Choices.isEmpty() ? QString() : Choices.takeFirst(); };
        Form.ShowMessage = [this](const QString& message) { Messages.append(message); };
    }

    // One press of "Load" on which the operator picks the file, or cancels with an empty text.
    void PressLoad(const QString& choice) {
        Choices.append(choice);
        QTest::mouseClick(Form.Button1, Qt::LeftButton);
    }

    // Start, with the ticks left to the test: it calls Timer1Timer itself, so that it knows
    // how many ran.
    void PressStart() {
        QTest::mouseClick(Form.BStart, Qt::LeftButton);
        QVERIFY(Form.Timer1->isActive());
        Form.Timer1->stop();
    }

    TForm1 Form;
    QStringList Choices;
    QStringList Messages;
};

using TVehicleReadout = std::function<double(const TMoverParameters&)>;
using TWindowAction = std::function<void(TForm1&)>;

} // namespace

Q_DECLARE_METATYPE(TVehicleReadout)
Q_DECLARE_METATYPE(TWindowAction)

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void aiDrivesTheSampleTrainThroughTheWindow();
    void operatorButtonsActOnTheLeadingVehicle_data();
    void operatorButtonsActOnTheLeadingVehicle();
    void sandReactsToAPressOfAnyMouseButtonButNotToTheKeyboard();
    void autorelayBoxSwitchesAnOptionalRelay();
    void autorelayCheckedByLoadDoesNotActAgain();
    void autorelayCheckMarkSurvivesALaterLoad();
    void loadFailuresReachTheOperator_data();
    void loadFailuresReachTheOperator();
    void openDialogStartsAtThePreviousChoiceAndCancelLoadsNothing();
    void preloadLoadsInOrderUntilLoadIsLocked();
    void preloadBeyondTheLastSlotSaysTheConsistIsFull();
    void preloadTakesAFileNameByItsOwnBytes();
    void benchLogFailureIsShownOnce_data();
    void benchLogFailureIsShownOnce();
    void unstableRunStopsTheTimerAndIsShownOnce();
    void readingsThatAreNoNumbersAtStartKeepTheTimerOff();

private:
    // Writes the text into the run's directory and gives its path.
    QString WriteFile(const char* name, const char* text) const;
    // The path of a file in the run's directory.
    QString InWorkDir(const char* name) const;

    // The current directory of the run, where log.dat goes, while the test object lives.
    TTempDir WorkDir;
    TInDirectory InWorkDirectory{WorkDir.Dir()};
    QString TestLocomotivePath;
};

void SessionTest::initTestCase() {
    TestLocomotivePath = WriteFile("testloco.chk", TestLocomotive);
}

QString SessionTest::WriteFile(const char* name, const char* text) const {
    return QString::fromStdString(WorkDir.Write(name, text));
}

QString SessionTest::InWorkDir(const char* name) const {
    return QString::fromStdString(WorkDir.Dir() + name);
}

void SessionTest::aiDrivesTheSampleTrainThroughTheWindow() {
    SetRandomSeed(DefaultRandomSeed); // as the bench without the window below starts
    TScriptedWindow window;
    TForm1& form = window.Form;
    const QSignalSpy relayActions(form.CheckBox1, &QCheckBox::toggled);

    window.PressLoad(SampleFile("e499.chk"));
    QCOMPARE(form.Label1->text(), QStringLiteral("e499"));
    QCOMPARE(form.Label49->text(), QStringLiteral("ilosc pojazdow 1"));
    QVERIFY(form.BStart->isEnabled());
    QVERIFY(form.Button1->isEnabled());
    // Its relay is always on: checked, not the operator's to switch, and not switched again.
    QVERIFY(form.CheckBox1->isChecked());
    QVERIFY(!form.CheckBox1->isEnabled());
    QCOMPARE(relayActions.count(), 0);

    window.PressLoad(SampleFile("coach_bm238.chk"));
    QCOMPARE(form.Label1->text(), QStringLiteral("e499 coach_bm238"));
    QCOMPARE(form.Label49->text(), QStringLiteral("ilosc pojazdow 2"));

    // Cancel is no press: no slot is used and Load stays open.
    window.PressLoad(QString());
    QCOMPARE(form.Bench.VehicleCounter, 2);
    QVERIFY(form.Bench.Consist[2] == nullptr);
    QCOMPARE(form.Label1->text(), QStringLiteral("e499 coach_bm238"));
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(window.Messages.isEmpty());

    // Coupling flags that are no integer: the message, and nothing else changes.
    form.Edit1->setText(QStringLiteral("3a"));
    window.PressLoad(SampleFile("coach_bm238.chk"));
    QCOMPARE(window.Messages, QStringList{QStringLiteral("'3a' is not a valid integer value")});
    QCOMPARE(form.Bench.VehicleCounter, 2);
    QVERIFY(form.Bench.Consist[2] == nullptr);
    QCOMPARE(form.Label1->text(), QStringLiteral("e499 coach_bm238"));
    QCOMPARE(form.Label49->text(), QStringLiteral("ilosc pojazdow 2"));
    QVERIFY(form.Button1->isEnabled());
    form.Edit1->setText(QStringLiteral("3"));

    window.PressStart();
    QVERIFY(!form.Button1->isEnabled());
    QVERIFY(!form.Edit1->isEnabled());
    QVERIFY(!form.BStart->isEnabled());
    QVERIFY(form.Button15->isEnabled());
    QVERIFY(form.Button14->isEnabled());

    QTest::mouseClick(form.Button15, Qt::LeftButton);
    form.Timer1Timer();
    int ticks = 1;
    QCOMPARE(form.lczas->text(), QStringLiteral(" 0.02000 s"));
    QVERIFY2(form.Label2->text().startsWith(QLatin1String("I0=")), qPrintable(form.Label2->text()));
    QCOMPARE(form.Label46->text(), QStringLiteral("1")); // preparing the engine
    QCOMPARE(form.Label47->text(), QStringLiteral("0"));
    QCOMPARE(form.Label4->text(), QStringLiteral(" 0.0E+0000 m"));
    QVERIFY(form.Label41->isHidden()); // the sander is off

    // The driver prepares the engine, then obeys the train and sets off.
    const QString atRest = form.Label4->text();
    constexpr int TickLimit = 6000; // two minutes of simulated time
    while (form.Label4->text() == atRest && ticks < TickLimit) {
        form.Timer1Timer();
        ++ticks;
    }
    QVERIFY2(ticks < TickLimit, "the train did not set off");
    QCOMPARE(form.Label46->text(), QStringLiteral("4"));
    QCOMPARE(form.Label47->text(), QStringLiteral("1"));
    const double setOff = NumberIn(form.Label4);
    QVERIFY(setOff > 0.0);
    for (int i = 0; i < 250; ++i, ++ticks)
        form.Timer1Timer();
    QVERIFY(NumberIn(form.Label4) > setOff);
    QVERIFY(NumberIn(form.Label5) > 0.0);
    QVERIFY(NumberIn(form.Label22) < NumberIn(form.Label4)); // the coach follows behind
    QVERIFY(qAbs(NumberIn(form.lczas) - 0.02 * ticks) < 0.051);

    // The same run on a bench without the window: the same files, flags and seed, started,
    // handed to the driver and ticked as often. The window shows what that bench shows, along
    // the consist, and logs what it logs.
    const TTempDir benchDir;
    SetRandomSeed(DefaultRandomSeed);
    TBench bench;
    bench.FormCreate(benchDir.Dir() + "log.dat");
    for (const char* file : {"e499.chk", "coach_bm238.chk"})
        QVERIFY(bench.Load(SampleVehicleDir() + file, "3").Result == TLoadResult::Loaded);
    QVERIFY(bench.Start());
    bench.AIButton();
    for (int i = 0; i < ticks; ++i)
        bench.Tick(true);
    for (const TShownLabel& shown : RunLabels) {
        const auto* label = form.findChild<QLabel*>(QLatin1String(shown.Name));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QString::fromStdString(bench.Labels.*shown.Text));
    }

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY(form.Bench.Closed);
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(form.Bench.Consist[0] == nullptr);
    bench.Close();
    // One line of 121 characters and CR LF for every tick, byte for byte the bench's.
    const std::string windowLog = FileBytes(WorkDir.Dir() + "log.dat");
    QCOMPARE(windowLog.size(), std::size_t(ticks) * 123);
    QVERIFY2(windowLog == FileBytes(benchDir.Dir() + "log.dat"), "the logs differ");
}

void SessionTest::operatorButtonsActOnTheLeadingVehicle_data() {
    QTest::addColumn<TWindowAction>("before");
    QTest::addColumn<TVehicleReadout>("readout");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    const TWindowAction nothing = [](TForm1&) {};
    const auto press = [](const char* button) {
        return TWindowAction([button](TForm1& form) {
            QTest::mouseClick(form.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        });
    };
    const auto trippedOverload = [](TForm1& form) {
        QTest::mouseClick(form.BMains, Qt::LeftButton);
        form.Bench.Consist[0]->OverloadTripped = true;
    };
    const TVehicleReadout mainCtrl = [](const TMoverParameters& v) { return v.MCP; };
    const TVehicleReadout scndCtrl = [](const TMoverParameters& v) { return v.SCP; };
    const TVehicleReadout reverser = [](const TMoverParameters& v) { return v.ReverserPos; };
    const TVehicleReadout mains = [](const TMoverParameters& v) { return v.Mains; };
    const TVehicleReadout overload = [](const TMoverParameters& v) { return v.OverloadTripped; };
    const TVehicleReadout trainBrake = [](const TMoverParameters& v) { return v.BCP; };
    const TVehicleReadout localBrake = [](const TMoverParameters& v) { return v.LBP; };
    const TVehicleReadout releasing = [](const TMoverParameters& v) { return v.BrakeState & 4; };
    const TVehicleReadout cylinders = [](const TMoverParameters& v) { return v.BrakePress; };
    const TVehicleReadout sander = [](const TMoverParameters& v) { return v.SandOn; };

    // The tag names the button clicked (Button13 is pressed instead: it reacts on the press).
    QTest::newRow("Button3") << nothing << mainCtrl << 0.0 << 1.0;
    QTest::newRow("Button4") << press("Button3") << mainCtrl << 1.0 << 0.0;
    QTest::newRow("BSInc") << nothing << scndCtrl << 0.0 << 1.0;
    QTest::newRow("BSDec") << press("BSInc") << scndCtrl << 1.0 << 0.0;
    QTest::newRow("Button9") << nothing << reverser << 0.0 << 1.0;
    QTest::newRow("Button10") << nothing << reverser << 0.0 << -1.0;
    QTest::newRow("BMains") << nothing << mains << 0.0 << 1.0;
    QTest::newRow("Button11") << TWindowAction(trippedOverload) << overload << 1.0 << 0.0;
    QTest::newRow("Button5") << nothing << trainBrake << 0.0 << 1.0;
    QTest::newRow("Button6") << press("Button5") << trainBrake << 1.0 << 0.0;
    QTest::newRow("Button7") << nothing << localBrake << 0.0 << 1.0;
    QTest::newRow("Button8") << press("Button7") << localBrake << 1.0 << 0.0;
    QTest::newRow("Button16") << nothing << releasing << 0.0 << 4.0;
    QTest::newRow("Button12") << nothing << cylinders << 0.0 << 0.08 * 0.4; // 8 % of MaxBP
    QTest::newRow("Button13") << nothing << sander << 0.0 << 1.0;
}

void SessionTest::operatorButtonsActOnTheLeadingVehicle() {
    QFETCH(TWindowAction, before);
    QFETCH(TVehicleReadout, readout);
    QFETCH(double, from);
    QFETCH(double, to);

    TScriptedWindow window;
    TForm1& form = window.Form;
    window.PressLoad(TestLocomotivePath);
    window.PressStart();
    form.Timer1Timer(); // the main switch may close once it has rested a moment
    before(form);
    const TMoverParameters& leading = *form.Bench.Consist[0];
    QCOMPARE(readout(leading), from);
    const QString shownBefore = form.Label4->text();

    auto* const button = form.findChild<QPushButton*>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(button != nullptr);
    if (button == form.Button13)
        QTest::mousePress(button, Qt::LeftButton);
    else
        QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(readout(leading), to);
    QCOMPARE(form.Label4->text(), shownBefore); // the next tick shows it, not the button
}

void SessionTest::sandReactsToAPressOfAnyMouseButtonButNotToTheKeyboard() {
    TScriptedWindow window;
    TForm1& form = window.Form;
    window.PressLoad(TestLocomotivePath);
    const TMoverParameters& leading = *form.Bench.Consist[0];

    QTest::mousePress(form.Button13, Qt::RightButton);
    QVERIFY(leading.SandOn);
    QTest::mouseRelease(form.Button13, Qt::RightButton);
    QVERIFY(leading.SandOn); // releasing is no second press

    QTest::mouseClick(form.Button13, Qt::LeftButton);
    QVERIFY(!leading.SandOn);

    form.Button13->setFocus();
    QTest::keyClick(form.Button13, Qt::Key_Space);
    QTest::keyClick(form.Button13, Qt::Key_Return);
    QVERIFY(!leading.SandOn);

    window.PressStart();
    QTest::mousePress(form.Button13, Qt::MiddleButton);
    form.Timer1Timer();
    QVERIFY(!form.Label41->isHidden());
    QTest::mousePress(form.Button13, Qt::LeftButton);
    form.Timer1Timer();
    QVERIFY(form.Label41->isHidden());
}

void SessionTest::autorelayBoxSwitchesAnOptionalRelay() {
    TScriptedWindow window;
    TForm1& form = window.Form;
    window.PressLoad(TestLocomotivePath);
    const TMoverParameters& leading = *form.Bench.Consist[0];
    QVERIFY(form.CheckBox1->isEnabled());
    QVERIFY(!form.CheckBox1->isChecked());

    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    QVERIFY(form.CheckBox1->isChecked());
    QVERIFY(leading.AutoRelayOn);

    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    QVERIFY(!form.CheckBox1->isChecked());
    QVERIFY(!leading.AutoRelayOn);
}

void SessionTest::autorelayCheckedByLoadDoesNotActAgain() {
    // Load checks the box of a relay that is always on and raises its action itself; the
    // window copies the mark without raising the action a second time. Before Start the
    // display is not refreshed, so any further switching would be seen only in the vehicle;
    // an optional relay makes it visible.
    TScriptedWindow window;
    TForm1& form = window.Form;
    const QSignalSpy relayActions(form.CheckBox1, &QCheckBox::toggled);
    window.PressLoad(SampleFile("e499.chk"));
    QVERIFY(form.CheckBox1->isChecked());
    QCOMPARE(relayActions.count(), 0);
    QCOMPARE(form.Bench.Consist[0]->AutoRelayType, TAutoRelayType::Yes);
    QVERIFY(form.Bench.Consist[0]->AutoRelayOn);
}

void SessionTest::autorelayCheckMarkSurvivesALaterLoad() {
    TScriptedWindow window;
    TForm1& form = window.Form;
    window.PressLoad(TestLocomotivePath);
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    QVERIFY(form.Bench.Consist[0]->AutoRelayOn);

    window.PressLoad(SampleFile("coach_bm238.chk"));

    QVERIFY(form.Bench.Consist[0]->AutoRelayOn);
    QVERIFY(form.CheckBox1->isChecked());
}

void SessionTest::loadFailuresReachTheOperator_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("loadStaysOpen");

    QTest::newRow("file cannot be opened")
        << InWorkDir("missing.chk") << QStringLiteral("-8 0") << QString() << false;
    // The loader stops at the word: the operator is told where, nothing is counted, and Load
    // stays open for the mended file.
    QTest::newRow("table entry is no number")
        << WriteFile("wordy.chk", WagonWithAWordInItsTable) << QStringLiteral("TypeName")
        << QStringLiteral("wordy.chk") << true;
}

void SessionTest::loadFailuresReachTheOperator() {
    QFETCH(QString, file);
    QFETCH(QString, panel);
    QFETCH(QString, message);
    QFETCH(bool, loadStaysOpen);

    TScriptedWindow window;
    TForm1& form = window.Form;
    window.PressLoad(file);

    QCOMPARE(form.Label1->text(), panel);
    if (message.isEmpty()) {
        QVERIFY(window.Messages.isEmpty());
        QVERIFY(!form.Label1->toolTip().isEmpty()); // what the status code means
    } else {
        QCOMPARE(window.Messages.size(), 1);
        QVERIFY2(window.Messages.front().contains(message), qPrintable(window.Messages.front()));
        QVERIFY2(window.Messages.front().contains(QLatin1String("zero")),
                 qPrintable(window.Messages.front()));
    }
    QCOMPARE(form.Button1->isEnabled(), loadStaysOpen);
    QVERIFY(!form.BStart->isEnabled());
    QCOMPARE(form.Label49->text(), QStringLiteral("ilosc pojazdow"));
}

void SessionTest::openDialogStartsAtThePreviousChoiceAndCancelLoadsNothing() {
    TForm1 form; // with the window's own dialog
    const QString e499 = SampleFile("e499.chk");
    QString offered;
    // One press of "Load" answered in the dialog. The dialog runs modally inside the press, so
    // the answer comes from its event loop; an answer that leaves it open is cancelled, so that
    // it fails the checks instead of waiting for ever. True when the dialog was shown.
    const auto answer = [&form, &offered](const std::function<void(QFileDialog&)>& choice) {
        bool shown = false;
        QTimer::singleShot(0, &form, [&form, &offered, &shown, &choice] {
            shown = form.OpenDialog1->isVisible();
            offered = form.OpenDialog1->selectedFiles().value(0);
            choice(*form.OpenDialog1);
            if (form.OpenDialog1->isVisible())
                form.OpenDialog1->reject();
        });
        form.Button1Click();
        return shown;
    };
    const auto cancel = [](QFileDialog& dialog) { dialog.reject(); };

    QVERIFY(answer(cancel));
    QCOMPARE(form.Bench.VehicleCounter, 0);
    QCOMPARE(form.Label1->text(), QStringLiteral("TypeName"));
    QVERIFY(form.Button1->isEnabled());

    QVERIFY(answer([&e499](QFileDialog& dialog) {
        // The operator types the path into the dialog's file name box and presses Enter.
        if (auto* const nameBox = qobject_cast<QLineEdit*>(dialog.focusWidget())) {
            QTest::keyClicks(nameBox, e499);
            QTest::keyClick(nameBox, Qt::Key_Return);
        }
    }));
    QCOMPARE(form.Label1->text(), QStringLiteral("e499"));

    QVERIFY(answer(cancel));
    QCOMPARE(QFileInfo(offered).canonicalFilePath(), QFileInfo(e499).canonicalFilePath());
    QCOMPARE(form.Bench.VehicleCounter, 1);
    QCOMPARE(form.Label1->text(), QStringLiteral("e499"));
}

void SessionTest::preloadLoadsInOrderUntilLoadIsLocked() {
    const std::string e499 = SampleFile("e499.chk").toStdString();
    const std::string coach = SampleFile("coach_bm238.chk").toStdString();
    {
        TScriptedWindow window;
        const TForm1::TPreload preload = window.Form.PreloadConsist({e499, coach, coach});
        QVERIFY(preload.NotLoaded.empty());
        QVERIFY(preload.FailedPath.empty());
        QCOMPARE(PreloadReport(preload), std::string());
        QCOMPARE(window.Form.Label1->text(), QStringLiteral("e499 coach_bm238 coach_bm238"));
        QCOMPARE(window.Form.Label49->text(), QStringLiteral("ilosc pojazdow 3"));
        QVERIFY(window.Form.BStart->isEnabled());
    }
    {
        TScriptedWindow window;
        const std::string missing = InWorkDir("missing.chk").toStdString();
        const TForm1::TPreload preload = window.Form.PreloadConsist({e499, missing, coach, e499});
        QCOMPARE(preload.NotLoaded, std::vector<std::string>({coach, e499}));
        QCOMPARE(preload.FailedPath, missing);
        QVERIFY(!preload.ConsistFull);
        // The failure goes to standard error too, with the files it left unloaded.
        QCOMPARE(PreloadReport(preload),
                 "quorind: cannot load " + missing + ": " + LoadStatusMeaning(-8) +
                     "\nquorind: Load is locked after that failed load; not loaded: " + coach +
                     " " + e499 + "\n");
        QCOMPARE(window.Form.Label1->text(), QStringLiteral("-8 0"));
        QCOMPARE(window.Form.Label49->text(), QStringLiteral("ilosc pojazdow 1"));
        QVERIFY(window.Form.BStart->isEnabled()); // the leading vehicle can still run alone
        QVERIFY(!window.Form.Button1->isEnabled());
    }
}

void SessionTest::preloadBeyondTheLastSlotSaysTheConsistIsFull() {
    const std::string e499 = SampleFile("e499.chk").toStdString();
    const std::string coach = SampleFile("coach_bm238.chk").toStdString();
    std::vector<std::string> files{e499};
    files.insert(files.end(), 31, coach); // one more than the 30 slots behind the leader
    TScriptedWindow window;
    const TForm1::TPreload preload = window.Form.PreloadConsist(files);
    QCOMPARE(window.Form.Bench.VehicleCounter, 31);
    QVERIFY(preload.FailedPath.empty());
    QVERIFY(preload.ConsistFull);
    QCOMPARE(PreloadReport(preload),
             "quorind: the consist is full (31 vehicles); not loaded: " + coach + "\n");
}

void SessionTest::preloadTakesAFileNameByItsOwnBytes() {
    // "\xe9" alone is Latin-1 for "é" and no UTF-8: the name must reach the loader unchanged.
    const std::string name = std::string("lok\xe9") + ".chk";
    WriteFile(name.c_str(), SampleVehicleText("e499.chk").c_str());
    const std::string path = WorkDir.Dir() + name;
    const TProgramOptions options = ParseProgramOptions(
        {QStringLiteral("quorind"), QStringLiteral("--charts"), QFile::decodeName(path.c_str())},
        {"quorind", "--charts", path});
    QCOMPARE(options.Files, std::vector<std::string>({path}));
    QVERIFY(options.Charts);
    TScriptedWindow window;
    const TForm1::TPreload preload = window.Form.PreloadConsist(options.Files);
    QVERIFY(preload.FailedPath.empty());
    QCOMPARE(window.Form.Bench.VehicleCounter, 1);
    QCOMPARE(window.Form.Bench.Labels.Label1, std::string("lok\xe9")); // the type's own bytes
}

void SessionTest::benchLogFailureIsShownOnce_data() {
    QTest::addColumn<QString>("logTarget"); // what log.dat is in the run's directory
    QTest::addColumn<QString>("message");

    QTest::newRow("log cannot be created")
        << QString() << QStringLiteral("Cannot create the bench log");
    if (QFileInfo::exists(QStringLiteral("/dev/full")))
        QTest::newRow("writes fail")
            << QStringLiteral("/dev/full") << QStringLiteral("Writing the bench log failed");
}

void SessionTest::benchLogFailureIsShownOnce() {
    QFETCH(QString, logTarget);
    QFETCH(QString, message);

    const TTempDir runDir;
    const QString log = QString::fromStdString(runDir.Dir() + "log.dat");
    // A directory named log.dat cannot be opened as a file, even by the super-user; a link to
    // the full device opens but takes no byte.
    QVERIFY(logTarget.isEmpty() ? QDir().mkdir(log) : QFile::link(logTarget, log));
    const TInDirectory inRunDir(runDir.Dir()); // until the end of the test

    TScriptedWindow window;
    TForm1& form = window.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    window.PressLoad(TestLocomotivePath);
    window.PressStart();
    for (int tick = 0; tick < 5; ++tick) {
        form.Timer1Timer();
        QCoreApplication::processEvents();
    }
    form.hide();
    form.show();
    QCoreApplication::processEvents();

    QCOMPARE(window.Messages.size(), 1);
    QVERIFY2(window.Messages.front().contains(message), qPrintable(window.Messages.front()));
    QCOMPARE(form.lczas->text(), QStringLiteral("  0.1000 s")); // the run goes on
}

void SessionTest::unstableRunStopsTheTimerAndIsShownOnce() {
    TScriptedWindow window;
    TForm1& form = window.Form;
    window.PressLoad(WriteFile("toy.chk", ToyLocomotive));
    window.PressLoad(WriteFile("coach.chk", StiffCoupledCoach));
    window.PressStart();
    for (int tick = 0; tick < 50; ++tick)
        form.Timer1Timer(); // the main switch rests a moment before it closes
    QTest::mouseClick(form.BMains, Qt::LeftButton);
    QTest::mouseClick(form.Button9, Qt::LeftButton);
    for (int step = 0; step < 5; ++step)
        QTest::mouseClick(form.Button3, Qt::LeftButton);

    // The timer runs as after Start; the test delivers its ticks.
    form.Timer1->start();
    int ticks = 0;
    while (!form.Bench.BlowUp && ticks < 5000) {
        form.Timer1Timer();
        ++ticks;
    }
    QVERIFY2(form.Bench.BlowUp.has_value(), "the run stayed sound");
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(window.Messages.isEmpty()); // queued to the event loop, not shown inside the tick
    QCoreApplication::processEvents();

    const TBlowUp& blowUp = *form.Bench.BlowUp;
    QCOMPARE(window.Messages.size(), 1);
    QCOMPARE(window.Messages.front(),
             QStringLiteral("The run went numerically unstable at %1 s and has been stopped: in "
                            "the vehicle in slot 0 (toy), the %2 is no longer a finite number.\n"
                            "Likely cause: a coupler of 1e+08 N/m is too stiff for a vehicle of "
                            "82 kg at 0.02 s, and 82 kg is below 1 t (M= is in kilograms).")
                 .arg(QString::number(blowUp.SimTime, 'f', 2),
                      QLatin1String(QuantityWords(blowUp.Quantity))));

    // The labels keep the last sound tick; later ticks neither run nor say it again.
    const QString shownTime = form.lczas->text();
    QCOMPARE(NumberIn(form.lczas), blowUp.SimTime - 0.02);
    for (int tick = 0; tick < 5; ++tick) {
        form.Timer1Timer();
        QCoreApplication::processEvents();
    }
    QCOMPARE(window.Messages.size(), 1);
    QCOMPARE(form.lczas->text(), shownTime);
    QVERIFY(!form.Timer1->isActive());
    for (const QLabel* label : form.findChildren<QLabel*>())
        QVERIFY2(!ShowsNanOrInf(label->text()),
                 qPrintable(label->objectName() + QLatin1String(": ") + label->text()));

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY(form.Bench.Closed);
    const QByteArray log = [] {
        QFile file(QStringLiteral("log.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QCOMPARE(log.size(), qsizetype(50 + ticks - 1) * 123);
    QVERIFY(!ShowsNanOrInf(QString::fromLatin1(log)));
}

void SessionTest::readingsThatAreNoNumbersAtStartKeepTheTimerOff() {
    TScriptedWindow window;
    TForm1& form = window.Form;
    window.PressLoad(TestLocomotivePath);
    window.PressLoad(WriteFile("coach.chk", StiffCoupledCoach));
    form.Bench.Consist[1]->PipePress = std::numeric_limits<double>::quiet_NaN();

    QTest::mouseClick(form.BStart, Qt::LeftButton);
    QVERIFY(!form.Timer1->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(window.Messages,
             QStringList{QStringLiteral("The run went numerically unstable at 0.00 s and has been "
                                        "stopped: in the vehicle in slot 1 (coach), the brake "
                                        "pipe pressure is no longer a finite number.")});
}

QTEST_MAIN(SessionTest)
#include "session_test.moc"
