#pragma once
// The acquisition command "Aquisition Quilo": the device's configuration block, the new-test
// form, the acquisition form, then the new test in the job, the save question and the tree.
// The main window supplies what is its own (save command, tree, GPS values) as functions.
#include <functional>

class TAcquisitionForm;
class TDeviceLinks;
class TRapportPenetro;
class TSaisieNouveauTestForm;
struct TPositionGPS;

struct TAcquisitionCommand {
    TDeviceLinks& links;
    TRapportPenetro& job;
    TSaisieNouveauTestForm& newTestForm;
    TAcquisitionForm& acquisitionForm;
    std::function<TPositionGPS()> position;    // the GPS values at the moment the test is made
    std::function<void()> save;                // the save command
    std::function<void()> refreshTree;         // rebuild the tree, select the current test, show it
};

enum class AcquisitionOutcome {
    JobFull,           // the job holds all the tests its file can: the command's box, nothing else
    NoConfiguration,   // the block was not read: the command's box, nothing else
    Cancelled,         // "Annuler" on the new-test form: nothing happens
    Abandoned,         // the acquisition ended without a test: the tree is shown again
    Added,             // a test was added (saved or not)
};

AcquisitionOutcome MenuAcquisitionQuiloClick(const TAcquisitionCommand& command);
