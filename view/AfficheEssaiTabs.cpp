// The test view's tabs, one builder each: the builder makes its page, adds its tab and creates
// the page's controls.
#include "view/AfficheEssai.h"

#include "model/ui/ImageBox.h"
#include "model/ui/NumericKeyFilter.h"
#include "model/RapportPenetro.h"
#include "platform/ui/DateEdit.h"
#include "view/EditHelpers.h"
#include "view/TestGrids.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Builds a table with one column per header and no rows; rows are filled in by other code. Cells
// cannot be edited in place, selection is one whole row at a time, and row numbers are hidden.
QTableWidget* grid(QWidget* parent, const QStringList& headers)
{
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    // Setting both the minimum and the default section size to GaugeRowHeight gives every row that
    // height and stops rows being resized shorter.
    g->verticalHeader()->setMinimumSectionSize(penetro::GaugeRowHeight);
    g->verticalHeader()->setDefaultSectionSize(penetro::GaugeRowHeight);
    // Without this, the header label of the selected row's columns is drawn highlighted whenever a
    // row is selected.
    g->horizontalHeader()->setHighlightSections(false);
    return g;
}

// Paints a label's background in the given colour. autoFillBackground must be on, or the Window
// colour in the palette is never drawn behind the text.
void setLabelColour(QLabel* l, const QColor& c)
{
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, c);
    l->setPalette(pal);
}

} // namespace

