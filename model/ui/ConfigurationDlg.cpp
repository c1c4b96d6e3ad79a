/*
 * Dialog that edits the program's Settings across five tabs and writes them when OK is clicked.
 * The constructor only builds the widgets and connects them. FormShow copies m_settings into them
 * and keeps the four test-condition texts as they were at that moment. Each of those four edits is
 * checked when it loses focus: eventFilter records the edit and runPendingCheck checks it
 * afterwards, and an accepted value is written straight into m_settings. OK checks all four again,
 * then SaveSettings fills a copy and writes it. The logo bytes stay in m_logo until that save.
 */
#include "model/ui/ConfigurationDlg.h"

#include "model/Folders.h"
#include "model/Pictures.h"
#include "model/ui/AddressEdits.h"
#include "model/ui/ImageBox.h"
#include "platform/Cp1252.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/Dialogs.h"
#include "platform/Files.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The order must match Settings::MiseEnPage, because caption i belongs to CLOptionsRapItems[i] and
// MiseEnPage[i].
const char* const kOptionsRap[5] = {"Page d'entête", "Critères d'acceptation", "Synthèse des points",
                                    "Pénétrogrammes", "Tableaux des mesures (fonction G)"};

// Item index is the port number minus one, and settings store the index: index 2 shows "COM3".
QComboBox* portCombo(const char* name)
{
    auto* c = plat::Named<QComboBox>(name);
    for (int i = 1; i <= 16; ++i)
        c->addItem(QStringLiteral("COM%1").arg(i));
    return c;
}

