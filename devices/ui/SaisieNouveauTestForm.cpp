/*
 * Runs the new-test parameters form. FormShow loads the form's public members (test number,
 * operator, date, location, depths, Zones and LimiteRemblai) into the fields at each show.
 * BtnLancerClick reads them back, checks the numbers and accepts. FillZoneGrid rebuilds the zone
 * grid from Zones after each add, edit or delete, and resizes the gauge beside it. The gauge
 * paints LimiteRemblai of its rows from the top in the Remblai colour and the rest in the Enrobage
 * colour. Zones are entered through runZoneDialog and stored as lines through InsertZoneLine and
 * SplitZoneLine.
 */
#include "devices/ui/SaisieNouveauTestForm.h"

#include "devices/DeviceProtocol.h"
#include "model/TextNumbers.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormShow.h"
#include "platform/ui/DialogLayout.h"
#include "platform/Guard.h"
#include "view/penetro/CourbesRef.h"
#include "view/ZoneDialog.h"
#include "platform/Numbers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>


TRemblaiGauge::TRemblaiGauge(QWidget* parent) : QWidget(parent)
{
    // The width is fixed at 22; the height stays 0 until FillZoneGrid sets it to one row height
    // per zone.
    setFixedSize(22, 0);
    setCursor(Qt::PointingHandCursor);
}

void TRemblaiGauge::setMaximum(int m)
{
    m_max = m;
    update();
}

void TRemblaiGauge::setValue(int v)
{
    m_value = v;
    update();
}

void TRemblaiGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CouleurEnrobage);
    // With no zones the maximum is 0: only the Enrobage colour is painted, and nothing is divided.
    if (m_max > 0) {
        // The value is clamped to 0..max and the product is taken in 64 bits; for example, height
        // 88, value 1 and max 4 fill the top 22 pixels.
        const int filled = int(qint64(height()) * qBound(0, m_value, m_max) / m_max);
        p.fillRect(QRect(0, 0, width(), filled), CouleurRemblai);
    }
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TRemblaiGauge::mousePressEvent(QMouseEvent* e)
{
    // Only the press's y, in gauge pixels, goes out; LMDPgsRemblaiMouseDown turns it into a row
    // count.
    emit pressed(int(e->position().y()));
}

// ---------------------------------------------------------------------------------------------
namespace {

// A caption on its own colour with black text, used as the gauge's key.
QLabel* legend(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    l->setContentsMargins(2, 1, 6, 1);
    return l;
}

} // namespace