void TAfficheEssaiForm::buildParametres()
{
    // The page widget is kept in LMDTSParametres but handed to the scroll area, which becomes its
    // parent through setWidget; the tab itself holds the scroll area.
    QWidget* w = LMDTSParametres = new QWidget;
    // The parameters tab is long: it scrolls rather than being cut on a small screen.
    auto* scroll = new QScrollArea;
    scroll->setWidget(w);
    // With setWidgetResizable(true) the page is sized to the viewport, so scroll bars appear only
    // when the viewport is smaller than the page's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    LMDPageControl->addTab(scroll, QStringLiteral("Paramètres"));
    edtNumEssai = view::LineEdit(w, 120);
    Label3 = view::Label(QStringLiteral("Date :"), w);
    // Events for the date caption first pass through this form's eventFilter, so Label3 is a
    // member rather than a throwaway caption from the row helper.
    Label3->installEventFilter(this);
    DatePick = new QDateEdit(w);
    DatePick->setCalendarPopup(true);
    plat::SetLongDateFormat(*DatePick);
    TimePick = new QTimeEdit(w);
    TimePick->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    CBTypeOuvrage = new QComboBox(w);
    // The field is editable, so a type outside the four listed can be typed in. NoInsert keeps
    // typed text out of the drop-down list.
    CBTypeOuvrage->setEditable(true);
    CBTypeOuvrage->setInsertPolicy(QComboBox::NoInsert);
    CBTypeOuvrage->addItems({QStringLiteral("Eaux usées"), QStringLiteral("Eaux pluviales"), QStringLiteral("Unitaire"),
                             QStringLiteral("Eaux usées industrielles")});
    EditAdresse = view::LineEdit(w);
    edtProfVisee = view::LineEdit(w, 70);
    edtProfAtteinte = view::LineEdit(w, 70, true);
    edtProfGraphique = view::LineEdit(w, 70);
    chkProfAuto = new QCheckBox(QStringLiteral("Ajustement automatique"), w);
    edtPoidsMouton = view::LineEdit(w, 70, true);
    edtNbrTiges = view::LineEdit(w, 70, true);
    edtProfPreTrou = view::LineEdit(w, 70);
    edtNbrCoups = view::LineEdit(w, 70, true);
    edtOriginesClassif = view::LineEdit(w);
    lblBorneMin = view::Label(QStringLiteral("Enfoncement min. :"), w);
    lblBorneMax = view::Label(QStringLiteral("max. :"), w);
    edtBorneMin = view::LineEdit(w, 50);
    view::LimitTyping(edtBorneMin, 4);
    edtBorneMax = view::LineEdit(w, 50);
    view::LimitTyping(edtBorneMax, 4);
    EditOperateur = view::LineEdit(w);
    LMDRadioLocalisRegard = new QRadioButton(QStringLiteral("Entre regards"), w);
    EditRegardAmont = view::LineEdit(w, 90);
    EditRegardAval = view::LineEdit(w, 90);
    EditDistance = view::LineEdit(w, 60);
    LMDCBPositionTest = new QComboBox(w);
    LMDCBPositionTest->addItems({QStringLiteral("A gauche"), QStringLiteral("Au dessus"), QStringLiteral("A droite")});
    LMDRadioLocalisAutre = new QRadioButton(QStringLiteral("Autre"), w);
    LMDEditLocalisAutre = view::LineEdit(w);
    LMDRBFonctionB = new QRadioButton(QStringLiteral("Fonction B"), w);
    LMDRBFonctionG = new QRadioButton(QStringLiteral("Fonction G"), w);
    // Only these four edits get the numeric key filter. The depth-target, count and text fields
    // built above are left unfiltered here.
    for (QLineEdit* e : {edtProfGraphique, edtProfPreTrou, edtBorneMin, edtBorneMax})
        FilterNumericKey(e);
    // These four edits get the form's button colour as their background, so they stand apart from
    // the white entry fields. They are the same four built with true as the third LineEdit
    // argument.
    for (QLineEdit* e : {edtProfAtteinte, edtPoidsMouton, edtNbrTiges, edtNbrCoups}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Button));
        e->setPalette(pal);
    }

    auto* g = new QGridLayout(w);
    int r = 0;
    // Row helper that puts the caption in column 0 and the field in column 1. With an extra
    // widget, field and extra share a horizontal box ending in a stretch, so both stay packed to
    // the left. It captures r by reference and advances it, so every row built by hand must also
    // advance r (see the date and bound rows) or the next row overwrites it.
    auto row = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        g->addWidget(view::Label(caption, w), r, 0);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(field);
            h->addWidget(extra);
            h->addStretch();
            g->addLayout(h, r, 1);
        } else {
            g->addWidget(field, r, 1);
        }
        ++r;
    };
    row(QStringLiteral("N° d'essai :"), edtNumEssai);
    // The date row is built by hand because its caption is the member Label3 and it holds two
    // widgets. The date picker gets stretch 1, so the time picker stays at its natural width.
    g->addWidget(Label3, r, 0);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(DatePick, 1);
        h->addWidget(TimePick);
        g->addLayout(h, r++, 1);
    }
    row(QStringLiteral("Type d'ouvrage :"), CBTypeOuvrage);
    row(QStringLiteral("Localisation :"), EditAdresse);
    row(QStringLiteral("Opérateur :"), EditOperateur);
    row(QStringLiteral("Prof. visée (m) :"), edtProfVisee);
    row(QStringLiteral("Prof. atteinte (m) :"), edtProfAtteinte);
    row(QStringLiteral("Prof. pré-trou (m) :"), edtProfPreTrou);
    row(QStringLiteral("Prof. graphique (m) :"), edtProfGraphique, chkProfAuto);
    row(QStringLiteral("Masse du mouton (kg) :"), edtPoidsMouton);
    row(QStringLiteral("Nombre de tiges :"), edtNbrTiges);
    row(QStringLiteral("Nombre de coups :"), edtNbrCoups);
    row(QStringLiteral("Origine classification :"), edtOriginesClassif);
    {
        // The min/max row: lblBorneMin is the caption in column 0, and the "max." label sits
        // inline between the two bound edits.
        auto* h = new QHBoxLayout;
        h->addWidget(edtBorneMin);
        h->addWidget(lblBorneMax);
        h->addWidget(edtBorneMax);
        h->addStretch();
        g->addWidget(lblBorneMin, r, 0);
        g->addLayout(h, r++, 1);
    }
    {
        // Location group box spanning both grid columns. Inside, the radio buttons and the
        // free-text edit span all four inner columns, while the upstream/downstream and distance
        // fields share rows.
        auto* box = new QGroupBox(QStringLiteral("Position du sondage"), w);
        auto* bg = new QGridLayout(box);
        bg->addWidget(LMDRadioLocalisRegard, 0, 0, 1, 4);
        bg->addWidget(view::Label(QStringLiteral("Amont :"), box), 1, 0);
        bg->addWidget(EditRegardAmont, 1, 1);
        bg->addWidget(view::Label(QStringLiteral("Aval :"), box), 1, 2);
        bg->addWidget(EditRegardAval, 1, 3);
        bg->addWidget(view::Label(QStringLiteral("Distance (m) :"), box), 2, 0);
        bg->addWidget(EditDistance, 2, 1);
        bg->addWidget(LMDCBPositionTest, 2, 2, 1, 2);
        bg->addWidget(LMDRadioLocalisAutre, 3, 0, 1, 4);
        bg->addWidget(LMDEditLocalisAutre, 4, 0, 1, 4);
        // The button group makes "Entre regards" and "Autre" one exclusive choice. The Fonction
        // B/G radios live in another box and are not part of it.
        auto* group = new QButtonGroup(box);
        group->addButton(LMDRadioLocalisRegard);
        group->addButton(LMDRadioLocalisAutre);
        g->addWidget(box, r++, 0, 1, 2);
    }
    {
        auto* box = new QGroupBox(QStringLiteral("Graphe"), w);
        auto* h = new QHBoxLayout(box);
        h->addWidget(LMDRBFonctionB);
        h->addWidget(LMDRBFonctionG);
        h->addStretch();
        g->addWidget(box, r++, 0, 1, 2);
    }
    // Stretch goes on the empty row after the last one, so spare height collects below the form
    // instead of spreading the rows apart.
    g->setRowStretch(r, 1);
}

