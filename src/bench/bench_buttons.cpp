// The operator's buttons on the leading vehicle and the driver buttons "AI" and "V=30".
#include "bench.h"

void TBench::Operate(TOperatorControl control) {
    TMoverParameters* const leading = Consist[0].get();
    if (leading == nullptr)
        return;
    // Each button moves one control by one step; a refusal shows nothing.
    switch (control) {
    case TOperatorControl::Button3:
        leading->MainCtrlUp(1);
        break;
    case TOperatorControl::Button4:
        leading->MainCtrlDown(1);
        break;
    case TOperatorControl::BSInc:
        leading->ScndCtrlUp(1);
        break;
    case TOperatorControl::BSDec:
        leading->ScndCtrlDown(1);
        break;
    case TOperatorControl::Button9:
        leading->DirectionForward();
        break;
    case TOperatorControl::Button10:
        leading->DirectionBackward();
        break;
    case TOperatorControl::BMains:
        leading->SwitchMain(true);
        break;
    case TOperatorControl::Button11:
        leading->ResetOverload();
        break;
    case TOperatorControl::Button5:
        leading->BrakeLevelUp();
        break;
    case TOperatorControl::Button6:
        leading->BrakeLevelDown();
        break;
    case TOperatorControl::Button7:
        leading->LocalBrakeUp(1);
        break;
    case TOperatorControl::Button8:
        leading->LocalBrakeDown();
        break;
    case TOperatorControl::Button16:
        leading->BrakeRelease();
        break;
    case TOperatorControl::Button12:
        leading->AntiSlipBrake();
        break;
    case TOperatorControl::Button13:
        leading->SandSwitch();
        break;
    case TOperatorControl::CheckBox1:
        leading->AutoRelayToggle();
        break;
    }
}

void TBench::AutorelayBoxClicked(bool checked) {
    Controls.CheckBox1Checked = checked;
    Operate(TOperatorControl::CheckBox1);
}

void TBench::AIButton() {
    if (!Driver)
        return;
    Driver->AutoDrive = !Driver->AutoDrive;
    if (Consist[0]->Mains)
        return;
    // Prepare the engine, obey the train, then switch the engine off; 60 km/h to begin with.
    OrderTestRun(*Driver, 60.0);
}

void TBench::V30Button() {
    if (Driver)
        Driver->SetVelocity(30.0, 120.0);
}