TSaisieNouveauTestForm::TSaisieNouveauTestForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Paramètres du nouvel essai"));
    setModal(true);

    auto* descr = new QGroupBox(QStringLiteral("Descriptif de l'essai"), this);
    EditNumEssai = new QLineEdit(descr);
    DatePick = new QDateEdit(descr);
    plat::SetLongDateFormat(*DatePick);
    DatePick->setCalendarPopup(true);
    EditOperateur = new QLineEdit(descr);
    EditProfVisee = new QLineEdit(descr);
    EditProfPreTrou = new QLineEdit(descr);
    LMDCBArretAuto = new QCheckBox(QStringLiteral("Arrêt automatique du battage"), descr);
    LMDCBArretAuto->setChecked(true);
    auto* fd = new QFormLayout(descr);
    fd->addRow(QStringLiteral("N° d'essai :"), EditNumEssai);
    fd->addRow(QStringLiteral("Date :"), DatePick);
    fd->addRow(QStringLiteral("Opérateur :"), EditOperateur);
    fd->addRow(QStringLiteral("Profondeur visée (m) :"), EditProfVisee);
    fd->addRow(QStringLiteral("Profondeur du pré-trou (m) :"), EditProfPreTrou);
    fd->addRow(LMDCBArretAuto);

    auto* loc = new QGroupBox(QStringLiteral("Localisation"), this);
    EditRegardAmont = new QLineEdit(loc);
    EditRegardAval = new QLineEdit(loc);
    EditPosition = new QLineEdit(loc);
    RBGauche = new QRadioButton(QStringLiteral("Gauche"), loc);
    RBDessus = new QRadioButton(QStringLiteral("Dessus"), loc);
    RBDroite = new QRadioButton(QStringLiteral("Droite"), loc);
    RBDessus->setChecked(true);
    EditDiametre = new QLineEdit(loc);
    EditProfondeur = new QLineEdit(loc);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RBGauche);
    radios->addWidget(RBDessus);
    radios->addWidget(RBDroite);
    radios->addStretch(1);
    auto* fl = new QFormLayout(loc);
    fl->addRow(QStringLiteral("Regard amont"), EditRegardAmont);
    fl->addRow(QStringLiteral("Regard aval"), EditRegardAval);
    fl->addRow(QStringLiteral("Position (m)"), EditPosition);
    fl->addRow(QStringLiteral("Par rapport à la canalisation"), radios);
    fl->addRow(QStringLiteral("Diamètre (mm) :"), EditDiametre);
    fl->addRow(QStringLiteral("Profondeur (m) :"), EditProfondeur);

    auto* zones = new QGroupBox(QStringLiteral("Zones homogènes"), this);
    // Starts with one row, the empty row that FillZoneGrid keeps when there are no zones.
    GrilleCourbes1 = new QTableWidget(1, 5, zones);
    GrilleCourbes1->setHorizontalHeaderLabels(
        {QStringLiteral("Obj."), QStringLiteral("Prof. (m)"), QStringLiteral("Matériaux"), QStringLiteral("GTR"),
         QStringLiteral("Courbe Ref.")});
    GrilleCourbes1->horizontalHeader()->setStretchLastSection(true);
    GrilleCourbes1->verticalHeader()->setVisible(false);
    // Rows are fixed at ZoneRowHeight, the same height as one gauge step, so the steps and the
    // rows line up.
    GrilleCourbes1->verticalHeader()->setMinimumSectionSize(ZoneRowHeight);
    GrilleCourbes1->verticalHeader()->setDefaultSectionSize(ZoneRowHeight);
    GrilleCourbes1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GrilleCourbes1->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrilleCourbes1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; a double-click opens the zone dialog instead.
    GrilleCourbes1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Leaves room for the header and half of MaxZones + 1 rows. The product is taken first, so ten
    // zones and rows of 20 px give 20 × 11 / 2 = 110 px.
    GrilleCourbes1->setMinimumHeight(GrilleCourbes1->horizontalHeader()->sizeHint().height()
                                     + ZoneRowHeight * (MaxZones + 1) / 2);
    BtnAddCourbe = new QPushButton(QStringLiteral("+"), zones);
    BtnDelCourbe = new QPushButton(QStringLiteral("-"), zones);
    for (QPushButton* b : {BtnAddCourbe, BtnDelCourbe}) {
        b->setFixedWidth(32);
        b->setAutoDefault(false);
    }
    LMDPgsRemblai = new TRemblaiGauge(zones);

    // The gauge beside the grid's rows: one gauge step per zone row, from the first row down.
    auto* gaugeColumn = new QVBoxLayout;
    gaugeColumn->setSpacing(0);
    // The space above the gauge is the header's height plus the grid's frame, so the gauge's top
    // meets the first row.
    gaugeColumn->addSpacing(GrilleCourbes1->horizontalHeader()->sizeHint().height()
                            + GrilleCourbes1->frameWidth());
    gaugeColumn->addWidget(LMDPgsRemblai, 0, Qt::AlignHCenter);
    gaugeColumn->addStretch(1);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(GrilleCourbes1, 1);
    gridRow->addLayout(gaugeColumn);
    auto* zoneButtons = new QHBoxLayout;
    zoneButtons->addWidget(BtnAddCourbe);
    zoneButtons->addWidget(BtnDelCourbe);
    zoneButtons->addStretch(1);
    zoneButtons->addWidget(legend(QStringLiteral(" Remblai"), CouleurRemblai, zones));
    zoneButtons->addWidget(legend(QStringLiteral(" Enrobage"), CouleurEnrobage, zones));
    auto* zl = new QVBoxLayout(zones);
    zl->addLayout(gridRow, 1);
    zl->addLayout(zoneButtons);

    BtnLancer = new QPushButton(QStringLiteral("Démarrer le test"), this);
    BtnLancer->setDefault(true);
    BtnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BtnAnnuler->setAutoDefault(false);
    auto* left = new QVBoxLayout;
    left->addWidget(descr);
    left->addWidget(loc);
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(zones, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns, 1);
    top->addLayout(plat::ButtonRow({}, {BtnLancer, BtnAnnuler}));

    connect(BtnLancer, &QPushButton::clicked, this, plat::guardedSlot(this, &TSaisieNouveauTestForm::BtnLancerClick));
    // Annuler rejects without reading the fields, so the members keep what they held.
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnAddCourbe, &QPushButton::clicked, this,
            plat::guardedSlot(this, &TSaisieNouveauTestForm::BtnAddCourbeClick));
    connect(BtnDelCourbe, &QPushButton::clicked, this,
            plat::guardedSlot(this, &TSaisieNouveauTestForm::BtnDelCourbeClick));
    connect(GrilleCourbes1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { plat::guarded([&] { GrilleCourbes1DblClick(row); }); });
    connect(LMDPgsRemblai, &TRemblaiGauge::pressed, this,
            [this](int y) { plat::guarded([&] { LMDPgsRemblaiMouseDown(y); }); });
    // Built here so the grid and the gauge match Zones before the first show.
    FillZoneGrid();
    plat::runOnShow(this, [this] { FormShow(); });
}