void TAfficheEssaiForm::buildZones()
{
    QWidget* w = LMDTSZones = new QWidget;
    LMDPageControl->addTab(w, QStringLiteral("Zones homogènes"));
    GrilleCourbes1 = grid(w, {QStringLiteral("Obj."), QStringLiteral("Prof. (m)"), QStringLiteral("Matériaux"),
                              QStringLiteral("GTR"), QStringLiteral("Courbe Ref.")});
    // Every column fits its contents except index 2 (Matériaux), which takes whatever width is
    // left.
    GrilleCourbes1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GrilleCourbes1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    BtnAddCourbe = new QPushButton(QStringLiteral("+"), w);
    BtnDelCourbe = new QPushButton(QStringLiteral("-"), w);
    for (QPushButton* b : {BtnAddCourbe, BtnDelCourbe})
        b->setFixedWidth(32);
    // The gauge sits left of the zone grid and is set into its own column layout, kept in
    // m_gaugeColumn.
    LMDPgsRemblai = new RemblaiGauge(w);
    LMDSimpleLabel1 = view::Label(QStringLiteral(" Remblai"), w);
    LMDSimpleLabel2 = view::Label(QStringLiteral(" Enrobage"), w);
    // The two coloured labels serve as a legend, using the same CouleurRemblai and CouleurEnrobage
    // as the result labels on the observations tab.
    setLabelColour(LMDSimpleLabel1, CouleurRemblai);
    setLabelColour(LMDSimpleLabel2, CouleurEnrobage);

    auto* top = new QHBoxLayout;
    // The gauge's steps line up with the zone rows: step k ends at the bottom of zone k, the
    // last step stands for "below every zone" (the whole graph in backfill).
    m_gaugeColumn = new QVBoxLayout;
    // AlignTop plus the stretch below pin the gauge to the top of its column, so its first step
    // starts level with the grid's top rather than being centred or stretched.
    m_gaugeColumn->addWidget(LMDPgsRemblai, 0, Qt::AlignTop);
    m_gaugeColumn->addStretch();
    top->addLayout(m_gaugeColumn);
    top->addWidget(GrilleCourbes1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnAddCourbe);
    buttons->addWidget(BtnDelCourbe);
    buttons->addSpacing(16);
    buttons->addWidget(LMDSimpleLabel1);
    buttons->addWidget(LMDSimpleLabel2);
    buttons->addStretch();
    auto* v = new QVBoxLayout(w);
    // The grid area takes all spare height; the button row keeps its natural height at the bottom.
    v->addLayout(top, 1);
    v->addLayout(buttons);
}

