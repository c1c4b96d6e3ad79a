#pragma once
// The devices' forms the main window owns (its children: they go with it) and hands to the
// commands that show them.
class TAcquisitionForm;
class TGereEtalonForm;
class TSaisieNouveauTestForm;
class TTranfertOrboDlg;

struct TDeviceForms {
    TGereEtalonForm* calibration = nullptr;
    TAcquisitionForm* acquisition = nullptr;
    TSaisieNouveauTestForm* newTest = nullptr;
    TTranfertOrboDlg* dataBox = nullptr;   // made at the first capture
};