void TSaisieNouveauTestForm::FormShow()
{
    // Placed at the top of its screen and centred across it; without a screen, the form stays
    // where it is.
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        move(avail.left() + (avail.width() - frameGeometry().width()) / 2, avail.top());
    }
    const QChar dec = plat::DecimalSeparator();
    EditNumEssai->setText(NumEssai);
    EditOperateur->setText(Operateur);
    // DateEssai is an OLE day number; only its day reaches the picker.
    DatePick->setDate(plat::oleToQDateTime(DateEssai).date());
    EditRegardAmont->setText(RegardAmont);
    EditRegardAval->setText(RegardAval);
    RBGauche->setChecked(PositionTest == 0);
    RBDroite->setChecked(PositionTest == 2);
    // Any PositionTest other than 0 or 2 shows as Dessus, and BtnLancerClick writes it back as 1.
    RBDessus->setChecked(PositionTest != 0 && PositionTest != 2);
    // The numbers are shown with the system decimal separator through dev::fmtFixed.
    EditProfVisee->setText(dev::fmtFixed(ProfVisee, 2, 2, dec));
    EditProfPreTrou->setText(dev::fmtFixed(ProfPreTrou, 2, 2, dec));
    EditPosition->setText(dev::fmtFixed(Distance, 2, 2, dec));
    EditDiametre->setText(dev::fmtFixed(Diametre, 2, 2, dec));
    EditProfondeur->setText(dev::fmtFixed(ProfCanalisation, 2, 2, dec));
    // Rebuilt so the grid shows the Zones and LimiteRemblai set before this show.
    FillZoneGrid();
    EditNumEssai->setFocus();
}

// Shows the message, puts the focus on the field at fault and returns false, so each check fits in
// one early return.
bool TSaisieNouveauTestForm::refuse(QLineEdit* field, const QString& message)
{
    plat::MessageDlg(message, plat::MsgType::Error, plat::mbOK);
    field->setFocus();
    return false;
}