void TAfficheEssaiForm::buildFonctionG()
{
    QWidget* w = LMDTSFonctionG = new QWidget;
    LMDPageControl->addTab(w, QStringLiteral("Fonction G"));
    cmbh = new QComboBox(w);
    cmbh->addItems({QStringLiteral("0.01"), QStringLiteral("0.05"), QStringLiteral("0,10"), QStringLiteral("0,20")});
    rbNonNorme = new QRadioButton(QStringLiteral("Résistance dynamique unitaire (Mpa)"), w);
    rbNorme = new QRadioButton(QStringLiteral("PV selon la norme NF EN ISO 22476-2 (P94-115)"), w);
    rbEchLin = new QRadioButton(QStringLiteral("Linéaire"), w);
    rbEchLog = new QRadioButton(QStringLiteral("Logarithmique"), w);
    edtSurfacePointe = view::LineEdit(w, 70);
    edtMasseTiges = view::LineEdit(w, 70);
    edtEnclume = view::LineEdit(w, 70);
    edtMassePointe = view::LineEdit(w, 70);
    LMDBtnValDefCondEssai = new QPushButton(QStringLiteral("Utiliser les valeurs par défaut"), w);

    auto* v = new QVBoxLayout(w);
    auto* h = new QHBoxLayout;
    h->addWidget(view::Label(QStringLiteral("Intervalle h (m) :"), w));
    h->addWidget(cmbh);
    h->addStretch();
    v->addLayout(h);
    auto* type = new QGroupBox(QStringLiteral("Type de graphe"), w);
    auto* tl = new QVBoxLayout(type);
    tl->addWidget(rbNonNorme);
    tl->addWidget(rbNorme);
    // Each group box gets its own button group, so the graph type and the scale are two
    // independent exclusive choices.
    auto* tg = new QButtonGroup(type);
    tg->addButton(rbNonNorme);
    tg->addButton(rbNorme);
    v->addWidget(type);
    auto* scale = new QGroupBox(QStringLiteral("Echelle"), w);
    auto* sl = new QHBoxLayout(scale);
    sl->addWidget(rbEchLin);
    sl->addWidget(rbEchLog);
    sl->addStretch();
    auto* sg = new QButtonGroup(scale);
    sg->addButton(rbEchLin);
    sg->addButton(rbEchLog);
    v->addWidget(scale);
    auto* cond = new QGroupBox(QStringLiteral("Conditions d'essai"), w);
    auto* cg = new QGridLayout(cond);
    cg->addWidget(view::Label(QStringLiteral("Surface de la pointe (cm²) :"), cond), 0, 0);
    cg->addWidget(edtSurfacePointe, 0, 1);
    cg->addWidget(view::Label(QStringLiteral("Masse d'une tige (kg) :"), cond), 1, 0);
    cg->addWidget(edtMasseTiges, 1, 1);
    cg->addWidget(view::Label(QStringLiteral("Masse de l'enclume (kg) :"), cond), 2, 0);
    cg->addWidget(edtEnclume, 2, 1);
    cg->addWidget(view::Label(QStringLiteral("Masse de la pointe (kg) :"), cond), 3, 0);
    cg->addWidget(edtMassePointe, 3, 1);
    cg->addWidget(LMDBtnValDefCondEssai, 4, 0, 1, 2);
    // Column 2 is empty; giving it the stretch keeps the captions and edits packed at their
    // natural widths on the left.
    cg->setColumnStretch(2, 1);
    v->addWidget(cond);
    v->addStretch();
}

void TAfficheEssaiForm::buildDonnees()
{
    QWidget* w = LMDTSDonnees = new QWidget;
    LMDPageControl->addTab(w, QStringLiteral("Données"));
    Donnees = grid(w, {QStringLiteral("Tiges"), QStringLiteral("Prof. (m)"), QStringLiteral("Xc (mm)"),
                       QStringLiteral("Ec (mm)"), QStringLiteral("Chute (mm)")});
    // All five data columns share the width equally.
    Donnees->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    BtnExportDonneesExcel = new QPushButton(QStringLiteral("Export Excel"), w);
    BtnExportMPA = new QPushButton(QStringLiteral("Export MPa"), w);
    BtnShowData = new QPushButton(QStringLiteral("Mesures brutes"), w);
    auto* h = new QHBoxLayout;
    h->addWidget(BtnExportDonneesExcel);
    h->addWidget(BtnExportMPA);
    // The stretch pushes "Mesures brutes" to the right edge, apart from the two export buttons.
    h->addStretch();
    h->addWidget(BtnShowData);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(1, 1, 1, 1);
    v->addWidget(Donnees, 1);
    v->addLayout(h);
}