QLineEdit* lineEdit(const char* name, int maxLength = 0)
{
    auto* e = plat::Named<QLineEdit>(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QSpinBox* spin(const char* name, int min, int max)
{
    auto* s = plat::Named<QSpinBox>(name);
    s->setRange(min, max);
    return s;
}

void setIndex(QComboBox* combo, int index)
{
    // A stored value outside the list clears the selection. PortParams 20 against sixteen ports
    // shows nothing, and takeIndex then keeps the 20.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// An index beyond the list shows no selection; the field then keeps its value.
template <typename T>
void takeIndex(const QComboBox* combo, T& field)
{
    // The combo index is cast to the field's own type, whatever integer type the Settings member
    // has.
    if (combo->currentIndex() >= 0)
        field = T(combo->currentIndex());
}

QString readFirstLine(const QString& path)
{
    QFile f(path);
    plat::openForReading(f);
    // readLine is bounded, so a very long first line is cut rather than read whole.
    QByteArray line = f.readLine(65536);
    // Only an empty read with a device error throws. An empty file gives an empty line, which
    // AcceptEtalonLine then judges.
    if (line.isEmpty() && f.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Erreur de lecture du fichier %1").arg(path).toStdString());
    // Strips any mix of trailing CR and LF, so files with either line ending give the same text.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return plat::fromCp1252(line);
}

} // namespace

TConfigurationDlg::TConfigurationDlg(Settings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_logo(settings.LogoCofrac)
{
    setObjectName(QStringLiteral("ConfigurationDlg"));
    setWindowTitle(QStringLiteral("Options et valeurs par défaut"));
    buildForm();
    // A fixed-size constraint makes the dialog take its layout's size hint, so the user cannot
    // resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The widgets are filled from the settings in FormShow, not here.
    plat::runOnShow(this, [this] { FormShow(); });
}

void TConfigurationDlg::buildForm()
{
    auto* main = new QVBoxLayout(this);
    NoteBook = new QTabWidget;
    NoteBook->setObjectName(QStringLiteral("NoteBook"));
    main->addWidget(NoteBook);
    // The tab order matters: checkCondition switches to index 4, the conditions tab, by position.
    NoteBook->addTab(buildSerieTab(), QStringLiteral("Série / Chemins"));
    NoteBook->addTab(buildImpressionTab(), QStringLiteral("Impression"));
    NoteBook->addTab(buildModeleTab(), QStringLiteral("Modèle par défaut"));
    NoteBook->addTab(buildEtalonTab(), QStringLiteral("Etalon Orbo"));
    NoteBook->addTab(buildConditionsTab(), QStringLiteral("Conditions d'essai"));
    main->addWidget(buildButtons());
    OKBtn->setDefault(true);   // now that the dialog is its ancestor
    // This has to come last, because it dereferences buttons that the tab builders create.
    connectHandlers();
}

QWidget* TConfigurationDlg::buildSerieTab()
{
    QWidget* serie = plat::Named<QWidget>("TabSerie");
    auto* serieLayout = new QVBoxLayout(serie);
    serieLayout->addWidget(buildLiaisonsGroup());
    serieLayout->addWidget(buildCheminGroup());
    LMDCBStoreImpulsions = new QCheckBox(QStringLiteral("Enregistrement des impulsions"));
    LMDCBStoreImpulsions->setObjectName(QStringLiteral("LMDCBStoreImpulsions"));
    serieLayout->addWidget(LMDCBStoreImpulsions);
    serieLayout->addStretch();
    return serie;
}

QGroupBox* TConfigurationDlg::buildLiaisonsGroup()
{
    auto* liaisons = new QGroupBox(QStringLiteral("Liaisons RS232"));
    auto* grid = new QGridLayout(liaisons);
    LMDCBParams = new QCheckBox(QStringLiteral("Mesures"));
    LMDCBOSD = new QCheckBox(QStringLiteral("OSD"));
    LMDCBGPS = new QCheckBox(QStringLiteral("GPS"));
    LMDCBBMS = new QCheckBox(QStringLiteral("BMS"));
    LMDCBParams->setObjectName(QStringLiteral("LMDCBParams"));
    LMDCBOSD->setObjectName(QStringLiteral("LMDCBOSD"));
    LMDCBGPS->setObjectName(QStringLiteral("LMDCBGPS"));
    LMDCBBMS->setObjectName(QStringLiteral("LMDCBBMS"));
    CBPortParams = portCombo("CBPortParams");
    CBPortOSD = portCombo("CBPortOSD");
    CBPortGPS = portCombo("CBPortGPS");
    CBPortBMS = portCombo("CBPortBMS");
    CBModeleGPS = new QComboBox;
    CBModeleGPS->setObjectName(QStringLiteral("CBModeleGPS"));
    CBModeleGPS->addItems({QStringLiteral("Mirvane"), QStringLiteral("Dostrel")});
    grid->addWidget(LMDCBParams, 0, 0);
    grid->addWidget(CBPortParams, 0, 1);
    grid->addWidget(LMDCBOSD, 1, 0);
    grid->addWidget(CBPortOSD, 1, 1);
    grid->addWidget(LMDCBGPS, 2, 0);
    grid->addWidget(CBPortGPS, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Modèle")), 2, 2);
    grid->addWidget(CBModeleGPS, 2, 3);
    grid->addWidget(LMDCBBMS, 3, 0);
    grid->addWidget(CBPortBMS, 3, 1);
    grid->setColumnStretch(4, 1);   // the spare width goes right, not between a caption and its combo
    return liaisons;
}

QGroupBox* TConfigurationDlg::buildCheminGroup()
{
    auto* chemin = new QGroupBox(QStringLiteral("Chemin de base des rapports"));
    auto* cheminLayout = new QHBoxLayout(chemin);
    LMDBrowseEdit = lineEdit("LMDBrowseEdit");
    LMDBrowseEdit->setMinimumWidth(320);
    BtnBrowseRapports = new QPushButton(QStringLiteral("..."));
    BtnBrowseRapports->setObjectName(QStringLiteral("BtnBrowseRapports"));
    cheminLayout->addWidget(LMDBrowseEdit);
    cheminLayout->addWidget(BtnBrowseRapports);
    return chemin;
}

QWidget* TConfigurationDlg::buildImpressionTab()
{
    QWidget* marges = plat::Named<QWidget>("TabMarges");
    auto* margesLayout = new QGridLayout(marges);
    QGroupBox* polices = buildPolicesGroup();
    QGroupBox* numerotation = buildNumerotationGroup();
    QGroupBox* marge = buildMargeGroup();
    QGroupBox* adresse = buildAdresseGroup();
    QGroupBox* signataires = buildSignatairesGroup();
    margesLayout->addWidget(polices, 0, 0);
    margesLayout->addWidget(numerotation, 0, 1);
    margesLayout->addWidget(marge, 0, 2);
    // The address and signatory groups span all three columns under the three small groups.
    margesLayout->addWidget(adresse, 1, 0, 1, 3);
    margesLayout->addWidget(signataires, 2, 0, 1, 3);
    return marges;
}

QGroupBox* TConfigurationDlg::buildPolicesGroup()
{
    auto* polices = new QGroupBox(QStringLiteral("Taille des polices"));
    auto* policesForm = new QFormLayout(polices);
    SpinPolice = spin("SpinPolice", 10, 100);
    policesForm->addRow(QStringLiteral("Echelle (%) :"), SpinPolice);
    return polices;
}

QGroupBox* TConfigurationDlg::buildNumerotationGroup()
{
    auto* numerotation = new QGroupBox(QStringLiteral("Numérotation"));
    auto* numForm = new QFormLayout(numerotation);
    SpinPremPage = spin("SpinPremPage", 1, 10000);
    numForm->addRow(QStringLiteral("1ère page :"), SpinPremPage);
    return numerotation;
}

QGroupBox* TConfigurationDlg::buildMargeGroup()
{
    auto* marge = new QGroupBox(QStringLiteral("Marge (en mm)"));
    auto* margeForm = new QFormLayout(marge);
    SpinMargeG = spin("SpinMargeG", 0, 50);
    SpinMargeH = spin("SpinMargeH", 0, 50);
    margeForm->addRow(QStringLiteral("Gauche :"), SpinMargeG);
    margeForm->addRow(QStringLiteral("Haute :"), SpinMargeH);
    return marge;
}

QGroupBox* TConfigurationDlg::buildAdresseGroup()
{
    auto* adresse = new QGroupBox(QStringLiteral("Adresse par défaut"));
    auto* adresseForm = new QFormLayout(adresse);
    EditCartouche1 = lineEdit("EditCartouche1");
    EditCartouche2 = lineEdit("EditCartouche2");
    EditCartouche3 = lineEdit("EditCartouche3");
    EditPages1 = lineEdit("EditPages1");
    EditPages2 = lineEdit("EditPages2");
    adresseForm->addRow(QStringLiteral("Entête 1 :"), EditCartouche1);
    adresseForm->addRow(QStringLiteral("Entête 2 :"), EditCartouche2);
    adresseForm->addRow(QStringLiteral("Entête 3 :"), EditCartouche3);
    adresseForm->addRow(QStringLiteral("Bas de page 1 :"), EditPages1);
    adresseForm->addRow(QStringLiteral("Bas de page 2 :"), EditPages2);
    EditEtalonnePar = lineEdit("EditEtalonnePar");
    adresseForm->addRow(QStringLiteral("Matériel étalonné par :"), EditEtalonnePar);
    return adresse;
}

QGroupBox* TConfigurationDlg::buildSignatairesGroup()
{
    auto* signataires = new QGroupBox(QStringLiteral("Signataires"));
    auto* signForm = new QFormLayout(signataires);
    EditEtabli = lineEdit("EditEtabli");
    EditVerifie = lineEdit("EditVerifie");
    EditApprouve = lineEdit("EditApprouve");
    signForm->addRow(QStringLiteral("Etabli :"), EditEtabli);
    signForm->addRow(QStringLiteral("Vérifié :"), EditVerifie);
    signForm->addRow(QStringLiteral("Approuvé :"), EditApprouve);
    return signataires;
}

QWidget* TConfigurationDlg::buildModeleTab()
{
    QWidget* typeRapport = plat::Named<QWidget>("TabTypeRapport");
    auto* typeLayout = new QGridLayout(typeRapport);
    // These two builders store their group boxes in members rather than returning them, and the
    // grid places those members.
    buildOptionsRapGroup();
    buildSignaturesGroup();
    QGroupBox* cofrac = buildCofracGroup();
    typeLayout->addWidget(CLOptionsRap, 0, 0);
    typeLayout->addWidget(LMDRGNbreSignatures, 1, 0);
    typeLayout->addWidget(cofrac, 0, 1, 3, 1);
    typeLayout->setRowStretch(2, 1);   // the left boxes keep their height instead of spreading out
    return typeRapport;
}

void TConfigurationDlg::buildOptionsRapGroup()
{
    CLOptionsRap = new QGroupBox(QStringLiteral("Configuration de la mise en page"));
    CLOptionsRap->setObjectName(QStringLiteral("CLOptionsRap"));
    auto* optionsLayout = new QVBoxLayout(CLOptionsRap);
    for (int i = 0; i < 5; ++i) {
        CLOptionsRapItems[i] = new QCheckBox(QString::fromUtf8(kOptionsRap[i]));
        optionsLayout->addWidget(CLOptionsRapItems[i]);
    }
}

void TConfigurationDlg::buildSignaturesGroup()
{
    LMDRGNbreSignatures = new QGroupBox(QStringLiteral("Nombre de signatures"));
    LMDRGNbreSignatures->setObjectName(QStringLiteral("LMDRGNbreSignatures"));
    auto* radioLayout = new QGridLayout(LMDRGNbreSignatures);
    // The group is owned by the dialog. Button id i stands for i + 1 signatures, an offset that
    // FormShow and SaveSettings both apply.
    LMDRGNbreSignaturesGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::number(i + 1));
        LMDRGNbreSignaturesGroup->addButton(r, i);
        radioLayout->addWidget(r, 0, i);
    }
}

QGroupBox* TConfigurationDlg::buildCofracGroup()
{
    auto* cofrac = new QGroupBox(QStringLiteral("Informations COFRAC"));
    auto* cofracLayout = new QGridLayout(cofrac);
    LMDCBCofrac = new QCheckBox(QStringLiteral("COFRAC"));
    LMDCBCofrac->setObjectName(QStringLiteral("LMDCBCofrac"));
    // The accreditation number is limited to fifty characters.
    EditNumCofrac = lineEdit("EditNumCofrac", 50);
    MemoMentionsCofrac = new QPlainTextEdit;
    MemoMentionsCofrac->setObjectName(QStringLiteral("MemoMentionsCofrac"));
    // No wrapping, so each visible line is one entry of MentionsCofrac.
    MemoMentionsCofrac->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoMentionsCofrac->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogoCofracDef = new ImageBox;
    LogoCofracDef->setObjectName(QStringLiteral("LogoCofracDef"));
    LogoCofracDef->setMinimumSize(120, 90);
    BtnChargeLogoCofrac = new QPushButton(QStringLiteral("Charger"));
    BtnChargeLogoCofrac->setObjectName(QStringLiteral("BtnChargeLogoCofrac"));
    BtnChargeLogoCofrac->setToolTip(QStringLiteral("Charge un nouveau plan"));
    BtnLogoDefCofrac = new QPushButton(QStringLiteral("Défaut"));
    BtnLogoDefCofrac->setObjectName(QStringLiteral("BtnLogoDefCofrac"));
    cofracLayout->addWidget(LMDCBCofrac, 0, 0);
    cofracLayout->addWidget(new QLabel(QStringLiteral("Accréditation N°")), 1, 0);
    cofracLayout->addWidget(EditNumCofrac, 1, 1);
    cofracLayout->addWidget(new QLabel(QStringLiteral("Mentions :")), 2, 0, Qt::AlignLeft | Qt::AlignTop);
    cofracLayout->addWidget(MemoMentionsCofrac, 2, 1);
    // The logo takes column 2 over rows 0 to 2, with its two buttons below it in row 3.
    cofracLayout->addWidget(LogoCofracDef, 0, 2, 3, 1);
    auto* logoButtons = new QHBoxLayout;
    logoButtons->addWidget(BtnChargeLogoCofrac);
    logoButtons->addWidget(BtnLogoDefCofrac);
    cofracLayout->addLayout(logoButtons, 3, 2);
    return cofrac;
}

QWidget* TConfigurationDlg::buildEtalonTab()
{
    QWidget* etalon = plat::Named<QWidget>("TabEtalonOrbo");
    auto* etalonLayout = new QFormLayout(etalon);
    LabOrboNumSerie = new QLabel;
    LabOrboDateEtalon = new QLabel;
    LabOrboPdsMouton = new QLabel;
    LabOrboHChute = new QLabel;
    LabOrboNumSerie->setObjectName(QStringLiteral("LabOrboNumSerie"));
    LabOrboDateEtalon->setObjectName(QStringLiteral("LabOrboDateEtalon"));
    LabOrboPdsMouton->setObjectName(QStringLiteral("LabOrboPdsMouton"));
    LabOrboHChute->setObjectName(QStringLiteral("LabOrboHChute"));
    etalonLayout->addRow(QStringLiteral("Numéro de série :"), LabOrboNumSerie);
    etalonLayout->addRow(QStringLiteral("Date d'étalonnage :"), LabOrboDateEtalon);
    etalonLayout->addRow(QStringLiteral("Poids du mouton (kg) :"), LabOrboPdsMouton);
    etalonLayout->addRow(QStringLiteral("Hauteur de chute (mm) :"), LabOrboHChute);
    LMDBtnchargeEtalonOrbo = new QPushButton(QStringLiteral("Charger de nouvelles données"));
    LMDBtnchargeEtalonOrbo->setObjectName(QStringLiteral("LMDBtnchargeEtalonOrbo"));
    auto* chargeRow = new QHBoxLayout;   // a button of its own width, not the tab's
    chargeRow->addWidget(LMDBtnchargeEtalonOrbo);
    chargeRow->addStretch();
    etalonLayout->addRow(chargeRow);
    return etalon;
}

QWidget* TConfigurationDlg::buildConditionsTab()
{
    QWidget* conditions = plat::Named<QWidget>("TabSheet1");
    auto* conditionsLayout = new QVBoxLayout(conditions);
    auto* conditionsBox = new QGroupBox(QStringLiteral(" Conditions de l'essai par défaut"));
    auto* cgrid = new QGridLayout(conditionsBox);
    // Each condition text is limited to eight characters.
    edtSurfacePointe = lineEdit("edtSurfacePointe", 8);
    edtMasseTiges = lineEdit("edtMasseTiges", 8);
    edtEnclume = lineEdit("edtEnclume", 8);
    edtMassePointe = lineEdit("edtMassePointe", 8);
    const struct { const char* caption; QLineEdit* edit; const char* unit; } rows[] = {
        {"Surface de la pointe :", edtSurfacePointe, "cm ²"},
        {"Masse d'une tige :", edtMasseTiges, "kg"},
        {"Masse de l'enclume :", edtEnclume, "kg"},
        {"Masse d'une pointe :", edtMassePointe, "kg"},
    };
    for (int i = 0; i < 4; ++i) {
        cgrid->addWidget(new QLabel(QString::fromUtf8(rows[i].caption)), i, 0);
        cgrid->addWidget(rows[i].edit, i, 1);
        cgrid->addWidget(new QLabel(QString::fromUtf8(rows[i].unit)), i, 2);
        // This filter is what lets focus leaving any of the four edits reach eventFilter.
        rows[i].edit->installEventFilter(this);
    }
    cgrid->setColumnStretch(3, 1);   // eight-character edits need no tab-wide field
    conditionsLayout->addWidget(conditionsBox);
    conditionsLayout->addStretch();
    return conditions;
}

QDialogButtonBox* TConfigurationDlg::buildButtons()
{
    auto* buttons = new QDialogButtonBox;
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    return buttons;
}

void TConfigurationDlg::connectHandlers()
{
    connect(OKBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TConfigurationDlg::OKBtnClick));
    // Cancel goes to the overridden reject, which keeps a pending condition value before closing.
    connect(CancelBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TConfigurationDlg::reject));
    connect(LMDBtnchargeEtalonOrbo, &QPushButton::clicked, this,
            plat::guardedSlot(this, &TConfigurationDlg::LMDBtnchargeEtalonOrboClick));
    connect(BtnLogoDefCofrac, &QPushButton::clicked, this,
            plat::guardedSlot(this, &TConfigurationDlg::BtnLogoDefCofracClick));
    connect(BtnChargeLogoCofrac, &QPushButton::clicked, this,
            plat::guardedSlot(this, &TConfigurationDlg::BtnChargeLogoCofracClick));
    connect(BtnBrowseRapports, &QPushButton::clicked, this,
            plat::guardedSlot(this, &TConfigurationDlg::BrowseRapportsClick));
    // The checkbox drives the enabled state of the COFRAC controls through LMDCBCofracChange.
    connect(LMDCBCofrac, &QCheckBox::toggled, this, plat::guardedSlot(this, &TConfigurationDlg::LMDCBCofracChange));
}

void TConfigurationDlg::FormShow()
{
    // Drops any check still queued from an earlier showing of the dialog.
    m_pendingCheck = nullptr;
    const Settings& s = m_settings;
    // SaveSettings puts these four texts back into m_settings if writing fails, because checks
    // made during this showing write them in directly.
    m_conditionsAtShow[0] = s.SurfacePointe;
    m_conditionsAtShow[1] = s.MasseTige;
    m_conditionsAtShow[2] = s.PoidsEnclume;
    m_conditionsAtShow[3] = s.MassePointe;
    LMDCBParams->setChecked(s.LiaisonParams);
    LMDCBOSD->setChecked(s.LiaisonOSD);
    LMDCBGPS->setChecked(s.LiaisonGPS);
    LMDCBBMS->setChecked(s.LiaisonBMS);
    setIndex(CBPortParams, s.PortParams);
    setIndex(CBPortOSD, s.PortOSD);
    setIndex(CBPortGPS, s.PortGPS);
    setIndex(CBPortBMS, s.PortBMS);
    setIndex(CBModeleGPS, s.ModeleGPS);
    LMDBrowseEdit->setText(s.RepertoireRapports);
    LMDCBStoreImpulsions->setChecked(s.StoreImpulsions);
    SpinPolice->setValue(s.TaillePolices);
    SpinPremPage->setValue(s.PremierePage);
    SpinMargeG->setValue(s.Marge);
    SpinMargeH->setValue(s.MargeH);
    ShowAddress({EditCartouche1, EditCartouche2, EditCartouche3, EditPages1, EditPages2}, s.DefaultAddress());
    EditEtalonnePar->setText(s.EtalonnePar);
    EditEtabli->setText(s.NomEtabli);
    EditVerifie->setText(s.NomVerifie);
    EditApprouve->setText(s.NomApprouve);
    for (int i = 0; i < 5; ++i)
        CLOptionsRapItems[i]->setChecked(s.MiseEnPage[i]);
    // An exclusive group will not let its checked button be unchecked. Turning exclusivity off
    // lets every button clear when NombreSignatures is outside 1 to 3; for example, 0 matches no
    // id.
    LMDRGNbreSignaturesGroup->setExclusive(false);
    for (QAbstractButton* b : LMDRGNbreSignaturesGroup->buttons())
        b->setChecked(LMDRGNbreSignaturesGroup->id(b) == s.NombreSignatures - 1);
    LMDRGNbreSignaturesGroup->setExclusive(true);
    EditNumCofrac->setText(s.NumeroAccreditation);
    LMDCBCofrac->setChecked(s.RapportCofrac);
    // setChecked emits toggled only when the state changes, so the enabling is applied explicitly
    // to match the box even when it was already in that state.
    LMDCBCofracChange();
    // Reloading m_logo drops any logo chosen in a showing that was cancelled.
    m_logo = s.LogoCofrac;
    LogoCofracDef->clear();
    LogoCofracDef->loadFromMemory(m_logo);
    MemoMentionsCofrac->clear();
    // SaveSettings splits on "\n" and drops one empty last piece. ["a", ""] joins to "a\n", which
    // would come back as ["a"]. With the extra break it becomes "a\n\n", which splits to ["a", "",
    // ""] and returns ["a", ""].
    QString mentions = s.MentionsCofrac.join(u'\n');
    if (!s.MentionsCofrac.isEmpty() && s.MentionsCofrac.last().isEmpty())
        mentions += u'\n';   // so a last empty line survives OK
    MemoMentionsCofrac->setPlainText(mentions);
    edtSurfacePointe->setText(s.SurfacePointe);
    edtMasseTiges->setText(s.MasseTige);
    edtEnclume->setText(s.PoidsEnclume);
    edtMassePointe->setText(s.MassePointe);
    showEtalon();
    // Each showing opens on the first tab.
    NoteBook->setCurrentIndex(0);
}

void TConfigurationDlg::showEtalon()
{
    LabOrboNumSerie->setText(m_settings.EtalonOrboNumSerie);
    LabOrboDateEtalon->setText(m_settings.EtalonOrboDate);
    LabOrboPdsMouton->setText(m_settings.EtalonOrboPoidsMouton);
    LabOrboHChute->setText(m_settings.EtalonOrboHauteurChute);
}

void TConfigurationDlg::LMDCBCofracChange()
{
    // Only the accreditation number, the mentions and the two logo buttons follow the box; the
    // logo image itself stays enabled.
    const bool on = LMDCBCofrac->isChecked();
    BtnChargeLogoCofrac->setEnabled(on);
    BtnLogoDefCofrac->setEnabled(on);
    EditNumCofrac->setEnabled(on);
    MemoMentionsCofrac->setEnabled(on);
}

void TConfigurationDlg::BtnLogoDefCofracClick()
{
    LogoCofracDef->clear();
    // The default logo is only displayed and kept in m_logo; the settings take it at SaveSettings.
    m_logo = Settings::DefaultLogoCofrac();
    LogoCofracDef->loadFromMemory(m_logo);
}

void TConfigurationDlg::BtnChargeLogoCofracClick()
{
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Open;
    request.filter = QStringLiteral(
        "Tous (*.jpg *.JPG *.jpeg *.JPEG *.bmp *.BMP);;"
        "Fichier image JPEG (*.jpg *.JPG);;Fichier image JPEG (*.jpeg *.JPEG);;Bitmaps (*.bmp *.BMP)");
    const plat::FileDialogResult result = plat::FileDialog(request);
    // A cancelled dialog or an empty name leaves the current logo unchanged.
    if (!result.accepted || result.file().isEmpty())
        return;
    m_logo = ReadPictureFile(result.file());   // kept as it is; decoded by content where drawn
    LogoCofracDef->clear();
    LogoCofracDef->loadFromMemory(m_logo);
}

void TConfigurationDlg::BrowseRapportsClick()
{
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Folder;
    request.folder = LMDBrowseEdit->text();
    const plat::FileDialogResult result = plat::FileDialog(request);
    if (!result.accepted || result.file().isEmpty())
        return;
    QString folder = result.file();
    // A trailing "/" is appended, so "/data/rapports" becomes "/data/rapports/". SaveSettings then
    // passes the text through NormaliseRepertoireRapports.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    LMDBrowseEdit->setText(folder);
}

void TConfigurationDlg::LMDBtnchargeEtalonOrboClick()
{
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Open;
    request.title = QStringLiteral("Chargement de nouvelles données d'étalonnage Orbo");
    request.filter = QStringLiteral("Fichiers d'étalonnage Orbo (*.Etalon *.etalon *.ETALON)");
    request.defaultExt = QStringLiteral("Etalon");
    const plat::FileDialogResult result = plat::FileDialog(request);
    if (!result.accepted || result.file().isEmpty())
        return;
    // Only the first line of the file is handed to m_settings.AcceptEtalonLine.
    const QString line = readFirstLine(result.file());
    if (!m_settings.AcceptEtalonLine(line)) {
        plat::MessageDlg(QStringLiteral("Le fichier d'étalonnage est invalide ou inaccessible..."),
                         plat::MsgType::Error, plat::mbOK);
        return;
    }
    // The labels are refreshed from m_settings, so they show whatever AcceptEtalonLine stored
    // there.
    showEtalon();
}

bool TConfigurationDlg::checkCondition(QLineEdit* edit, ConditionEssai kind, QString& field,
                                       bool showMessage)
{
    QString pointText, message;
    // CheckConditionEssai returns in pointText the text the edit should show, and an error message
    // when the value is refused.
    const bool ok = CheckConditionEssai(kind, edit->text(), pointText, message);
    if (ok)
        field = pointText;
    // The edit is rewritten with pointText even on failure; the settings field changes only when
    // the value is accepted.
    edit->setText(pointText);
    if (!ok && showMessage) {
        // While the box is open, eventFilter ignores focus-out events, so the focus moving to the
        // box does not queue another check of the same edit.
        m_checking = true;
        plat::MessageDlg(message, plat::MsgType::Error, plat::mbOK);
        m_checking = false;
        // Widget 4 is the conditions tab, so the faulty edit is visible when it regains focus.
        NoteBook->setCurrentWidget(NoteBook->widget(4));
        // Once the box has gone, so its closing does not take the focus back.
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
    }
    return ok;
}

// Each of these four binds one edit to its condition kind and settings field. It returns false
// after showing the message, and OKBtnClick uses that to stop.
bool TConfigurationDlg::edtSurfacePointeExit()
{
    return checkCondition(edtSurfacePointe, ConditionEssai::SurfacePointe, m_settings.SurfacePointe, true);
}

bool TConfigurationDlg::edtMasseTigesExit()
{
    return checkCondition(edtMasseTiges, ConditionEssai::MasseTige, m_settings.MasseTige, true);
}

bool TConfigurationDlg::edtEnclumeExit()
{
    return checkCondition(edtEnclume, ConditionEssai::PoidsEnclume, m_settings.PoidsEnclume, true);
}

bool TConfigurationDlg::edtMassePointeExit()
{
    return checkCondition(edtMassePointe, ConditionEssai::MassePointe, m_settings.MassePointe, true);
}

bool TConfigurationDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !m_checking) {
        // Leaving for another window (a message box, a menu) is not leaving the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Checked once the focus change is over: a click on OK then runs OK's own check
            // instead of two message boxes.
            m_pendingCheck = qobject_cast<QLineEdit*>(watched);
            // The check runs after the current focus change has finished. If that change was a
            // click on OK, OKBtnClick clears m_pendingCheck first and this call finds nothing to
            // do.
            QTimer::singleShot(0, this, [this] { runPendingCheck(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TConfigurationDlg::runPendingCheck()
{
    QLineEdit* edit = m_pendingCheck;
    m_pendingCheck = nullptr;
    // Once OK or Cancel has hidden the dialog, a queued check no longer runs.
    if (!edit || !isVisible())
        return;
    plat::guarded([&] {
        if (edit == edtSurfacePointe)
            edtSurfacePointeExit();
        else if (edit == edtMasseTiges)
            edtMasseTigesExit();
        else if (edit == edtEnclume)
            edtEnclumeExit();
        else if (edit == edtMassePointe)
            edtMassePointeExit();
    });
}

void TConfigurationDlg::reject()
{
    // A click on Cancel leaves the edit first: an acceptable value is kept, as on any exit.
    if (QLineEdit* edit = m_pendingCheck) {
        m_pendingCheck = nullptr;
        // The check runs without a message. An accepted value goes into m_settings, and a refused
        // one is only rewritten in the edit.
        if (edit == edtSurfacePointe)
            checkCondition(edit, ConditionEssai::SurfacePointe, m_settings.SurfacePointe, false);
        else if (edit == edtMasseTiges)
            checkCondition(edit, ConditionEssai::MasseTige, m_settings.MasseTige, false);
        else if (edit == edtEnclume)
            checkCondition(edit, ConditionEssai::PoidsEnclume, m_settings.PoidsEnclume, false);
        else if (edit == edtMassePointe)
            checkCondition(edit, ConditionEssai::MassePointe, m_settings.MassePointe, false);
    }
    // QDialog::reject also runs when Escape is pressed, so Escape goes through the same pending
    // check.
    QDialog::reject();
}

void TConfigurationDlg::SaveSettings()
{
    // Built in a copy and taken only once Configuration.ini is written: a failed write leaves
    // the settings in force as they were before the dialog.
    Settings s = m_settings;
    // The base folder is set from the program's location on every save, not from any widget.
    s.RepertoireBase = GetProgramFolder();
    s.RepertoireRapports = Settings::NormaliseRepertoireRapports(LMDBrowseEdit->text());
    takeIndex(CBPortParams, s.PortParams);
    takeIndex(CBPortOSD, s.PortOSD);
    takeIndex(CBPortGPS, s.PortGPS);
    takeIndex(CBPortBMS, s.PortBMS);
    takeIndex(CBModeleGPS, s.ModeleGPS);
    s.LiaisonParams = LMDCBParams->isChecked();
    s.LiaisonOSD = LMDCBOSD->isChecked();
    s.LiaisonGPS = LMDCBGPS->isChecked();
    s.LiaisonBMS = LMDCBBMS->isChecked();
    s.StoreImpulsions = LMDCBStoreImpulsions->isChecked();
    s.NomEtabli = EditEtabli->text();
    s.NomVerifie = EditVerifie->text();
    s.NomApprouve = EditApprouve->text();
    s.SetDefaultAddress(EnteredAddress({EditCartouche1, EditCartouche2, EditCartouche3, EditPages1, EditPages2}));
    s.EtalonnePar = EditEtalonnePar->text();
    // The spin ranges of 10 to 100 and 0 to 50 keep these narrowing casts within the target types.
    s.TaillePolices = std::uint8_t(SpinPolice->value());
    s.PremierePage = SpinPremPage->value();
    s.Marge = std::uint16_t(SpinMargeG->value());
    s.MargeH = std::uint16_t(SpinMargeH->value());
    for (int i = 0; i < 5; ++i)
        s.MiseEnPage[i] = CLOptionsRapItems[i]->isChecked();
    // With no signature button checked, the previous count is kept.
    if (LMDRGNbreSignaturesGroup->checkedId() >= 0)
        s.NombreSignatures = LMDRGNbreSignaturesGroup->checkedId() + 1;
    // OKBtnClick has just checked these four edits and rewritten them with their checked text.
    s.SurfacePointe = edtSurfacePointe->text();
    s.MasseTige = edtMasseTiges->text();
    s.PoidsEnclume = edtEnclume->text();
    s.MassePointe = edtMassePointe->text();
    s.RapportCofrac = LMDCBCofrac->isChecked();
    s.NumeroAccreditation = EditNumCofrac->text();
    // A line break after the last line starts no further line, as in any memo.
    QStringList lines = MemoMentionsCofrac->toPlainText().split(u'\n');
    // split always returns at least one piece, so last() is valid. An empty memo gives [""], which
    // becomes an empty list.
    if (lines.last().isEmpty())
        lines.removeLast();
    s.MentionsCofrac = lines;
    s.LogoCofrac = m_logo;
    try {
        s.SaveSettings();
    } catch (...) {
        // During this showing, checks wrote the condition texts directly into m_settings. They are
        // put back to their values from FormShow before the error propagates.
        m_settings.SurfacePointe = m_conditionsAtShow[0];
        m_settings.MasseTige = m_conditionsAtShow[1];
        m_settings.PoidsEnclume = m_conditionsAtShow[2];
        m_settings.MassePointe = m_conditionsAtShow[3];
        throw;
    }
    // m_settings is replaced only after SaveSettings has succeeded.
    m_settings = s;
}

void TConfigurationDlg::OKBtnClick()
{
    // Drops the check queued when the focus left an edit for OK, so the same edit is not checked
    // and reported twice.
    m_pendingCheck = nullptr;
    // Enter in an edit reaches OK without leaving the edit: check the four values again.
    if (!edtSurfacePointeExit() || !edtMasseTigesExit() || !edtEnclumeExit() || !edtMassePointeExit())
        return;
    // A failed write throws out of here before the warning and accept, so the dialog stays open.
    SaveSettings();
    plat::MessageDlg(QStringLiteral("Les changements ne prendront effet qu'au prochain démarrage du logiciel."),
                     plat::MsgType::Warning, plat::mbOK);
    accept();
}