void TSaisieNouveauTestForm::BtnLancerClick()
{
    // The texts and the date are stored before any check, and each number as soon as it parses. A
    // refusal therefore leaves the members read so far changed while the dialog stays open.
    NumEssai = EditNumEssai->text();
    Operateur = EditOperateur->text();
    // The picker gives the day; the time of day set by the command is kept.
    const double time = DateEssai - std::floor(DateEssai);
    // For example, a DateEssai whose fraction is 0.5 keeps noon on the picked day.
    DateEssai = plat::qDateToOle(DatePick->date()) + time;
    RegardAmont = EditRegardAmont->text();
    RegardAval = EditRegardAval->text();
    PositionTest = RBGauche->isChecked() ? 0 : RBDroite->isChecked() ? 2 : 1;

    // An empty optional field means 0; any text in it must parse.
    auto optional = [](QLineEdit* e, float& v) {
        if (e->text().isEmpty()) {
            v = 0;
            return true;
        }
        return TryStrToFloatDot(e->text(), v);
    };
    // The checks run in field order. The first failure shows its message, focuses its field and
    // returns without accepting.
    if (!TryStrToFloatDot(EditProfVisee->text(), ProfVisee))
        return void(refuse(EditProfVisee, QStringLiteral("La profondeur visée n'a pas une syntaxe correcte (ex : 1.60).")));
    // Written as !(x > 0), so zero, negatives and NaN all fail.
    if (!(ProfVisee > 0))
        return void(refuse(EditProfVisee, QStringLiteral("La profondeur visée doit être supérieure à 0.")));
    // The pre-hole depth and the position must parse, but nothing bounds their values.
    if (!TryStrToFloatDot(EditProfPreTrou->text(), ProfPreTrou))
        return void(refuse(EditProfPreTrou,
                           QStringLiteral("La profondeur du pré-trou n'a pas une syntaxe correcte (ex : 0.20).")));
    if (!TryStrToFloatDot(EditPosition->text(), Distance))
        return void(refuse(EditPosition, QStringLiteral("La position de l'essai n'a pas une syntaxe correcte (ex : 12.50).")));
    if (!optional(EditDiametre, Diametre))
        return void(refuse(EditDiametre,
                           QStringLiteral("Le diamètre de la canalisation n'a pas une syntaxe correcte (ex : 300).")));
    if (!optional(EditProfondeur, ProfCanalisation))
        return void(refuse(EditProfondeur,
                           QStringLiteral("La profondeur de la canalisation n'a pas une syntaxe correcte (ex : 2.20).")));
    accept();
}

void TSaisieNouveauTestForm::FillZoneGrid()
{
    const int z = Zones.count();
    // clearContents drops the items but keeps the header captions; at least one row stays, so an
    // empty grid keeps its shape.
    GrilleCourbes1->clearContents();
    GrilleCourbes1->setRowCount(qMax(1, z));
    for (int r = 0; r < z; ++r) {
        QString f[5];
        // Each zone line splits into the five columns: objective, depth, material, class and the
        // reference-curve key.
        SplitZoneLine(Zones[r], f[0], f[1], f[2], f[3], f[4]);
        for (int c = 0; c < 5; ++c)
            GrilleCourbes1->setItem(r, c, new QTableWidgetItem(f[c]));
    }
    fitColumns();
    // The gauge takes one step and one grid-row height per zone; with no zones, its value is
    // forced to 0.
    LMDPgsRemblai->setMaximum(z);
    LMDPgsRemblai->setFixedHeight(ZoneRowHeight * z);
    LMDPgsRemblai->setValue(z > 0 ? LimiteRemblai : 0);
}

void TSaisieNouveauTestForm::fitColumns()
{
    // The form's widths, widened for captions and texts that a larger font would cut.
    static const int widths[5] = {44, 51, 58, 51, 76};
    const QFontMetrics fm(GrilleCourbes1->horizontalHeader()->font());
    const QFontMetrics cells(GrilleCourbes1->font());
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        const QTableWidgetItem* h = GrilleCourbes1->horizontalHeaderItem(c);
        // Each column gets the widest of its base width, its caption plus 16 and any cell text
        // plus 12.
        int w = qMax(widths[c], fm.horizontalAdvance(h ? h->text() : QString()) + 16);
        for (int r = 0; r < GrilleCourbes1->rowCount(); ++r)
            if (const QTableWidgetItem* it = GrilleCourbes1->item(r, c))
                w = qMax(w, cells.horizontalAdvance(it->text()) + 12);
        GrilleCourbes1->setColumnWidth(c, w);
        total += w;
    }
    const int frame = 2 * GrilleCourbes1->frameWidth();
    // The minimum width adds both sides of the frame and the vertical scroll bar, so the scroll
    // bar never covers the last column.
    GrilleCourbes1->setMinimumWidth(total + frame + GrilleCourbes1->verticalScrollBar()->sizeHint().width());
}