void TAfficheEssaiForm::buildObservations()
{
    QWidget* w = LMDTSObservations = new QWidget;
    LMDPageControl->addTab(w, QStringLiteral("Résultat/Obs."));
    Observations = new QPlainTextEdit(w);
    chkRefus = new QCheckBox(QStringLiteral("Refus de battage"), w);
    GrilleCouple = grid(w, {QStringLiteral("Profondeur (m)"), QStringLiteral("Couple (N.m)")});
    GrilleCouple->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    btAddCouple = new QPushButton(QStringLiteral("+"), w);
    btDelCouple = new QPushButton(QStringLiteral("-"), w);
    for (QPushButton* b : {btAddCouple, btDelCouple})
        b->setFixedWidth(32);
    BtnCanalisation = new QPushButton(QStringLiteral("&Canalisation(s)"), w);
    BtnNiveauEau = new QPushButton(QStringLiteral("&Niveau d'eau"), w);
    cmbResultatRemblai = new ResultCombo(false, w);
    cmbResultatEnrobage = new ResultCombo(true, w);
    LMDLabelResRemblai = view::Label(QStringLiteral(" Remblai"), w);
    LMDLabelResEnrobage = view::Label(QStringLiteral(" Enrobage"), w);
    setLabelColour(LMDLabelResRemblai, CouleurRemblai);
    setLabelColour(LMDLabelResEnrobage, CouleurEnrobage);
    // A fixed width of 70 keeps both coloured labels the same size, so the two result combos line
    // up in column 1.
    for (QLabel* l : {LMDLabelResRemblai, LMDLabelResEnrobage})
        l->setFixedWidth(70);
    BevelResultat = new QFrame(w);
    BevelResultat->setFrameShape(QFrame::StyledPanel);
    Accreditation = new QPlainTextEdit(w);
    PhotoPoint = new ImageBox(w);
    PhotoPoint->setMinimumSize(160, 120);
    BtnChargePhotoPoint = new QPushButton(QStringLiteral("&Choisir"), w);
    BtnSansPhotoPoint = new QPushButton(QStringLiteral("&Aucun"), w);

    auto* v = new QVBoxLayout(w);
    v->addWidget(view::Label(QStringLiteral("Observations :"), w));
    v->addWidget(Observations, 2);
    v->addWidget(chkRefus);
    // The result rows are laid out inside the BevelResultat panel, not directly on the page.
    auto* results = new QGridLayout(BevelResultat);
    results->addWidget(LMDLabelResRemblai, 0, 0);
    results->addWidget(cmbResultatRemblai, 0, 1);
    results->addWidget(LMDLabelResEnrobage, 1, 0);
    results->addWidget(cmbResultatEnrobage, 1, 1);
    results->setColumnStretch(1, 1);
    v->addWidget(BevelResultat);
    v->addWidget(view::Label(QStringLiteral("Couples de rotation du train de tiges (Max = 32,8 N.m) :"), w));
    auto* torque = new QHBoxLayout;
    torque->addWidget(GrilleCouple, 1);
    auto* tb = new QVBoxLayout;
    tb->addWidget(btAddCouple);
    tb->addWidget(btDelCouple);
    tb->addStretch();
    tb->addWidget(BtnCanalisation);
    tb->addWidget(BtnNiveauEau);
    torque->addLayout(tb);
    // The stretch factors (Observations 2, torque area 2, Accréditation 1, photo box 3) divide
    // spare height in those proportions; e.g. 80 spare pixels give 20, 20, 10 and 30.
    v->addLayout(torque, 2);
    v->addWidget(view::Label(QStringLiteral("Accréditation :"), w));
    v->addWidget(Accreditation, 1);
    auto* photo = new QGroupBox(QStringLiteral("Photo du point"), w);
    auto* ph = new QHBoxLayout(photo);
    ph->addWidget(PhotoPoint, 1);
    auto* pb = new QVBoxLayout;
    pb->addWidget(BtnChargePhotoPoint);
    pb->addWidget(BtnSansPhotoPoint);
    pb->addStretch();
    ph->addLayout(pb);
    v->addWidget(photo, 3);
}
