#include "devices/NouveauTest.h"

#include "devices/DeviceProtocol.h"
#include "model/TextNumbers.h"
#include "platform/Numbers.h"

#include <cmath>

namespace {

// Round() of the class library: halves to the even neighbour (the default rounding mode).
QString roundedText(double v)
{
    const double r = std::nearbyint(v);
    // A typing slip such as "1e30" m would overflow a 64-bit integer: written as a number
    // (exponent form) rather than wrapped into a negative depth.
    if (std::fabs(r) < 9.0e18)
        return plat::IntToStr(qint64(r));
    return plat::FormatFloat(QStringLiteral("0"), r);
}

} // namespace

TNouveauTestValues PrefillNewTest(const TRapportPenetro& job, plat::TDateTime now)
{
    TNouveauTestValues v;
    v.NumEssai = plat::IntToStr(job.NbTests() + 1);
    v.DateEssai = now;
    if (job.NbTests() < 1)
        return v;
    const TTestPenetro& last = *job.GetTest(job.NbTests());
    v.Operateur = last.Operateur;
    // A damaged number in the last test must not stop the command: that field starts at 0.
    v.ProfVisee = float(StrToFloatDotDef(last.ProfVisee, 0.0) / 1000.0);
    v.ProfPreTrou = float(StrToFloatDotDef(last.ProfPreTrou, 0.0) / 1000.0);
    v.RegardAmont = last.RegardAmont;
    v.RegardAval = last.RegardAval;
    v.Diametre = float(StrToFloatDotDef(last.DiametreCanalisation1, 0.0));
    v.ProfCanalisation = float(StrToFloatDotDef(last.ProfCanalisation1, 0.0));
    v.PositionTest = last.PositionTest;
    v.Zones = last.Zones;
    v.LimiteRemblai = last.LimiteRemblai;
    return v;
}

QString MillimetresText(float metres)
{
    // The single is widened before the product: 1.6f * 1000 in float would not be 1600.
    return roundedText(double(metres) * 1000.0);
}

void FillNewTest(TTestPenetro& test, const TNouveauTestValues& form, const TConfigAppareil& config,
                 const TPositionGPS& gps, const TAcquisitionResult& acquisition, const TTestPenetro* previous,
                 const TCartouche& cartouche, plat::TDateTime now, QChar dec)
{
    test.EtalonReference = config.NumSerie;
    test.EtalonDate = config.DateEtalon;
    test.EtalonMasse = config.PdsMouton;
    test.EtalonHauteur = config.HChute;
    test.Latitude = gps.Latitude;
    test.Longitude = gps.Longitude;
    test.Altitude = gps.Altitude;
    test.HauteurEllipsoidale = gps.HauteurEllipsoidale;
    test.DRMS = gps.DRMS;
    test.NumEssai = form.NumEssai;
    test.PoidsMouton = roundedText(config.PdsMouton);
    test.ProfPreTrou = MillimetresText(form.ProfPreTrou);
    test.ProfVisee = MillimetresText(form.ProfVisee);

    const QVector<DecodedBlow>& blows = acquisition.blows;
    test.Mesures.clear();
    test.HauteursChute.clear();
    // The reached depth adds the penetrations as the measure lines keep them (one decimal), so
    // the test agrees with its own lines.
    double reached = 0;
    for (const DecodedBlow& blow : blows) {
        test.Mesures.add(blow.measureLine());
        test.HauteursChute.add(plat::IntToStr(config.HChute));
        reached += StrToFloatDot(blow.penetrationText());
    }
    test.NbrCoups = plat::IntToStr(blows.size());
    test.NbrTiges = blows.isEmpty() ? QStringLiteral("1") : plat::IntToStr(blows.last().rod);
    test.ProfAtteinte = FormatFloatDot(QStringLiteral("0"), reached);
    test.ProfGraphique = FloatToStrDot(StrToFloatDot(test.ProfPreTrou) + StrToFloatDot(test.ProfAtteinte));

    test.DateEssai = form.DateEssai;
    test.DateAcquisition = now;
    test.Reserve3 = 0;
    test.FonctionB = 1;
    test.FonctionAutre = 0;
    test.FonctionG = 0;
    test.ProfCanalisation1 = dev::fmtFixed(form.ProfCanalisation, 2, 1, dec);
    test.DiametreCanalisation1 = dev::fmtFixed(form.Diametre, 2, 1, dec);
    test.PosXCanalisation1 = QStringLiteral("3");
    test.EchelleLog = true;
    test.Operateur = form.Operateur;
    test.RegardAmont = form.RegardAmont;
    test.RegardAval = form.RegardAval;
    test.Distance = dev::fmtFixed(form.Distance, 2, 1, dec);
    test.PositionTest = form.PositionTest;
    test.Zones = form.Zones;
    test.LimiteRemblai = form.LimiteRemblai;
    test.Impulsions = acquisition.ListeImpulsions;
    if (previous) {
        test.Adresse = previous->Adresse;
        test.TypeOuvrage = previous->TypeOuvrage;
        test.OriginesClassif = previous->OriginesClassif;
        test.Accreditation = previous->Accreditation;
    } else {
        test.Adresse = cartouche.Adresse;
    }
}
