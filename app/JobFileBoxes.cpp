/*
 * Turns the job's load and merge results into message boxes. OpenJobFile shows one box per backup
 * copy error and then the failure text; MergeJobFile shows the refusal message when MergeFile
 * returns false.
 */
#include "app/JobFileBoxes.h"

#include "model/RapportPenetro.h"
#include "platform/ui/Dialogs.h"

bool OpenJobFile(TRapportPenetro& job, const QString& path)
{
    const LoadResult result = job.LoadFromFile(path);
    if (result == LoadResult::Loaded)
        return true;
    const LoadFailure failure = job.RecoverFailedLoad(path, result);
    for (const QString& error : failure.copyErrors)
        plat::MessageDlg(error, plat::MsgType::Error, plat::mbOK);
    plat::MessageDlg(failure.text, plat::MsgType::Error, plat::mbOK);
    return false;
}

bool MergeJobFile(TRapportPenetro& job, const QString& path)
{
    if (job.MergeFile(path))
        return true;
    plat::MessageDlg(TRapportPenetro::MergeRefusedMessage(), plat::MsgType::Error, plat::mbOK);
    return false;
}
