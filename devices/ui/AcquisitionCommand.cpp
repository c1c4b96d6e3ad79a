/*
 * Runs one acquisition command. It checks that the job has room, reads the device configuration,
 * shows the new-test form prefilled from the job, then runs the acquisition form with the
 * console's poll timer stopped. Only a finished acquisition adds a test, filled from the form, the
 * configuration, the GPS position and the recorded blows; the user is then asked whether to save.
 * Once the acquisition form has closed, the tree refresh runs whether a test was added or not, and
 * the outcome tells the caller which step ended the command.
 */
#include "devices/ui/AcquisitionCommand.h"

#include "devices/ui/AcquisitionForm.h"
#include "devices/DeviceLinks.h"
#include "devices/DeviceProtocol.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

#include <QCheckBox>

AcquisitionOutcome MenuAcquisitionQuiloClick(const TAcquisitionCommand& c)
{
    // Said before a test is driven that the job could not keep.
    if (!c.job.RoomForTests(1)) {
        plat::MessageDlg(QStringLiteral("Acquisition impossible : le rapport compte déjà %1 essais.\r\n")
                                 .arg(c.job.NbTests())
                             + TRapportPenetro::TestsLimitText()
                             + QStringLiteral("\r\nEnregistrez-le et commencez un nouveau rapport."),
                         plat::MsgType::Error, plat::mbOK);
        return AcquisitionOutcome::JobFull;
    }
    TDeviceLinks& links = c.links;
    if (!dev::readConfiguration(links, links.ConfigAppareil)) {
        // A lost link was named already: the calibration data are not at fault.
        if (links.VaCommParams.wasLost())
            return AcquisitionOutcome::NoConfiguration;
        plat::MessageDlg(QStringLiteral("La réception des données d'étalonnage a échoué.\r"
                                        "Impossible de lancer une nouvelle acquisition."),
                         plat::MsgType::Error, plat::mbOK);
        return AcquisitionOutcome::NoConfiguration;
    }

    TSaisieNouveauTestForm& form = c.newTestForm;
    form.setValues(PrefillNewTest(c.job, plat::Now()));
    if (form.exec() != QDialog::Accepted)
        return AcquisitionOutcome::Cancelled;

    TAcquisitionForm& acq = c.acquisitionForm;
    // A target depth of 0 means none was given, and the graph then spans 5 m.
    acq.ProfMaxGraphique = form.ProfVisee == 0 ? 5.0 : double(form.ProfVisee);
    acq.ArretAuto = form.LMDCBArretAuto->isChecked();
    acq.ProfVisee = form.ProfVisee;
    // The console's battery poll would talk while the penetrometer streams: off exactly while
    // the acquisition form is up.
    links.TimerCommOSD.stop();
    // The destructor restarts the poll when the block ends, even if exec throws, but only while
    // the console link is still open.
    struct RestartPoll {
        TDeviceLinks& l;
        ~RestartPoll()
        {
            if (l.VaCommOSD.isOpen()) l.TimerCommOSD.start();
        }
    };
    {
        RestartPoll restart{links};
        acq.exec();
    }

    AcquisitionOutcome outcome = AcquisitionOutcome::Abandoned;
    if (acq.Termine()) {
        TRapportPenetro& job = c.job;
        // Taken before AddTest so that it is the last existing test, fetched with NbTests() as its
        // index, and not the new one.
        const TTestPenetro* previous = job.NbTests() > 0 ? job.GetTest(job.NbTests()) : nullptr;
        TTestPenetro* test = job.AddTest();
        const AcquisitionSession& run = acq.session();
        TAcquisitionResult result{run.blows(), run.ListeImpulsions()};
        // Without a position callback, a default TPositionGPS is passed.
        FillNewTest(*test, form.values(), links.ConfigAppareil, c.position ? c.position() : TPositionGPS(),
                    result, previous, job.Cartouche, plat::Now(), plat::DecimalSeparator());
        // Declining to save keeps the job modified, so quitting asks again.
        job.Modifie = true;
        outcome = AcquisitionOutcome::Added;
        // save runs only on Yes and only when a save callback was given.
        if (plat::MessageDlg(QStringLiteral("Souhaitez vous enregistrer votre rapport ?"),
                             plat::MsgType::Confirmation, plat::mbYesNo)
                == plat::mrYes
            && c.save)
            c.save();
    }
    if (c.refreshTree)
        c.refreshTree();
    return outcome;
}