bool TSaisieNouveauTestForm::runZoneDialog(bool edit, TZoneFields& f)
{
    // A ZoneDialog callback, when set, replaces every dialog.
    if (ZoneDialog)
        return ZoneDialog(edit, f);
    // The program's zone dialog; a form made without it (a tool, a test) brings its own.
    if (!ProgramZoneDialog && !m_zoneDialog)
        m_zoneDialog = new TEditParamsCourbesForm(this);
    // The program's dialog comes first; the form's own dialog, made as its child at the first
    // need, is used only when there is none.
    TEditParamsCourbesForm& d = ProgramZoneDialog ? *ProgramZoneDialog : *m_zoneDialog;
    // Only an edit loads the current fields into the dialog.
    if (edit) {
        d.Couche = f.Couche;
        d.Nature = f.Nature;
        d.Etat = f.Etat;
        d.Materiaux = f.Materiaux;
        d.Profondeur = f.Profondeur;
    }
    if (d.exec() != QDialog::Accepted)
        return false;
    // An accepted dialog replaces all five fields of f; a cancel leaves f as it came in.
    f = {d.Couche, d.Nature, d.Etat, d.Materiaux, d.Profondeur};
    return true;
}

void TSaisieNouveauTestForm::insertZone(TMaStringList& zones, const TZoneFields& f)
{
    // The key stored with the line is Nature + Etat + Couche, the key that GrilleCourbes1DblClick
    // looks up in CourbesRef.
    InsertZoneLine(zones, f.Couche, f.Profondeur, f.Materiaux, f.Nature, f.Nature + f.Etat + f.Couche);
}

void TSaisieNouveauTestForm::BtnAddCourbeClick()
{
    // A test holds at most ten zones; the chart and the report draw no more.
    if (Zones.count() >= MaxZones) {
        plat::MessageDlg(ZoneLimitMessage(), plat::MsgType::Warning, plat::mbOK);
        return;
    }
    TZoneFields f;
    if (!runZoneDialog(false, f))
        return;
    insertZone(Zones, f);
    FillZoneGrid();
}

void TSaisieNouveauTestForm::GrilleCourbes1DblClick(int row)
{
    // A row past the zones, such as the empty row shown when there are none, is ignored.
    if (row < 0 || row >= Zones.count())
        return;
    QString objective, depth, material, soilClass, key;
    SplitZoneLine(Zones[row], objective, depth, material, soilClass, key);
    TZoneFields f;
    // When the key names no reference curve, f keeps its defaults and the dialog opens with them,
    // material and depth included.
    const int i = CurveTable::IndexOfCourbeRef(key);
    if (i >= 0) {
        f.Couche = CourbesRef[std::size_t(i)].Couche;
        f.Nature = CourbesRef[std::size_t(i)].Nature;
        f.Etat = CourbesRef[std::size_t(i)].Etat;
        f.Materiaux = material;
        f.Profondeur = depth;
    }
    if (!runZoneDialog(true, f))
        return;
    // Checked before the old line goes, so a bad depth leaves the zones as they were.
    TMaStringList edited = Zones;
    edited.remove(row);
    insertZone(edited, f);
    Zones = edited;
    FillZoneGrid();
}

void TSaisieNouveauTestForm::BtnDelCourbeClick()
{
    if (Zones.count() < 1)
        return;
    // With no selected row (-1), the first zone goes; the clamp keeps the row inside Zones.
    const int row = qBound(0, GrilleCourbes1->currentRow(), Zones.count() - 1);
    Zones.remove(row);
    // The fill limit never stays above the zone count; for example, a limit of 4 with 4 zones
    // becomes 3 after a delete.
    if (Zones.count() < LimiteRemblai)
        LimiteRemblai = Zones.count();
    FillZoneGrid();
}

void TSaisieNouveauTestForm::LMDPgsRemblaiMouseDown(int y)
{
    const int h = LMDPgsRemblai->height();
    const int m = LMDPgsRemblai->maximum();
    // An empty gauge has no boundary to pick (and the formula would divide by zero).
    if (m <= 0 || h <= 0)
        return;
    // Rounds the press to the nearest row boundary by adding half a row before scaling. For
    // example, h 88 with 4 zones gives rows of 22: y 30 gives (11 + 30) × 4 / 88 = 1, and y 34
    // gives 45 × 4 / 88 = 2.
    LMDPgsRemblai->setValue(((h / m) / 2 + y) * m / h);
    // Stored at once, so LimiteRemblai keeps its new value even if the form is then cancelled.
    LimiteRemblai = LMDPgsRemblai->value();
}
